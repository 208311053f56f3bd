// Reading and writing the value of a descriptor entry in every SQL type:
// integers (scaled), floating point, currency, dates and times through the
// library's encode and decode calls, and text. Fixed-size values are read
// without touching the heap.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "IBBuffers.h"
#include "IBClientLibrary.h"
#include "IBDateTime.h"
#include "IBErrors.h"
#include "IBSQL.h"
#include "IBSQLTypes.h"
#include "IBXSQLDA.h"
#include "IBXSQLVAR.h"

namespace {

constexpr int64_t PowersOfTen[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000,
                                   100000000000,
                                   1000000000000,
                                   10000000000000,
                                   100000000000000,
                                   1000000000000000,
                                   10000000000000000,
                                   100000000000000000,
                                   1000000000000000000};
constexpr int MaxPower = static_cast<int>(std::size(PowersOfTen)) - 1;

// Valid OLE automation dates lie strictly between these (years 100 to 9999).
constexpr double MinDate = -657435.0;
constexpr double MaxDate = 2958466.0;

[[noreturn]] void RaiseConversionError() { RaiseClientError(ceInvalidDataConversion); }

template <typename T>
T Load(const char* Data) {
  T v;
  std::memcpy(&v, Data, sizeof v);
  return v;
}

int64_t StoredInteger(const XSQLVAR& Entry) {
  switch (Entry.sqltype & ~1) {
    case SQL_SHORT: return Load<int16_t>(Entry.sqldata);
    case SQL_LONG: return Load<int32_t>(Entry.sqldata);
    default: return Load<int64_t>(Entry.sqldata);
  }
}

// Value x 10^Shift in integer arithmetic: a positive shift multiplies
// (overflow raises), a negative one divides truncating toward zero.
int64_t ShiftDecimal(int64_t Value, int Shift) {
  if (Shift == 0) return Value;
  if (Shift < 0) return -Shift > MaxPower ? 0 : Value / PowersOfTen[-Shift];
  if (Value == 0) return 0;
  int64_t result;
  if (Shift > MaxPower || __builtin_mul_overflow(Value, PowersOfTen[Shift], &result)) RaiseConversionError();
  return result;
}

// Exact for the scales that occur: 10^k is exact in a double up to k = 22.
double ScaledDouble(int64_t Value, int Scale) {
  if (Scale == 0) return static_cast<double>(Value);
  double factor = std::pow(10.0, std::abs(Scale));
  return Scale < 0 ? static_cast<double>(Value) / factor : static_cast<double>(Value) * factor;
}

// A value of a scaled column carries no more decimals than the column: it is
// rounded to 15 significant digits and then to the scale's decimals.
double ThroughFixedText(double Value, int Decimals) {
  if (!std::isfinite(Value)) return Value;
  char text[400];
  std::snprintf(text, sizeof text, "%.14e", Value);
  Value = std::strtod(text, nullptr);
  std::snprintf(text, sizeof text, "%.*f", Decimals, Value);
  return std::strtod(text, nullptr);
}

int64_t TruncateDouble(double Value) {
  double t = std::trunc(Value);
  // Doubles at and beyond 2^63 do not fit.
  if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) RaiseConversionError();
  return static_cast<int64_t>(t);
}

// The currency nearest a double, ties to even.
int64_t NearestCurrency(double Value) {
  double scaled = std::nearbyint(Value * 10000.0);
  if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0)) RaiseConversionError();
  return static_cast<int64_t>(scaled);
}

// Optional leading blanks and sign, then decimal digits and nothing else.
int64_t TextToInt64(const std::string& Text) {
  size_t start = 0;
  while (start < Text.size() && Text[start] == ' ') ++start;
  if (start < Text.size() && Text[start] == '+') ++start;
  const char* first = Text.data() + start;
  const char* last = Text.data() + Text.size();
  int64_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last) RaiseConversionError();
  return value;
}

void RequireValidDate(DATE Value) {
  if (!(Value > MinDate && Value < MaxDate)) RaiseConversionError();
}

}  // namespace

int TIBXSQLVAR::Dialect() const { return FQuery ? FQuery->SQLDialect() : 3; }

int64_t TIBXSQLVAR::ScaledValue() const { return StoredInteger(*FEntry); }

int64_t TIBXSQLVAR::AsInt64() const {
  if (IsNull()) return 0;
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      return TextToInt64(AsText());
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return ShiftDecimal(ScaledValue(), FEntry->sqlscale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return TruncateDouble(AsDouble());
    default:
      RaiseConversionError();
  }
}

int32_t TIBXSQLVAR::AsInt32() const {
  if (IsNull()) return 0;
  // The common case without the 64-bit detour.
  if (SQLType() == SQL_LONG && FEntry->sqlscale == 0) return Load<int32_t>(FData);
  int64_t value = AsInt64();
  if (value < INT32_MIN || value > INT32_MAX) RaiseConversionError();
  return static_cast<int32_t>(value);
}

