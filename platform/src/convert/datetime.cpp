// Date and time destinations and the ISO text forms.
#include "convert/datetime.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "convert/numeric.h"
#include "convert/text.h"
#include "convert/type_table.h"

namespace zib::convert {
namespace {

using automation::CalendarToDate;
using automation::DateRounding;
using automation::DateToCalendar;

// FILETIME values are counted in 100-nanosecond ticks, so one day is 864,000,000,000 ticks.
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;

// Days from 1970-01-01 in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so the leap day is the last day of its year. 146097 is the day
  // count of a 400-year cycle (400 × 365 + 97). Example: 1970-01-01 becomes year 1969, era 4,
  // yearOfEra 369, dayOfYear 306 and dayOfEra 135080, and 4 × 146097 + 135080 − 719468 gives 0.
  year -= month <= 2;
  // Floor division, so a negative year falls into the era below instead of being rounded toward
  // zero.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // The day number is counted from March 1. March gives 0; January (1 + 9 = 10) gives (1530 + 2) /
  // 5 = 306.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// This is the inverse of DaysFromCivil. It moves the origin back to the March-based year, splits
// the count into 400-year eras, and derives year, month (mp 0 is March) and day. January and
// February belong to the next civil year, hence the final + 1 on the year.
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2));
}

// Day number of 1601-01-01 on the 1970-based scale, that is −134774. Adding it to a tick-derived
// day count gives a DaysFromCivil day number.
const int64_t kFiletimeEpochDays = DaysFromCivil(1601, 1, 1);

// A time alone takes today's date when a date is needed.
void SetToday(CalendarDateTime& value) {
  // Only year, month and day are replaced; the caller's time fields stay. The date is the host's
  // local calendar day.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  value.year = local.tm_year + 1900;
  value.month = local.tm_mon + 1;
  value.day = local.tm_mday;
}

// Writes exactly `width` digits, zero-padded, from right to left: Digits(out, 7, 2) writes "07"
// and returns out + 2. A value with more digits than `width` keeps only its low digits.
char* Digits(char* out, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
  return out + width;
}

// Writes the 10 chars "yyyy-mm-dd" with no terminator; callers measure the length from the
// returned pointer.
char* FormatDate(char* out, const CalendarDateTime& v) {
  out = Digits(out, static_cast<unsigned>(v.year), 4);
  *out++ = '-';
  out = Digits(out, static_cast<unsigned>(v.month), 2);
  *out++ = '-';
  return Digits(out, static_cast<unsigned>(v.day), 2);
}

// Writes the 8 chars "hh:mm:ss"; FormatStamp adds any fraction itself.
char* FormatTime(char* out, const CalendarDateTime& v) {
  out = Digits(out, static_cast<unsigned>(v.hour), 2);
  *out++ = ':';
  out = Digits(out, static_cast<unsigned>(v.minute), 2);
  *out++ = ':';
  return Digits(out, static_cast<unsigned>(v.second), 2);
}

