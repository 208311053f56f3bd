#include "ZIBParameterValues.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "IBDateTime.h"
#include "IBXSQLVAR.h"
#include "OleDbParameters.h"
#include "zibtext.h"

namespace {

// Consumer buffers carry no alignment promise.
template <class T>
T Load(const void* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

bool ValidDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day <= 28 || leap;
}

bool ValidTime(int hour, int minute, int second, uint32_t fraction) {
  return hour < 24 && minute < 60 && second < 60 && fraction < 1000000000u;
}

// The library's date and time of calendar fields; the fraction's nanoseconds
// beyond ten-thousandths of a second are dropped.
ISC_TIMESTAMP LibraryStamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                           uint32_t fraction = 0) {
  return {EncodeLibraryDate(year, month, day), EncodeLibraryTime(hour, minute, second, fraction / 100000u)};
}

// Text whose given length counts its terminator is the text without it, as
// the conversion library reads it.
template <class Char>
std::basic_string_view<Char> Text(const void* value, size_t length) {
  const auto* text = static_cast<const Char*>(value);
  return {text, length > 0 && text[length - 1] == 0 ? length - 1 : length};
}

// A mover writes the value and says true, or leaves the value to the variant
// path (false): out-of-range dates, say, get the conversion library's error.
using TMove = bool (*)(TIBXSQLVAR& target, const void* value, DBLENGTH length);

struct TDirectMove {
  DBTYPE Type;
  TMove Move;
};

constexpr TDirectMove DirectMoves[] = {
    {DBTYPE_I1, [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsInt32(Load<int8_t>(v)), true; }},
    {DBTYPE_UI1, [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsInt32(Load<uint8_t>(v)), true; }},
    {DBTYPE_I2, [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsInt32(Load<int16_t>(v)), true; }},
    {DBTYPE_UI2, [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsInt32(Load<uint16_t>(v)), true; }},
    {DBTYPE_I4, [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsInt32(Load<int32_t>(v)), true; }},
    {DBTYPE_UI4, [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsInt64(Load<uint32_t>(v)), true; }},
    {DBTYPE_I8, [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsInt64(Load<int64_t>(v)), true; }},
    {DBTYPE_R4, [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsDouble(Load<float>(v)), true; }},
    {DBTYPE_R8, [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsDouble(Load<double>(v)), true; }},
    {DBTYPE_CY, [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsCurrency(Load<int64_t>(v)), true; }},
    {DBTYPE_BOOL,
     [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsBoolean(Load<VARIANT_BOOL>(v) != VARIANT_FALSE), true; }},
    {DBTYPE_STR,
     [](TIBXSQLVAR& t, const void* v, DBLENGTH n) {
       return t.SetAsText(Text<char>(v, static_cast<size_t>(n))), true;
     }},
    {DBTYPE_WSTR,
     [](TIBXSQLVAR& t, const void* v, DBLENGTH n) {
       if (n % 2) return false;
       return t.SetAsText(zib::Utf16ToUtf8(Text<char16_t>(v, static_cast<size_t>(n / 2)))), true;
     }},
    {DBTYPE_BYTES,
     [](TIBXSQLVAR& t, const void* v, DBLENGTH n) { return t.SetAsBytes(v, static_cast<size_t>(n)), true; }},
    {DBTYPE_VARIANT,
     [](TIBXSQLVAR& t, const void* v, DBLENGTH) { return t.SetAsVariant(*static_cast<const VARIANT*>(v)), true; }},
    // Dates and times as the library's timestamp: a date at midnight, a time
    // on 1899-12-30, as their automation dates would give.
    {DBTYPE_DBTIMESTAMP,
     [](TIBXSQLVAR& t, const void* v, DBLENGTH) {
       const auto s = Load<DBTIMESTAMP>(v);
       if (!ValidDate(s.year, s.month, s.day) || !ValidTime(s.hour, s.minute, s.second, s.fraction)) return false;
       t.SetAsTimestamp(LibraryStamp(s.year, s.month, s.day, s.hour, s.minute, s.second, s.fraction));
       return true;
     }},
    {DBTYPE_DBDATE,
     [](TIBXSQLVAR& t, const void* v, DBLENGTH) {
       const auto d = Load<DBDATE>(v);
       if (!ValidDate(d.year, d.month, d.day)) return false;
       t.SetAsTimestamp(LibraryStamp(d.year, d.month, d.day));
       return true;
     }},
    {DBTYPE_DBTIME,
     [](TIBXSQLVAR& t, const void* v, DBLENGTH) {
       const auto d = Load<DBTIME>(v);
       if (!ValidTime(d.hour, d.minute, d.second, 0)) return false;
       t.SetAsTimestamp(LibraryStamp(1899, 12, 30, d.hour, d.minute, d.second));
       return true;
     }},
};

// The movers indexed by type: every type above is below 256.
struct TMoveIndex {
  TMove Move[256];
  constexpr TMoveIndex() : Move{} {
    for (const TDirectMove& m : DirectMoves) Move[m.Type] = m.Move;
  }
};
constexpr TMoveIndex MoveIndex;

TMove DirectMove(DBTYPE type) { return type < 256 ? MoveIndex.Move[type] : nullptr; }

}  // namespace

void SetParameterValue(TIBXSQLVAR& target, const TOleDbParameterInput& input) {
  if (input.Value && input.Status == DBSTATUS_S_OK)
    if (TMove move = DirectMove(input.Type); move && move(target, input.Value, input.Length)) return;
  target.SetAsVariant(input.AsVariant());
}
