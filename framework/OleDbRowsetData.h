// The buffered rowset data: rows kept in memory.
#pragma once

#include "OleDbBufferedRowsetData.h"
#include "OleDbProv.h"