template <class Char>
bool IsBlank(Char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// FPos is the reader's only state. Parse rewinds it after a failed date attempt so the same text
// can be read again as a time.
template <class Char>
class IsoReader {
 public:
  explicit IsoReader(std::basic_string_view<Char> text) : FText(text) {}

  // Accepts leading blanks, then either a date optionally followed by 'T' or a blank and a time,
  // or a time alone, then trailing blanks. The whole text must be consumed and the fields must
  // pass IsValidStamp.
  bool Parse(IsoDateTime& out) {
    SkipBlanks();
    size_t start = FPos;
    int year, month, day;
    // Number stops after its maximum digit count. So "12345-01-01" reads year 1234 and fails on
    // the '5'; the time fallback then fails on the '3' after "12".
    if (Number(4, 4, year) && Expect('-') && Number(2, 2, month) && Expect('-') && Number(2, 2, day)) {
      out.Value.year = year;
      out.Value.month = month;
      out.Value.day = day;
      out.HasDate = true;
      if (FPos < FText.size() && (FText[FPos] == 'T' || IsBlank(FText[FPos]))) {
        // The mark points at the separator. Trailing blanks after a date are skipped again and
        // reach the end, but a date ending in 'T' leaves FPos on the 'T' and fails the end check.
        size_t mark = FPos++;
        SkipBlanks();
        if (FPos == FText.size()) FPos = mark;  // only trailing blanks
        else if (!Time(out)) return false;
      }
    } else {
      // The date form failed partway; rewinding lets the time reader start at the first non-blank
      // character.
      FPos = start;
      if (!Time(out)) return false;
    }
    SkipBlanks();
    return FPos == FText.size() && IsValidStamp(out.Value);
  }

 private:
  // The hour takes one or two digits and the minute exactly two. Seconds are optional and default
  // to 0, and a fraction is read only after seconds. "9:05" gives 9, 5 and 0, while "9:05.5" stops
  // at the '.' and fails the end check in Parse.
  bool Time(IsoDateTime& out) {
    int hour, minute, second = 0;
    if (!Number(1, 2, hour) || !Expect(':') || !Number(2, 2, minute)) return false;
    uint32_t fraction = 0;
    if (Expect(':')) {
      if (!Number(2, 2, second)) return false;
      if (Expect('.')) {
        // The fraction takes 1 to 9 digits and is scaled to nanoseconds: ".5" gives 500000000 and
        // ".000001" gives 1000. A tenth digit rejects the text.
        int digits = 0;
        while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') {
          if (++digits > 9) return false;
          fraction = fraction * 10 + static_cast<uint32_t>(FText[FPos++] - '0');
        }
        if (digits == 0) return false;
        for (; digits < 9; ++digits) fraction *= 10;
      }
    }
    out.Value.hour = hour;
    out.Value.minute = minute;
    out.Value.second = second;
    out.Value.fraction = fraction;
    out.HasTime = true;
    return true;
  }

  // Reads at most maxDigits decimal digits and fails on fewer than minDigits. `value` is
  // overwritten even on failure.
  bool Number(int minDigits, int maxDigits, int& value) {
    value = 0;
    int count = 0;
    while (count < maxDigits && FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') {
      value = value * 10 + (FText[FPos++] - '0');
      ++count;
    }
    return count >= minDigits;
  }

  // The narrow char is widened to the text's char type, so one reader serves both char and
  // char16_t text.
  bool Expect(char c) {
    if (FPos < FText.size() && FText[FPos] == static_cast<Char>(c)) {
      ++FPos;
      return true;
    }
    return false;
  }

  void SkipBlanks() {
    while (FPos < FText.size() && IsBlank(FText[FPos])) ++FPos;
  }

  std::basic_string_view<Char> FText;
  size_t FPos = 0;
};

template <class Char>
bool ParseIso(std::basic_string_view<Char> text, IsoDateTime& out) {
  // Clears HasDate and HasTime, so a failed or partial parse never keeps flags from an earlier use
  // of `out`.
  out = IsoDateTime{};
  return IsoReader<Char>(text).Parse(out);
}

// NaN cannot convert and a DATE outside the automation range overflows; the calendar fields are
// rounded to the millisecond.
DBSTATUS OleDateToCalendar(DATE date, CalendarDateTime& out) {
  if (std::isnan(date)) return DBSTATUS_E_CANTCONVERTVALUE;
  if (!automation::IsValidDate(date)) return DBSTATUS_E_DATAOVERFLOW;
  return FAILED(DateToCalendar(date, out, DateRounding::Millisecond)) ? DBSTATUS_E_DATAOVERFLOW : DBSTATUS_S_OK;
}

