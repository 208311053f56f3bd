// The schema rowsets of the InterBase back end: each schema's standard
// columns, the catalogue query that fills it and the filler of its rows.
#pragma once

#include <vector>

#include "OleDbProv.h"

class TIBDatabase;

// The rowset data of a schema (by the framework's schema index) read from
// the database's catalogue in its internal transaction; none for a schema
// not served here. Only COLUMNS uses a restriction: the third, TABLE_NAME.
IOleDbRowsetData* BuildZIBSchema(TIBDatabase& database, BYTE schema, const std::vector<TOleVariant>& restrictions);
