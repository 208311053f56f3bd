// The process-wide data conversion service: one IDataConvert of the OLE DB
// conversion library, created on first use and released at module unload.
#pragma once

#include "msdadc.h"

// The shared converter, or null when none can be had. Not counted for the
// caller: it stays valid until ReleaseOleDbDataConvert.
IDataConvert* OleDbDataConvert();
// Releases the shared converter; the next use creates a new one.
void ReleaseOleDbDataConvert();
