#include "IBDateTime.h"

#include <cmath>
#include <cstdio>

#include "oleauto.h"
#include "zibcalendar.h"
#include "ziblocale.h"
#include "zibtext.h"

namespace {

using zib::CivilFromDays;
using zib::DaysFromCivil;

constexpr int64_t DaysTo1970 = 25569;  // 1899-12-30 to 1970-01-01
constexpr int64_t LibraryDaysTo1970 = 40587;  // 1858-11-17 to 1970-01-01

struct TDateParts {
  int Year, Month, Day, Hour, Minute, Second;
};

// Whole seconds; the integer part of a negative date counts days backwards
// while its fraction runs forward from midnight.
TDateParts Split(DATE Value) {
  double days = std::trunc(Value);
  double fraction = std::fabs(Value - days);
  auto seconds = static_cast<int64_t>(fraction * 86400.0 + 1e-6);
  if (seconds >= 86400) seconds = 86399;
  TDateParts p{};
  CivilFromDays(static_cast<int64_t>(days) - DaysTo1970, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(seconds / 3600);
  p.Minute = static_cast<int>(seconds / 60 % 60);
  p.Second = static_cast<int>(seconds % 60);
  return p;
}

// The runtime's picture letters: y year, m month (minute right after h),
// d day, h hour, n minute, s second; runs of a letter give zero-padded
// fields, other characters are copied.
std::string FormatPicture(const char* Picture, const TDateParts& p) {
  std::string out;
  bool afterHour = false;
  for (const char* c = Picture; *c;) {
    char letter = static_cast<char>(*c | 0x20);
    size_t run = 1;
    while (c[run] && static_cast<char>(c[run] | 0x20) == letter) ++run;
    int value = -1;
    switch (letter) {
      case 'y': value = run <= 2 ? p.Year % 100 : p.Year; break;
      case 'm': value = afterHour ? p.Minute : p.Month; break;
      case 'd': value = p.Day; break;
      case 'h': value = p.Hour; break;
      case 'n': value = p.Minute; break;
      case 's': value = p.Second; break;
      default: break;
    }
    if (value < 0) {
      out.append(c, run);
    } else {
      char digits[16];
      int width = run >= 2 ? static_cast<int>(run > 4 ? 4 : run) : 1;
      std::snprintf(digits, sizeof digits, "%0*d", width, value);
      out += digits;
      if (letter != 'h' && letter != ' ') afterHour = false;
      if (letter == 'h') afterHour = true;
    }
    c += run;
  }
  return out;
}

// A platform conversion from text, through a variant of kind To.
bool ConvertText(const std::string& Text, VARTYPE To, VARIANT& Result) {
  std::u16string wide = zib::Utf8ToUtf16(Text);
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  VariantInit(&Result);
  HRESULT hr = VariantChangeType(&Result, &source, 0, To);
  VariantClear(&source);
  return SUCCEEDED(hr);
}

}  // namespace

double EncodeDateDays(int Year, int Month, int Day) {
  return static_cast<double>(DaysFromCivil(Year, Month, Day) + DaysTo1970);
}

ISC_DATE EncodeLibraryDate(int Year, int Month, int Day) {
  return static_cast<ISC_DATE>(DaysFromCivil(Year, Month, Day) + LibraryDaysTo1970);
}

ISC_TIME EncodeLibraryTime(int Hour, int Minute, int Second, uint32_t TenThousandths) {
  return static_cast<ISC_TIME>(((Hour * 60 + Minute) * 60 + Second) * 10000u + TenThousandths);
}

double LibraryDateToDays(ISC_DATE Date) { return static_cast<double>(int64_t(Date) - (LibraryDaysTo1970 - DaysTo1970)); }

double EncodeTimeFraction(int Hour, int Minute, int Second) { return (Hour * 3600.0 + Minute * 60.0 + Second) / 86400.0; }

struct tm DateTimeToCalendar(DATE Value) {
  TDateParts p = Split(Value);
  struct tm calendar {};
  calendar.tm_sec = p.Second;
  calendar.tm_min = p.Minute;
  calendar.tm_hour = p.Hour;
  calendar.tm_mday = p.Day;
  calendar.tm_mon = p.Month - 1;
  calendar.tm_year = p.Year - 1900;
  return calendar;
}

DATE CalendarDateToDateTime(const struct tm& Calendar) {
  return EncodeDateDays(Calendar.tm_year + 1900, Calendar.tm_mon + 1, Calendar.tm_mday);
}

DATE CalendarTimeToDateTime(const struct tm& Calendar) {
  return EncodeTimeFraction(Calendar.tm_hour, Calendar.tm_min, Calendar.tm_sec);
}

DATE CalendarToDateTime(const struct tm& Calendar) {
  double days = CalendarDateToDateTime(Calendar);
  double time = CalendarTimeToDateTime(Calendar);
  return days >= 0 ? days + time : days - time;
}

std::string DateToText(DATE Value) { return FormatPicture(zib::GetRegionalSettings().ShortDateFormat, Split(Value)); }

std::string TimeToText(DATE Value) { return FormatPicture(zib::GetRegionalSettings().LongTimeFormat, Split(Value)); }

std::string DateTimeToText(DATE Value) {
  TDateParts p = Split(Value);
  std::string text = FormatPicture(zib::GetRegionalSettings().ShortDateFormat, p);
  if (p.Hour || p.Minute || p.Second) text += ' ' + FormatPicture(zib::GetRegionalSettings().LongTimeFormat, p);
  return text;
}

std::string CurrencyToText(int64_t Value) {
  bool negative = Value < 0;
  // The magnitude as unsigned, so that the smallest value has one too.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  auto fraction = static_cast<unsigned>(magnitude % 10000);
  if (fraction != 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04u", fraction);
    std::string decimals(digits);
    while (decimals.back() == '0') decimals.pop_back();
    text += zib::GetRegionalSettings().DecimalSeparator;
    text += decimals;
  }
  return text;
}

std::string FloatToText(double Value) {
  VARIANT source, result;
  VariantInit(&source);
  VariantInit(&result);
  source.vt = VT_R8;
  source.dblVal = Value;
  std::string text;
  if (SUCCEEDED(VariantChangeType(&result, &source, 0, VT_BSTR))) text = zib::Utf16ToUtf8(result.bstrVal);
  VariantClear(&result);
  return text;
}

bool TextToDateTime(const std::string& Text, DATE& Value) {
  VARIANT result;
  if (!ConvertText(Text, VT_DATE, result)) return false;
  Value = result.date;
  return true;
}

bool TextToDouble(const std::string& Text, double& Value) {
  VARIANT result;
  if (!ConvertText(Text, VT_R8, result)) return false;
  Value = result.dblVal;
  return true;
}

bool TextToCurrency(const std::string& Text, int64_t& Value) {
  VARIANT result;
  if (!ConvertText(Text, VT_CY, result)) return false;
  Value = result.cyVal.int64;
  return true;
}
