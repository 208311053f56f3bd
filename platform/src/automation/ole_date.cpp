#include "ole_date.h"

#include <cmath>
#include <cstdio>

#include "number_text.h"
#include "zibcalendar.h"

namespace zib {

int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace zib

namespace zib::automation {

namespace {

// 1899-12-30, day 0 of OLE dates, counted from 1970-01-01.
constexpr int64_t kOleEpochDays = -25569;
constexpr int64_t kSecondsPerDay = 86400;

// A small cursor over the text being parsed.
struct Scanner {
  std::u16string_view text;
  size_t pos = 0;

  bool AtEnd() const { return pos >= text.size(); }
  char16_t Peek() const { return AtEnd() ? u'\0' : text[pos]; }
  bool Take(char16_t c) {
    if (Peek() != c) return false;
    ++pos;
    return true;
  }
  // Reads 1..maxDigits decimal digits; `count` says how many were read.
  bool Number(int maxDigits, int& value, int& count) {
    value = 0;
    count = 0;
    while (count < maxDigits && Peek() >= u'0' && Peek() <= u'9') {
      value = value * 10 + (text[pos++] - u'0');
      ++count;
    }
    return count > 0;
  }
  bool SkipSpaces() {
    const size_t start = pos;
    while (Peek() == u' ' || Peek() == u'\t') ++pos;
    return pos != start;
  }
  bool TakeWordIgnoringCase(std::u16string_view word) {
    if (text.size() - pos < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char16_t c = text[pos + i];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      if (c != word[i]) return false;
    }
    pos += word.size();
    return true;
  }
};

bool ParseDatePart(Scanner& s, CalendarDateTime& value) {
  const size_t start = s.pos;
  int year, month, day, count;
  bool ok = s.Number(4, year, count) && count == 4;
  const char16_t separator = s.Peek();
  ok = ok && (separator == u'-' || separator == u'/') && s.Take(separator);
  ok = ok && s.Number(2, month, count) && s.Take(separator) && s.Number(2, day, count);
  if (!ok) {
    s.pos = start;  // not a date: the text may still be a time
    return false;
  }
  value.year = year;
  value.month = month;
  value.day = day;
  return true;
}

bool ParseTimePart(Scanner& s, CalendarDateTime& value) {
  int count;
  if (!s.Number(2, value.hour, count) || !s.Take(u':') || !s.Number(2, value.minute, count)) return false;
  if (s.Take(u':')) {
    if (!s.Number(2, value.second, count)) return false;
    if (s.Take(u'.')) {
      int digits = 0;
      uint32_t fraction = 0;
      while (s.Peek() >= u'0' && s.Peek() <= u'9') {
        if (digits < 9) {
          fraction = fraction * 10 + static_cast<uint32_t>(s.text[s.pos] - u'0');
          ++digits;
        }
        ++s.pos;
      }
      if (digits == 0) return false;
      for (; digits < 9; ++digits) fraction *= 10;
      value.fraction = fraction;
    }
  }
  const size_t beforeMarker = s.pos;
  s.SkipSpaces();
  const bool am = s.TakeWordIgnoringCase(u"AM");
  const bool pm = !am && s.TakeWordIgnoringCase(u"PM");
  if (am || pm) {
    if (value.hour < 1 || value.hour > 12) return false;
    value.hour = (value.hour % 12) + (pm ? 12 : 0);
  } else {
    s.pos = beforeMarker;
  }
  return true;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return (month == 2 && IsLeapYear(year)) ? 29 : kDays[month - 1];
}

bool IsValidCalendarDateTime(const CalendarDateTime& v) {
  return v.year >= 1 && v.month >= 1 && v.month <= 12 && v.day >= 1 && v.day <= DaysInMonth(v.year, v.month) &&
         v.hour >= 0 && v.hour <= 23 && v.minute >= 0 && v.minute <= 59 && v.second >= 0 && v.second <= 59 &&
         v.fraction <= 999999999;
}

bool IsValidDate(double value) {
  return std::isfinite(value) && value > kDateLowerLimit && value < kDateUpperLimit;
}

HRESULT DateToCalendar(DATE value, CalendarDateTime& out, DateRounding rounding) {
  if (!IsValidDate(value)) return E_INVALIDARG;
  const double whole = std::trunc(value);
  const double fraction = std::fabs(value - whole);
  const int64_t unitsPerSecond = rounding == DateRounding::Second ? 1 : 1000;
  const int64_t unitsPerDay = kSecondsPerDay * unitsPerSecond;
  int64_t units = std::llround(fraction * static_cast<double>(unitsPerDay));
  int64_t dayIndex = static_cast<int64_t>(whole);
  if (units >= unitsPerDay) {
    // Rounded up to midnight: the next calendar day, unless that leaves the range.
    if (dayIndex + 1 < static_cast<int64_t>(kDateUpperLimit)) {
      units -= unitsPerDay;
      ++dayIndex;
    } else {
      units = unitsPerDay - 1;
    }
  }
  CivilFromDays(dayIndex + kOleEpochDays, out.year, out.month, out.day);
  const int64_t seconds = units / unitsPerSecond;
  out.hour = static_cast<int>(seconds / 3600);
  out.minute = static_cast<int>(seconds / 60 % 60);
  out.second = static_cast<int>(seconds % 60);
  out.fraction = static_cast<uint32_t>(units % unitsPerSecond * (1000000000 / unitsPerSecond));
  return S_OK;
}

HRESULT CalendarToDate(const CalendarDateTime& value, DATE& out) {
  if (!IsValidCalendarDateTime(value)) return E_INVALIDARG;
  if (value.year < kDateMinYear || value.year > kDateMaxYear) return DISP_E_OVERFLOW;
  const int64_t dayIndex = DaysFromCivil(value.year, value.month, value.day) - kOleEpochDays;
  const double seconds = value.hour * 3600.0 + value.minute * 60.0 + value.second + value.fraction / 1e9;
  const double time = seconds / static_cast<double>(kSecondsPerDay);
  const DATE date = dayIndex >= 0 ? static_cast<double>(dayIndex) + time : static_cast<double>(dayIndex) - time;
  // A fraction that rounds up past 9999-12-31 23:59:59 leaves the range.
  if (!IsValidDate(date)) return DISP_E_OVERFLOW;
  out = date;
  return S_OK;
}

HRESULT FormatDateText(DATE value, std::string& out) {
  CalendarDateTime c;
  if (HRESULT hr = DateToCalendar(value, c); FAILED(hr)) return hr;
  char buffer[32];
  const bool timeOnly = c.year == 1899 && c.month == 12 && c.day == 30;
  const bool dateOnly = !timeOnly && c.hour == 0 && c.minute == 0 && c.second == 0;
  if (timeOnly) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", c.hour, c.minute, c.second);
  } else if (dateOnly) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", c.year, c.month, c.day);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
  }
  out = buffer;
  return S_OK;
}

HRESULT ParseDateText(std::u16string_view text, DATE& out) {
  Scanner s{TrimWhiteSpace(text)};
  CalendarDateTime value;
  const bool hasDate = ParseDatePart(s, value);
  if (hasDate && !s.AtEnd()) {
    if (!s.Take(u'T') && !s.SkipSpaces()) return DISP_E_TYPEMISMATCH;
  }
  if (!hasDate || !s.AtEnd()) {
    if (!ParseTimePart(s, value)) return DISP_E_TYPEMISMATCH;
  }
  if (!s.AtEnd()) return DISP_E_TYPEMISMATCH;
  const HRESULT hr = CalendarToDate(value, out);
  return hr == E_INVALIDARG ? DISP_E_TYPEMISMATCH : hr;
}

}  // namespace zib::automation
