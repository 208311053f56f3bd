// Date-times as OLE automation dates (days since 1899-12-30, the fraction the
// time of day), the calendar records the library encodes and decodes, and the
// regional text forms of dates, times, currency and floating-point numbers.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "wtypes.h"

// The day count of a calendar date (year, month 1-12, day 1-31).
double EncodeDateDays(int Year, int Month, int Day);
// The fraction of a day of a time of day.
double EncodeTimeFraction(int Hour, int Minute, int Second);

// The library's own date (days since 1858-11-17) of a calendar date, its
// time (ten-thousandths of a second) of a time of day, and the automation
// date's day count of its date.
ISC_DATE EncodeLibraryDate(int Year, int Month, int Day);
ISC_TIME EncodeLibraryTime(int Hour, int Minute, int Second, uint32_t TenThousandths);
double LibraryDateToDays(ISC_DATE Date);

// The library's calendar record (month 0-11, years since 1900) of a date-time;
// milliseconds dropped, the other fields zero.
struct tm DateTimeToCalendar(DATE Value);
// The date-time of a calendar record: the day count of the date, plus the
// time of day (minus it before 1899-12-30).
DATE CalendarToDateTime(const struct tm& Calendar);
DATE CalendarDateToDateTime(const struct tm& Calendar);
DATE CalendarTimeToDateTime(const struct tm& Calendar);

// Texts in the regional settings' short date and long time pictures. The
// date-and-time text leaves out a time of midnight.
std::string DateToText(DATE Value);
std::string TimeToText(DATE Value);
std::string DateTimeToText(DATE Value);
// Currency (ten-thousandths) as text: the decimals it needs, up to four.
std::string CurrencyToText(int64_t Value);
// Up to 15 significant digits.
std::string FloatToText(double Value);

// Text read as a date-time, a double or a currency through the platform's
// regional conversions; false when it does not read.
bool TextToDateTime(const std::string& Text, DATE& Value);
bool TextToDouble(const std::string& Text, double& Value);
bool TextToCurrency(const std::string& Text, int64_t& Value);
