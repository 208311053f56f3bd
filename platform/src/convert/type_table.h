// The DBTYPEs the conversion library knows: fixed sizes and the conversions
// the published tables allow between them.
#pragma once

#include <cstdint>

#include "oledb.h"

namespace zib::convert {

// Fixed byte size of a base type, from the one DBTYPE size table; 0 for the
// variable-length ones (STR, WSTR, BYTES, VARNUMERIC) and for unknown codes.
DBLENGTH FixedSizeOf(DBTYPE type);
// True when converting the type to itself is a copy of its bytes.
bool IsPlainCopy(DBTYPE type);
// The IDataConvert::CanConvert answer, modifiers included.
bool CanConvertTypes(DBTYPE source, DBTYPE destination);
// True when a value of `source` with the status DBSTATUS_S_ISNULL may be
// bound as `destination`: the pairs above and a few that carry no value.
bool CanConvertNull(DBTYPE source, DBTYPE destination);

}  // namespace zib::convert