double TIBXSQLVAR::AsDouble() const {
  if (IsNull()) return 0;
  double value;
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      if (!TextToDouble(AsText(), value)) RaiseConversionError();
      break;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      value = ScaledDouble(ScaledValue(), FEntry->sqlscale);
      break;
    case SQL_FLOAT:
      value = Load<float>(FData);
      break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      value = Load<double>(FData);
      break;
    default:
      RaiseConversionError();
  }
  if (FEntry->sqlscale < 0) value = ThroughFixedText(value, -FEntry->sqlscale);
  return value;
}

int64_t TIBXSQLVAR::AsCurrency() const {
  if (IsNull()) return 0;
  if (Dialect() < 3) return NearestCurrency(AsDouble());
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING: {
      int64_t value;
      if (!TextToCurrency(AsText(), value)) RaiseConversionError();
      return value;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return ShiftDecimal(ScaledValue(), FEntry->sqlscale + 4);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return NearestCurrency(AsDouble());
    default:
      RaiseConversionError();
  }
}

namespace {

// The library's times count ten-thousandths of a second. What the library's decoding into a calendar record gives: whole seconds.
double TimeFraction(ISC_TIME Time) { return static_cast<double>(Time / 10000u) / 86400.0; }

}  // namespace

DATE TIBXSQLVAR::AsDateTime() const {
  if (IsNull()) return 0;
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING: {
      DATE value;
      if (!TextToDateTime(AsText(), value)) RaiseConversionError();
      return std::trunc(value);  // the date only
    }
    case SQL_TYPE_DATE: return LibraryDateToDays(Load<ISC_DATE>(FData));
    case SQL_TYPE_TIME: return TimeFraction(Load<ISC_TIME>(FData));
    case SQL_TIMESTAMP: {
      const auto stamp = Load<ISC_TIMESTAMP>(FData);
      const double days = LibraryDateToDays(stamp.timestamp_date);
      // Before 1899-12-30 the time of day counts away from day 0.
      return days >= 0 ? days + TimeFraction(stamp.timestamp_time) : days - TimeFraction(stamp.timestamp_time);
    }
    default: RaiseConversionError();
  }
}

