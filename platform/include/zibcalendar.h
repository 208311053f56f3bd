// Day arithmetic of the proleptic Gregorian calendar, shared by the platform's
// automation dates and the client layer's date values.
#pragma once

#include <cstdint>

#include "wtypes.h"

namespace zib {

// Days between 1970-01-01 and a proleptic Gregorian date, and back (the
// era-based day-count arithmetic: 400-year eras of 146097 days).
ZIB_EXPORT int64_t DaysFromCivil(int64_t Year, int Month, int Day);
ZIB_EXPORT void CivilFromDays(int64_t Days, int& Year, int& Month, int& Day);

}  // namespace zib
