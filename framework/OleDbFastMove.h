// Moving a value between a row and a consumer buffer of the same type without
// the conversion library, where the value, length and status are exactly the
// library's. The hot path of every cell a consumer reads.
#pragma once

#include "oledb.h"

// Moves the value and returns true, or returns false (nothing written) when
// the type or the value is one the caller must convert.
bool MoveSameType(DBTYPE type, const void* source, DBLENGTH sourceLength, void* destination,
                  DBLENGTH destinationMaxLength, BYTE precision, BYTE scale, DBLENGTH& length, DBSTATUS& status);
