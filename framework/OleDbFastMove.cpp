// Same-type moves without the conversion library.
#include "OleDbFastMove.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "zibconvert.h"

namespace {

using uint128 = unsigned __int128;

constexpr int MaxNumericPrecision = 38;

template <size_t Size>
bool MovePlain(const TMoveArgs& a, DBLENGTH& length, DBSTATUS& status) {
  std::memcpy(a.Destination, a.Source, Size);
  length = Size;
  status = DBSTATUS_S_OK;
  return true;
}

// A bounded string: cut before a partial character, terminated when there is
// room for the terminator, the full length reported.
DBSTATUS BoundedStatus(size_t full, size_t written, size_t units) {
  return full > written || units == 0 ? DBSTATUS_S_TRUNCATED : DBSTATUS_S_OK;
}

bool MoveStr(const TMoveArgs& a, DBLENGTH& length, DBSTATUS& status) {
  const auto* text = static_cast<const char*>(a.Source);
  auto* out = static_cast<char*>(a.Destination);
  const size_t full = a.SourceLength, units = a.MaxLength;
  size_t count = std::min(full, units > 0 ? units - 1 : 0);
  if (count < full)
    while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80) --count;
  std::memcpy(out, text, count);
  if (units > 0) out[count] = 0;
  length = full;
  status = BoundedStatus(full, count, units);
  return true;
}

bool MoveWStr(const TMoveArgs& a, DBLENGTH& length, DBSTATUS& status) {
  if (a.SourceLength % sizeof(char16_t)) return false;
  const auto* text = static_cast<const char16_t*>(a.Source);
  auto* out = static_cast<char16_t*>(a.Destination);
  const size_t full = a.SourceLength / sizeof(char16_t), units = a.MaxLength / sizeof(char16_t);
  size_t count = std::min(full, units > 0 ? units - 1 : 0);
  if (count < full && count > 0) {
    char16_t last;  // row buffers keep no alignment
    std::memcpy(&last, text + count - 1, sizeof(last));
    if (last >= 0xD800 && last <= 0xDBFF) --count;
  }
  std::memcpy(out, text, count * sizeof(char16_t));
  if (units > 0) out[count] = 0;
  length = full * sizeof(char16_t);
  status = BoundedStatus(full, count, units);
  return true;
}

bool MoveBytes(const TMoveArgs& a, DBLENGTH& length, DBSTATUS& status) {
  const size_t count = std::min(a.SourceLength, a.MaxLength);
  std::memcpy(a.Destination, a.Source, count);
  length = a.SourceLength;
  status = a.SourceLength > a.MaxLength ? DBSTATUS_S_TRUNCATED : DBSTATUS_S_OK;
  return true;
}

constexpr std::array<uint128, MaxNumericPrecision + 1> PowersOfTen = [] {
  std::array<uint128, MaxNumericPrecision + 1> powers{};
  uint128 p = 1;
  for (auto& power : powers) power = p, p *= 10;
  return powers;
}();

int DigitCount(uint128 magnitude) {
  int digits = 1;
  while (digits <= MaxNumericPrecision && magnitude >= PowersOfTen[size_t(digits)]) ++digits;
  return digits;
}

// The value keeps its scale; the precision becomes the binding's (or the
// digits the value needs); a negative zero becomes positive.
bool MoveNumeric(const TMoveArgs& a, DBLENGTH& length, DBSTATUS& status) {
  DB_NUMERIC value;
  std::memcpy(&value, a.Source, sizeof(value));
  if (value.scale > MaxNumericPrecision) return false;
  uint64_t low, high;  // the magnitude is little-endian, as this platform
  std::memcpy(&low, value.val, sizeof(low));
  std::memcpy(&high, value.val + sizeof(low), sizeof(high));
  const uint128 magnitude = (uint128(high) << 64) | low;
  if (a.Precision == 0) {
    const int digits = DigitCount(magnitude);
    if (magnitude != 0 && digits > MaxNumericPrecision) return false;
    value.precision = BYTE(std::max(digits, int(value.scale)));
  } else {
    if (a.Precision > MaxNumericPrecision || a.Scale > a.Precision || a.Scale != value.scale) return false;
    // More digits than the precision: 10^precision or above.
    if (magnitude >= PowersOfTen[a.Precision]) return false;
    value.precision = a.Precision;
  }
  value.sign = value.sign == 0 && magnitude != 0 ? 0 : 1;
  std::memcpy(a.Destination, &value, sizeof(value));
  length = sizeof(value);
  status = DBSTATUS_S_OK;
  return true;
}

