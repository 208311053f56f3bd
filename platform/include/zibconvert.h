// The conversion library's text of a fixed-size value, for callers that move
// many values into text and want exactly the library's text without the work
// of a whole conversion for each.
#pragma once

#include <cstddef>

#include "oledb.h"

namespace zib {

// Room FormatFixedValueText needs.
inline constexpr size_t FixedValueTextRoom = 176;

// The ASCII text the conversion library writes for a value of a fixed-size
// number, currency, decimal, date, time or boolean type (what a text
// destination receives when it has room). False when the type is another or
// the library would report anything but success for the value.
ZIB_EXPORT bool FormatFixedValueText(DBTYPE type, const void* value, char* buffer, size_t capacity, size_t& length);

}  // namespace zib
