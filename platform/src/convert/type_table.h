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

}  // namespace zib::convert