// The library rebuilds a DECIMAL from its number: the reserved word and any
// sign bit but the sign's are dropped, a negative zero becomes positive.
bool MoveDecimal(const TMoveArgs& a, DBLENGTH& length, DBSTATUS& status) {
  DECIMAL value;
  std::memcpy(&value, a.Source, sizeof(value));
  if (value.scale > 28) return false;
  DECIMAL out{};
  out.Hi32 = value.Hi32;
  out.Lo64 = value.Lo64;
  out.scale = value.scale;
  out.sign = (value.sign & DECIMAL_NEG) && (value.Hi32 != 0 || value.Lo64 != 0) ? DECIMAL_NEG : 0;
  std::memcpy(a.Destination, &out, sizeof(out));
  length = sizeof(out);
  status = DBSTATUS_S_OK;
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsValidStamp(const DBTIMESTAMP& t) {
  static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < 1 || t.month < 1 || t.month > 12) return false;
  const int days = t.month == 2 && IsLeapYear(t.year) ? 29 : Days[t.month - 1];
  return t.day >= 1 && t.day <= days && t.hour <= 23 && t.minute <= 59 && t.second <= 59 && t.fraction <= 999999999;
}

bool MoveTimestamp(const TMoveArgs& a, DBLENGTH& length, DBSTATUS& status) {
  DBTIMESTAMP stamp;
  std::memcpy(&stamp, a.Source, sizeof(stamp));
  if (!IsValidStamp(stamp)) return false;
  std::memcpy(a.Destination, &stamp, sizeof(stamp));
  length = sizeof(stamp);
  status = DBSTATUS_S_OK;
  return true;
}

struct TMoverEntry {
  DBTYPE Type;
  TSameTypeMover Move;
};

// Types whose every bit pattern is a value move as bytes; the others check
// what the library checks and leave anything else to it.
constexpr TMoverEntry Movers[] = {
    {DBTYPE_I1, MovePlain<1>},      {DBTYPE_UI1, MovePlain<1>},   {DBTYPE_I2, MovePlain<2>},
    {DBTYPE_UI2, MovePlain<2>},     {DBTYPE_I4, MovePlain<4>},    {DBTYPE_UI4, MovePlain<4>},
    {DBTYPE_R4, MovePlain<4>},      {DBTYPE_ERROR, MovePlain<4>}, {DBTYPE_I8, MovePlain<8>},
    {DBTYPE_UI8, MovePlain<8>},     {DBTYPE_R8, MovePlain<8>},    {DBTYPE_CY, MovePlain<8>},
    {DBTYPE_DATE, MovePlain<8>},    {DBTYPE_GUID, MovePlain<16>}, {DBTYPE_STR, MoveStr},
    {DBTYPE_WSTR, MoveWStr},        {DBTYPE_BYTES, MoveBytes},    {DBTYPE_NUMERIC, MoveNumeric},
    {DBTYPE_DBTIMESTAMP, MoveTimestamp}, {DBTYPE_DECIMAL, MoveDecimal},
};

// ---- Into DBTYPE_WSTR ----------------------------------------------------------------
// Only values whose whole text and terminator fit: cut text is left to the
// library, whose cutting rules differ by type.

