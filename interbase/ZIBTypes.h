// InterBase type codes as OLE DB types: the SQL types of descriptor entries
// and the field types of the catalogue, and the precision reported for each
// OLE DB type.
#pragma once

#include "oledb.h"

// The DBTYPE of an InterBase type code (nullable bit cleared) and its
// subtype; -1 "Valor inesperado em IbType2DBType(" for a code not known.
DBTYPE IbType2DBType(int type, int sub);

// The precision reported for a column of this type (0 for most).
BYTE DBTypePrecision(DBTYPE type);
