// The column-metadata rowset of IColumnsRowset: one row per column of a
// rowset, with the standard DBCOLUMN_* metadata columns.
#pragma once

#include "OleDbBufferedRowsetData.h"
#include "OleDbColumnStorage.h"

// One metadata column the builder knows.
struct TOleDbMetadataColumn {
  const DBID* Id;
  const char* Name;
  DBTYPE Type;
  ULONG Size;
};

// The metadata column of a DBID, or null.
const TOleDbMetadataColumn* FindMetadataColumn(const DBID& id);

// The default column-metadata rowset data of the columns: the eleven required
// metadata columns, then each requested optional one the table knows, in
// request order; one row per column, bookmark included. One reference is
// handed to the caller.
TSimpleRowsetData* BuildColumnsRowsetData(const TOleDbColumns& columns, const TOleDbOptionalColumns& optional);