// Calendar fields of the value for a date or time destination; `hasDate`
// tells whether the value carries a date of its own.
DBSTATUS ToCalendar(const Value& value, CalendarDateTime& out, bool& hasDate) {
  // Starts as having a date; only a DBTIME stamp or an ISO text without a date clears it.
  hasDate = true;
  switch (value.Kind) {
    case ValueKind::Stamp:
      out = value.Stamp;
      hasDate = value.Type != DBTYPE_DBTIME;
      return DBSTATUS_S_OK;
    case ValueKind::Text8:
    case ValueKind::Text16: {
      // ISO first; failing that, the regional (OLE) form, whose time alone lies on 1899-12-30.
      IsoDateTime iso;
      // ISO text is tried before the regional parser. The forms FormatStamp writes are all forms
      // this reader accepts.
      bool parsed = value.Kind == ValueKind::Text8 ? ParseIso(value.Text8, iso) : ParseIso(value.Text16, iso);
      if (parsed) {
        out = iso.Value;
        hasDate = iso.HasDate;
        return DBSTATUS_S_OK;
      }
      DATE date;
      DBSTATUS status = ToOleDate(value, date);
      // Regional text always counts as having a date, because the DATE it yields carries one.
      return status == DBSTATUS_S_OK ? OleDateToCalendar(date, out) : status;
    }
    // Other kinds are taken as OLE DATE day counts through ToOleDate; for example, 1.5 is noon on
    // 1899-12-31.
    default: {
      DATE date;
      DBSTATUS status = ToOleDate(value, date);
      return status == DBSTATUS_S_OK ? OleDateToCalendar(date, out) : status;
    }
  }
}

}  // namespace

// The year range is tested first; the remaining fields are left to the automation calendar check.
bool IsValidStamp(const CalendarDateTime& v) {
  if (v.year < kMinStampYear || v.year > kMaxStampYear) return false;
  // Year 0 is a leap year like 400, which the calendar check accepts.
  CalendarDateTime shifted = v;
  if (shifted.year == 0) shifted.year = 400;
  return automation::IsValidCalendarDateTime(shifted);
}

DBSTATUS FiletimeToCalendar(uint64_t ticks, CalendarDateTime& out) {
  // The tick limit is the same one CalendarToFiletime enforces, so both directions accept the same
  // range.
  if (ticks > 0x7FFFFFFFFFFFFFFFull) return DBSTATUS_E_DATAOVERFLOW;
  // Example: 864,000,000,000 + 5,000,000 ticks gives 1 day and a rest of 5,000,000, which is
  // 1601-01-02 00:00:00 with a fraction of 500,000,000 ns.
  int64_t days = static_cast<int64_t>(ticks / kTicksPerDay);
  int64_t rest = static_cast<int64_t>(ticks % kTicksPerDay);
  CivilFromDays(days + kFiletimeEpochDays, out.year, out.month, out.day);
  out.hour = static_cast<int>(rest / (3600 * kTicksPerSecond));
  out.minute = static_cast<int>(rest / (60 * kTicksPerSecond) % 60);
  out.second = static_cast<int>(rest / kTicksPerSecond % 60);
  // The rest below one second is at most 9,999,999 ticks, so multiplying by 100 to get nanoseconds
  // stays within uint32_t.
  out.fraction = static_cast<uint32_t>(rest % kTicksPerSecond) * 100;
  return DBSTATUS_S_OK;
}

DBSTATUS CalendarToFiletime(const CalendarDateTime& v, uint64_t& ticks) {
  int64_t days = DaysFromCivil(v.year, static_cast<unsigned>(v.month), static_cast<unsigned>(v.day)) -
                 kFiletimeEpochDays;
  // Dates before the FILETIME epoch cannot be represented and overflow.
  if (days < 0) return DBSTATUS_E_DATAOVERFLOW;
  int64_t seconds = v.hour * 3600 + v.minute * 60 + v.second;
  // Unsigned: dates up to year 32767 pass the signed range before the check.
  ticks = static_cast<uint64_t>(days) * kTicksPerDay + static_cast<uint64_t>(seconds) * kTicksPerSecond +
          v.fraction / 100;
  // The fraction is truncated to whole ticks, and the sum is held to the same INT64_MAX limit as
  // FiletimeToCalendar.
  return ticks > 0x7FFFFFFFFFFFFFFFull ? DBSTATUS_E_DATAOVERFLOW : DBSTATUS_S_OK;
}