std::string TIBXSQLVAR::AsText() const {
  if (IsNull()) return std::string();
  switch (SQLType()) {
    case SQL_TEXT: {
      size_t length = static_cast<size_t>(std::max<short>(FEntry->sqllen, 0));
      while (length > 0 && static_cast<unsigned char>(FData[length - 1]) <= ' ') --length;
      return std::string(FData, length);
    }
    case SQL_VARYING: {
      auto length = Load<uint16_t>(FData);
      if (length > static_cast<uint16_t>(FEntry->sqllen)) length = static_cast<uint16_t>(FEntry->sqllen);
      return std::string(FData + 2, length);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (FEntry->sqlscale == 0) return std::to_string(ScaledValue());
      if (FEntry->sqlscale >= -4) return CurrencyToText(AsCurrency());
      return FloatToText(AsDouble());
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return FloatToText(AsDouble());
    case SQL_TYPE_DATE:
      switch (Dialect()) {
        case 1: return DateTimeToText(AsDateTime());
        case 3: return DateToText(AsDateTime());
        default: return std::string();
      }
    case SQL_TYPE_TIME:
      return TimeToText(AsDateTime());
    case SQL_TIMESTAMP:
      return DateTimeToText(AsDateTime());
    case SQL_BLOB:
      return BlobText();
    case SQL_ARRAY:
      return "(Array)";
    default:
      RaiseConversionError();
  }
}

ISC_QUAD TIBXSQLVAR::AsBlobId() const {
  if (IsNull()) return ISC_QUAD{};
  switch (SQLType()) {
    case SQL_BLOB:
    case SQL_ARRAY:
    case SQL_QUAD: {
      ISC_QUAD id{};
      std::memcpy(&id, FData, std::min(sizeof id, FDataSize));
      return id;
    }
    default:
      RaiseConversionError();
  }
}

void TIBXSQLVAR::StoreExact(int64_t Value, short Scale, short Type) {
  const short scale = FDescribedScale;
  int64_t scaled = Value;
  bool exact = scale <= 0 && (FDescribedType == SQL_SHORT || FDescribedType == SQL_LONG || FDescribedType == SQL_INT64);
  if (exact && scale < Scale) {
    // More decimals than the value has: multiplied, when it does not overflow.
    exact = Scale - scale <= MaxPower && !__builtin_mul_overflow(Value, PowersOfTen[Scale - scale], &scaled);
  } else if (exact && scale > Scale) {
    // Fewer decimals: only when the ones dropped are zeros.
    exact = scale - Scale <= MaxPower && Value % PowersOfTen[scale - Scale] == 0;
    if (exact) scaled = Value / PowersOfTen[scale - Scale];
  }
  if (exact && FDescribedType == SQL_SHORT && scaled >= INT16_MIN && scaled <= INT16_MAX) {
    const auto v = static_cast<int16_t>(scaled);
    return StoreValue(SQL_SHORT, scale, sizeof v, &v, sizeof v);
  }
  if (exact && FDescribedType == SQL_LONG && scaled >= INT32_MIN && scaled <= INT32_MAX) {
    const auto v = static_cast<int32_t>(scaled);
    return StoreValue(SQL_LONG, scale, sizeof v, &v, sizeof v);
  }
  if (exact && FDescribedType == SQL_INT64) return StoreValue(SQL_INT64, scale, sizeof scaled, &scaled, sizeof scaled);
  if (Type == SQL_LONG) {
    const auto v = static_cast<int32_t>(Value);
    return StoreValue(SQL_LONG, Scale, sizeof v, &v, sizeof v);
  }
  StoreValue(SQL_INT64, Scale, sizeof Value, &Value, sizeof Value);
}

void TIBXSQLVAR::SetAsInt32(int32_t Value) { StoreExact(Value, 0, SQL_LONG); }

void TIBXSQLVAR::SetAsInt64(int64_t Value) { StoreExact(Value, 0, SQL_INT64); }

void TIBXSQLVAR::SetAsDouble(double Value) { StoreValue(SQL_DOUBLE, 0, sizeof Value, &Value, sizeof Value); }

void TIBXSQLVAR::SetAsCurrency(int64_t Value) {
  if (Dialect() < 3)
    SetAsDouble(static_cast<double>(Value) / 10000.0);
  else
    StoreExact(Value, -4, SQL_INT64);
}

void TIBXSQLVAR::SetAsDateTime(DATE Value) {
  RequireValidDate(Value);
  struct tm calendar = DateTimeToCalendar(Value);
  ISC_QUAD stamp{};
  ClientLibrary().isc_encode_date(&calendar, &stamp);
  StoreValue(SQL_TIMESTAMP, FEntry->sqlscale, sizeof stamp, &stamp, sizeof stamp);
}

void TIBXSQLVAR::SetAsDate(DATE Value) {
  if (Dialect() < 3) return SetAsDateTime(Value);
  RequireValidDate(Value);
  struct tm calendar = DateTimeToCalendar(Value);
  ISC_DATE date = 0;
  ClientLibrary().isc_encode_sql_date(&calendar, &date);
  StoreValue(SQL_TYPE_DATE, FEntry->sqlscale, sizeof date, &date, sizeof date);
}

void TIBXSQLVAR::SetAsTime(DATE Value) {
  if (Dialect() < 3) return SetAsDateTime(Value);
  RequireValidDate(Value);
  struct tm calendar = DateTimeToCalendar(Value);
  ISC_TIME time = 0;
  ClientLibrary().isc_encode_sql_time(&calendar, &time);
  StoreValue(SQL_TYPE_TIME, FEntry->sqlscale, sizeof time, &time, sizeof time);
}

void TIBXSQLVAR::SetAsTimestamp(const ISC_TIMESTAMP& Value) {
  StoreValue(SQL_TIMESTAMP, FEntry->sqlscale, sizeof Value, &Value, sizeof Value);
}

void TIBXSQLVAR::SetAsBoolean(bool Value) {
  // Firebird converts no number to BOOLEAN, nor a boolean to a number.
  if (FDescribedType != SQL_BOOLEAN) return SetAsInt32(Value ? 1 : 0);
  const char byte = Value ? 1 : 0;
  StoreValue(SQL_BOOLEAN, 0, 1, &byte, 1);
}

void TIBXSQLVAR::SetAsBlobId(const ISC_QUAD& Value) {
  if (SQLType() != SQL_BLOB && SQLType() != SQL_ARRAY) RaiseConversionError();
  StoreValue(SQLType(), FEntry->sqlscale, sizeof Value, &Value, sizeof Value);
}

void TIBXSQLVAR::SetAsText(std::string_view Value) {
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      return StoreText(Value);
    case SQL_BLOB:
      return SetBlobText(std::string(Value));
    default:
      break;
  }
  if (Value.empty()) return SetIsNull(true);
  switch (SQLType()) {
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: {
      DATE value;
      if (!TextToDateTime(std::string(Value), value)) RaiseConversionError();
      return SetAsDateTime(value);
    }
    default:
      return StoreText(Value);
  }
}

void TIBXSQLVAR::SetAsBytes(const void* Bytes, size_t Length) {
  const std::string_view bytes(static_cast<const char*>(Bytes), Length);
  if (SQLType() == SQL_BLOB) return SetBlobText(std::string(bytes));
  StoreText(bytes);
}
