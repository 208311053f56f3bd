// Dates and times: FILETIME ticks, the ISO text forms of DBDATE, DBTIME and
// DBTIMESTAMP, and the date and time destinations. OLE DATE arithmetic is the
// automation layer's (automation/ole_date.h).
#pragma once

#include <string_view>

#include "convert/value.h"

namespace zib::convert {

// 100-nanosecond ticks since 1601-01-01; DATAOVERFLOW beyond 0x7FFFFFFFFFFFFFFF.
DBSTATUS FiletimeToCalendar(uint64_t ticks, CalendarDateTime& out);
DBSTATUS CalendarToFiletime(const CalendarDateTime& value, uint64_t& ticks);

// Years of DBDATE and DBTIMESTAMP values, as their structures define them:
// 0 to 9999, always four digits in text. Every conversion in and out of these
// types keeps to this range, so any accepted value survives its text form.
inline constexpr int kMinStampYear = 0;
inline constexpr int kMaxStampYear = 9999;

// A real date and time with a year in the range above.
bool IsValidStamp(const CalendarDateTime& value);

// Text of a calendar value as `type` shows it (DBDATE "yyyy-mm-dd", DBTIME
// "hh:mm:ss", DBTIMESTAMP and FILETIME "yyyy-mm-dd hh:mm:ss[.fffffffff]", the
// fraction in nine digits when there is one). `buffer` holds at least 40
// chars. DATAOVERFLOW for a year beyond the range (a late FILETIME).
DBSTATUS FormatStamp(DBTYPE type, const CalendarDateTime& value, char* buffer, size_t& length);
// Regional text of an OLE DATE: date, time, or both (the automation rules).
DBSTATUS FormatOleDate(DATE value, char* buffer, size_t& length);

// ISO text: "yyyy-mm-dd", "hh:mm[:ss[.f...]]" or both separated by a blank or
// 'T', with white space around. False for anything else or impossible fields.
struct IsoDateTime {
  CalendarDateTime Value;
  bool HasDate = false;
  bool HasTime = false;
};
bool ParseIsoDateTime(std::string_view text, IsoDateTime& out);
bool ParseIsoDateTime(std::u16string_view text, IsoDateTime& out);

// The value as an OLE DATE.
DBSTATUS ToOleDate(const Value& value, DATE& out);

// Writes DATE, DBDATE, DBTIME, DBTIMESTAMP and FILETIME destinations.
Outcome WriteDateTime(const Value& value, const Destination& destination);

}  // namespace zib::convert