// The date is written for every type but DBTIME, and the time for every type but DBDATE, with a
// blank between them. Nine fraction digits follow only when the fraction is non-zero: fraction
// 500,000,000 ends in ".500000000". No terminator is written.
DBSTATUS FormatStamp(DBTYPE type, const CalendarDateTime& value, char* buffer, size_t& length) {
  char* out = buffer;
  if (type != DBTYPE_DBTIME) {
    // DBTIME text has no year, so it skips the year check.
    if (value.year < kMinStampYear || value.year > kMaxStampYear) return DBSTATUS_E_DATAOVERFLOW;
    out = FormatDate(out, value);
  }
  if (type != DBTYPE_DBDATE) {
    if (type != DBTYPE_DBTIME) *out++ = ' ';
    out = FormatTime(out, value);
    if (type != DBTYPE_DBTIME && value.fraction) {
      *out++ = '.';
      out = Digits(out, value.fraction, 9);
    }
  }
  length = static_cast<size_t>(out - buffer);
  return DBSTATUS_S_OK;
}

DBSTATUS FormatOleDate(DATE value, char* buffer, size_t& length) {
  CalendarDateTime fields;
  if (std::isnan(value)) return DBSTATUS_E_CANTCONVERTVALUE;
  // No millisecond rounding is requested here, unlike in OleDateToCalendar.
  if (!automation::IsValidDate(value) || FAILED(DateToCalendar(value, fields))) return DBSTATUS_E_DATAOVERFLOW;
  // Day 0 stands for a time alone. DATE 0.5 prints "12:00:00" and DATE 1.5 prints "1899-12-31
  // 12:00:00". Midnight prints only the date, so DATE 0 prints "1899-12-30".
  bool dayZero = fields.year == 1899 && fields.month == 12 && fields.day == 30;
  bool midnight = fields.hour == 0 && fields.minute == 0 && fields.second == 0;
  char* out = buffer;
  if (!dayZero || midnight) out = FormatDate(out, fields);
  if (!midnight) {
    if (out != buffer) *out++ = ' ';
    out = FormatTime(out, fields);
  }
  length = static_cast<size_t>(out - buffer);
  return DBSTATUS_S_OK;
}

bool ParseIsoDateTime(std::string_view text, IsoDateTime& out) { return ParseIso(text, out); }
bool ParseIsoDateTime(std::u16string_view text, IsoDateTime& out) { return ParseIso(text, out); }

DBSTATUS ToOleDate(const Value& value, DATE& out) {
  // Text returns the regional parser's result directly; the other kinds fall through to the NaN
  // and range checks at the end.
  switch (value.Kind) {
    case ValueKind::Date:
      out = value.Date;
      break;
    case ValueKind::Stamp: {
      // Years before 100 are valid stamps but lie before the first DATE.
      if (value.Stamp.year < automation::kDateMinYear) return DBSTATUS_E_DATAOVERFLOW;
      // The fraction may round the last second of 9999 past the range: checked below.
      HRESULT hr = CalendarToDate(value.Stamp, out);
      // Overflow maps to DATAOVERFLOW and any other failure to CANTCONVERTVALUE.
      if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? DBSTATUS_E_DATAOVERFLOW : DBSTATUS_E_CANTCONVERTVALUE;
      break;
    }
    case ValueKind::Text8:
    case ValueKind::Text16: {
      // DATE text follows the regional (automation) rules.
      HRESULT hr = WithText16(value, [&](std::u16string_view text) { return automation::ParseDateText(text, out); });
      if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? DBSTATUS_E_DATAOVERFLOW : DBSTATUS_E_CANTCONVERTVALUE;
      return DBSTATUS_S_OK;
    }
    default: {
      DBSTATUS status = ToDouble(value, out);
      if (status != DBSTATUS_S_OK) return status;
      break;
    }
  }
  if (std::isnan(out)) return DBSTATUS_E_CANTCONVERTVALUE;
  return automation::IsValidDate(out) ? DBSTATUS_S_OK : DBSTATUS_E_DATAOVERFLOW;
}

