// The buffered rowset data: rows kept in memory.
#pragma once

#include "OleDbBufferedRowsetData.h"
#include "OleDbColumnsRowset.h"
#include "OleDbProv.h"