// ASCII text widens unit by unit; any other byte leaves the value to the library.
bool StrToWide(const TMoveArgs& a, DBLENGTH& length, DBSTATUS& status) {
  const auto* text = static_cast<const unsigned char*>(a.Source);
  const size_t count = a.SourceLength;
  if ((count + 1) * sizeof(char16_t) > a.MaxLength) return false;
  char16_t wide[256];
  if (count > std::size(wide)) return false;
  for (size_t i = 0; i < count; ++i) {
    if (text[i] >= 0x80) return false;
    wide[i] = text[i];
  }
  wide[count] = 0;
  std::memcpy(a.Destination, wide, (count + 1) * sizeof(char16_t));
  length = count * sizeof(char16_t);
  status = DBSTATUS_S_OK;
  return true;
}

// Numbers, dates and the like: the library's own text, widened.
template <DBTYPE Type>
bool FormattedToWide(const TMoveArgs& a, DBLENGTH& length, DBSTATUS& status) {
  char text[zib::FixedValueTextRoom];
  size_t count = 0;
  if (!zib::FormatFixedValueText(Type, a.Source, text, sizeof(text), count)) return false;
  if ((count + 1) * sizeof(char16_t) > a.MaxLength) return false;
  char16_t wide[zib::FixedValueTextRoom + 1];
  for (size_t i = 0; i < count; ++i) wide[i] = char16_t(static_cast<unsigned char>(text[i]));
  wide[count] = 0;
  std::memcpy(a.Destination, wide, (count + 1) * sizeof(char16_t));
  length = count * sizeof(char16_t);
  status = DBSTATUS_S_OK;
  return true;
}

constexpr TMoverEntry WideMovers[] = {
    {DBTYPE_I1, FormattedToWide<DBTYPE_I1>},       {DBTYPE_UI1, FormattedToWide<DBTYPE_UI1>},
    {DBTYPE_I2, FormattedToWide<DBTYPE_I2>},       {DBTYPE_UI2, FormattedToWide<DBTYPE_UI2>},
    {DBTYPE_I4, FormattedToWide<DBTYPE_I4>},       {DBTYPE_UI4, FormattedToWide<DBTYPE_UI4>},
    {DBTYPE_I8, FormattedToWide<DBTYPE_I8>},       {DBTYPE_UI8, FormattedToWide<DBTYPE_UI8>},
    {DBTYPE_R4, FormattedToWide<DBTYPE_R4>},       {DBTYPE_R8, FormattedToWide<DBTYPE_R8>},
    {DBTYPE_CY, FormattedToWide<DBTYPE_CY>},       {DBTYPE_DECIMAL, FormattedToWide<DBTYPE_DECIMAL>},
    {DBTYPE_NUMERIC, FormattedToWide<DBTYPE_NUMERIC>}, {DBTYPE_BOOL, FormattedToWide<DBTYPE_BOOL>},
    {DBTYPE_DATE, FormattedToWide<DBTYPE_DATE>},   {DBTYPE_DBDATE, FormattedToWide<DBTYPE_DBDATE>},
    {DBTYPE_DBTIME, FormattedToWide<DBTYPE_DBTIME>}, {DBTYPE_DBTIMESTAMP, FormattedToWide<DBTYPE_DBTIMESTAMP>},
    {DBTYPE_STR, StrToWide},
};

constexpr std::array<TSameTypeMover, 256> MoverIndex(const TMoverEntry* entries, size_t count) {
  std::array<TSameTypeMover, 256> movers{};
  for (size_t i = 0; i < count; ++i) movers[entries[i].Type] = entries[i].Move;
  return movers;
}

}  // namespace

constinit const std::array<TSameTypeMover, 256> WideTextMovers = MoverIndex(WideMovers, std::size(WideMovers));

constinit const std::array<TSameTypeMover, 256> SameTypeMovers = MoverIndex(Movers, std::size(Movers));

bool MoveSameType(DBTYPE type, const void* source, DBLENGTH sourceLength, void* destination,
                  DBLENGTH destinationMaxLength, BYTE precision, BYTE scale, DBLENGTH& length, DBSTATUS& status) {
  const TSameTypeMover mover = SameTypeMover(type);
  return mover && mover({source, sourceLength, destination, destinationMaxLength, precision, scale}, length, status);
}