Outcome WriteDateTime(const Value& value, const Destination& destination) {
  // The length is the destination's fixed size whatever the status, so a failed conversion still
  // reports it.
  Outcome result{DBSTATUS_S_OK, FixedSizeOf(destination.Type)};
  if (destination.Type == DBTYPE_DATE) {
    DATE date;
    result.Status = ToOleDate(value, date);
    if (result.Status == DBSTATUS_S_OK) Store(destination.Data, date);
    return result;
  }
  if (destination.Type == DBTYPE_FILETIME && value.Kind == ValueKind::Signed) {
    // I8 to FILETIME carries the tick count itself.
    if (value.Signed < 0) return {DBSTATUS_E_SIGNMISMATCH, result.Length};
    // The 64-bit count is split into low and high DWORDs: 0x100000001 gives low 1 and high 1.
    Store(destination.Data, FILETIME{static_cast<DWORD>(value.Signed), static_cast<DWORD>(value.Signed >> 32)});
    return result;
  }
  if (destination.Type == DBTYPE_FILETIME && value.Kind == ValueKind::Unsigned) {
    // Unsigned counts above INT64_MAX overflow, the same limit FiletimeToCalendar uses.
    if (value.Unsigned > 0x7FFFFFFFFFFFFFFFull) return {DBSTATUS_E_DATAOVERFLOW, result.Length};
    Store(destination.Data, FILETIME{static_cast<DWORD>(value.Unsigned), static_cast<DWORD>(value.Unsigned >> 32)});
    return result;
  }
  if (value.Kind == ValueKind::Empty && destination.Type != DBTYPE_DBDATE && destination.Type != DBTYPE_DBTIME) {
    // An empty value is the zero of the structure (all fields 0, not a date).
    std::memset(destination.Data, 0, result.Length);
    return result;
  }
  CalendarDateTime fields;
  bool hasDate;
  result.Status = ToCalendar(value, fields, hasDate);
  if (result.Status != DBSTATUS_S_OK) return result;
  // DBDATE and DBTIMESTAMP clear this flag when today's date fills in a missing one; DBTIME and
  // FILETIME ignore it.
  bool outOfRange = fields.year < kMinStampYear || fields.year > kMaxStampYear;
  switch (destination.Type) {
    case DBTYPE_DBDATE:
      // A DBTIME takes today's date, as in a timestamp; a text without a date is not a date.
      if (!hasDate && value.Kind != ValueKind::Stamp) return {DBSTATUS_E_CANTCONVERTVALUE, result.Length};
      // Comma operator: both assignments run only when the value has no date.
      if (!hasDate) SetToday(fields), outOfRange = false;
      if (outOfRange) return {DBSTATUS_E_DATAOVERFLOW, result.Length};
      Store(destination.Data, DBDATE{static_cast<SHORT>(fields.year), static_cast<USHORT>(fields.month),
                                     static_cast<USHORT>(fields.day)});
      break;
    // Only the time fields are kept, so the source's date and fraction are dropped and no range
    // check applies.
    case DBTYPE_DBTIME:
      Store(destination.Data, DBTIME{static_cast<USHORT>(fields.hour), static_cast<USHORT>(fields.minute),
                                     static_cast<USHORT>(fields.second)});
      break;
    case DBTYPE_DBTIMESTAMP:
      if (!hasDate) SetToday(fields), outOfRange = false;
      if (outOfRange) return {DBSTATUS_E_DATAOVERFLOW, result.Length};
      Store(destination.Data,
            DBTIMESTAMP{static_cast<SHORT>(fields.year), static_cast<USHORT>(fields.month),
                        static_cast<USHORT>(fields.day), static_cast<USHORT>(fields.hour),
                        static_cast<USHORT>(fields.minute), static_cast<USHORT>(fields.second), fields.fraction});
      break;
    // No outOfRange test is made here, because CalendarToFiletime itself rejects dates before 1601
    // and tick sums above INT64_MAX.
    case DBTYPE_FILETIME: {
      if (!hasDate) SetToday(fields);
      uint64_t ticks;
      result.Status = CalendarToFiletime(fields, ticks);
      if (result.Status == DBSTATUS_S_OK)
        Store(destination.Data, FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)});
      break;
    }
    // Every other destination type is rejected as a value that cannot be converted.
    default:
      result.Status = DBSTATUS_E_CANTCONVERTVALUE;
  }
  return result;
}

}  // namespace zib::convert
