// Number destinations. Integers are rounded half-to-even, as the platform's
// automation conversions round; out-of-range values overflow and negative
// values into unsigned types are sign mismatches.
#include "convert/numeric.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "automation/number_text.h"
#include "convert/datetime.h"
#include "convert/text.h"
#include "convert/type_table.h"

namespace zib::convert {
namespace {

using automation::uint128;

// DISP_E_OVERFLOW becomes DATAOVERFLOW and any other failed HRESULT becomes CANTCONVERTVALUE.
DBSTATUS StatusOf(HRESULT hr) {
  if (SUCCEEDED(hr)) return DBSTATUS_S_OK;
  return hr == DISP_E_OVERFLOW ? DBSTATUS_E_DATAOVERFLOW : DBSTATUS_E_CANTCONVERTVALUE;
}

// Every parse failure, overflow included, becomes CANTCONVERTVALUE here; ParsedToExact itself
// reports no status.
DBSTATUS ParseExact(const Value& value, ExactNumber& out) {
  automation::ParsedNumber parsed;
  HRESULT hr = WithText16(value, [&](std::u16string_view text) { return automation::ParseNumberText(text, parsed); });
  if (FAILED(hr)) return DBSTATUS_E_CANTCONVERTVALUE;
  out = automation::ParsedToExact(parsed);
  return DBSTATUS_S_OK;
}

// Integer value rounded half-to-even, as a sign and a 128-bit magnitude.
struct Integral {
  // Sign and magnitude are kept apart so that both INT64_MIN (magnitude 2^63) and UINT64_MAX fit,
  // and each destination's own limit decides overflow.
  bool Negative = false;
  uint128 Magnitude = 0;
};

// A plain decimal integer ("-123", at most 18 digits) without the general
// number parser; false for any other form, which the parser then reads to the
// same value.
template <class Char>
bool ParsePlainInteger(std::basic_string_view<Char> text, Integral& out) {
  // At most 18 digits stay below 10^18, so the loop cannot overflow uint64_t and needs no check. A
  // '+', a blank, a decimal point, an empty text or a lone '-' all return false.
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  if (i == text.size() || text.size() - i > 18) return false;
  uint64_t magnitude = 0;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[k] - '0');
  }
  // "-0" and "-000" give a zero that is not negative.
  out.Negative = i == 1 && magnitude != 0;
  out.Magnitude = magnitude;
  return true;
}

DBSTATUS ToIntegral(const Value& value, Integral& out) {
  switch (value.Kind) {
    // Empty leaves `out` at its default, which is zero.
    case ValueKind::Empty:
      return DBSTATUS_S_OK;
    case ValueKind::Signed:
      out.Negative = value.Signed < 0;
      // Negating value.Signed + 1 avoids overflow. For INT64_MIN, -(INT64_MIN + 1) is INT64_MAX,
      // and adding 1 gives 2^63.
      out.Magnitude = out.Negative ? uint128(-(value.Signed + 1)) + 1 : uint128(value.Signed);
      return DBSTATUS_S_OK;
    case ValueKind::Unsigned:
      out.Magnitude = value.Unsigned;
      return DBSTATUS_S_OK;
    case ValueKind::Bool:
      // A true BOOL is -1 (VARIANT_TRUE), so it is negative with magnitude 1.
      out.Negative = value.Bool;
      out.Magnitude = value.Bool ? 1 : 0;
      return DBSTATUS_S_OK;
    case ValueKind::Real:
    case ValueKind::Date: {
      double real = value.Kind == ValueKind::Real ? value.Real : value.Date;
      if (std::isnan(real)) return DBSTATUS_E_CANTCONVERTVALUE;
      if (std::isinf(real)) return DBSTATUS_E_DATAOVERFLOW;
      // nearbyint uses the current rounding mode, which is half-to-even by default: 2.5 becomes 2
      // and 3.5 becomes 4.
      real = std::nearbyint(real);
      // 1.8446744073709552e19 is 2^64; a magnitude at or above it cannot be cast to uint64_t.
      if (std::fabs(real) >= 1.8446744073709552e19) return DBSTATUS_E_DATAOVERFLOW;
      out.Negative = real < 0;
      out.Magnitude = static_cast<uint64_t>(std::fabs(real));
      return DBSTATUS_S_OK;
    }
    case ValueKind::Exact:
    case ValueKind::Text8:
    case ValueKind::Text16: {
      // Plain decimal texts skip the general parser; Exact values always go through rescaling.
      bool plain = value.Kind == ValueKind::Text16 ? ParsePlainInteger(value.Text16, out)
                   : value.Kind == ValueKind::Text8  ? ParsePlainInteger(value.Text8, out)
                                                     : false;
      if (plain) return DBSTATUS_S_OK;
      ExactNumber exact = value.Exact;
      if (value.Kind != ValueKind::Exact) {
        DBSTATUS status = ParseExact(value, exact);
        if (status != DBSTATUS_S_OK) return status;
      }
      // Rescaling to scale 0 makes the magnitude an integer, and a failure is reported as
      // overflow.
      if (FAILED(automation::RescaleExact(exact, 0))) return DBSTATUS_E_DATAOVERFLOW;
      // A value whose magnitude becomes zero is not negative, so unsigned destinations take it as
      // 0 rather than as a sign mismatch.
      out.Negative = exact.negative && exact.magnitude != 0;
      out.Magnitude = exact.magnitude;
      return DBSTATUS_S_OK;
    }
    default:
      return DBSTATUS_E_CANTCONVERTVALUE;
  }
}

template <class T>
DBSTATUS WriteInteger(const Value& value, void* data) {
  Integral integral;
  DBSTATUS status = ToIntegral(value, integral);
  if (status != DBSTATUS_S_OK) return status;
  if constexpr (std::is_unsigned_v<T>) {
    // Unsigned destinations keep a true BOOL as 1.
    if (value.Kind == ValueKind::Bool) integral.Negative = false;
    // Any remaining negative value is a sign mismatch. Into UI1, -1 gives SIGNMISMATCH and 256
    // gives DATAOVERFLOW.
    if (integral.Negative) return DBSTATUS_E_SIGNMISMATCH;
    if (integral.Magnitude > std::numeric_limits<T>::max()) return DBSTATUS_E_DATAOVERFLOW;
    Store(data, static_cast<T>(integral.Magnitude));
  } else {
    // The negative limit is one larger: for int8_t it is 127 for positive values and 128 for
    // negative ones.
    uint128 limit = uint128(std::numeric_limits<T>::max()) + (integral.Negative ? 1 : 0);
    if (integral.Magnitude > limit) return DBSTATUS_E_DATAOVERFLOW;
    // The negative result is built from magnitude − 1, so 2^63 never has to fit in int64_t.
    // Magnitude 128 for int8_t gives -127 − 1 = -128.
    T result = integral.Negative ? static_cast<T>(-static_cast<int64_t>(integral.Magnitude - 1) - 1)
                                 : static_cast<T>(integral.Magnitude);
    Store(data, result);
  }
  return DBSTATUS_S_OK;
}

DBSTATUS WriteCurrency(const Value& value, void* data) {
  ExactNumber exact;
  // Every source kind goes through ToExact; range and scaling into CY are left to ExactToCurrency.
  DBSTATUS status = ToExact(value, exact);
  if (status != DBSTATUS_S_OK) return status;
  CY currency;
  status = StatusOf(automation::ExactToCurrency(exact, currency));
  if (status == DBSTATUS_S_OK) Store(data, currency);
  return status;
}

DBSTATUS WriteDecimal(const Value& value, const Destination& destination) {
  ExactNumber exact;
  DBSTATUS status = ToExact(value, exact);
  if (status != DBSTATUS_S_OK) return status;
  // With DBDATACONVERT_DECIMALSCALE the value is first rescaled to the caller's scale; without the
  // flag it keeps its own scale.
  if (destination.Flags & DBDATACONVERT_DECIMALSCALE) {
    if (destination.Scale > automation::kDecimalMaxScale) return DBSTATUS_E_CANTCONVERTVALUE;
    if (FAILED(automation::RescaleExact(exact, destination.Scale))) return DBSTATUS_E_DATAOVERFLOW;
  }
  DECIMAL decimal;
  status = StatusOf(automation::ExactToDecimal(exact, decimal));
  if (status == DBSTATUS_S_OK) Store(destination.Data, decimal);
  return status;
}

// Counts decimal digits by comparing against powers of ten: 0 and 9 give 1 and 1000 gives 4. The
// loop stops at 39.
int DigitCount(uint128 magnitude) {
  int digits = 1;
  while (digits <= 38 && magnitude >= automation::PowerOfTen(digits)) ++digits;
  return digits;
}

constexpr int kMaxNumericPrecision = 38;

// The number's own scale, kept between 0 and 38.
DBSTATUS NaturalScale(ExactNumber& value) {
  // A negative scale becomes 0 and a scale above 38 becomes 38, each through RescaleExact.
  int scale = value.scale < 0 ? 0 : value.scale > kMaxNumericPrecision ? kMaxNumericPrecision : value.scale;
  return FAILED(automation::RescaleExact(value, scale)) ? DBSTATUS_E_DATAOVERFLOW : DBSTATUS_S_OK;
}

DBSTATUS WriteVarNumeric(const Value& value, const Destination& destination, DBLENGTH& length) {
  ExactNumber exact;
  DBSTATUS status = ToExact(value, exact);
  if (status != DBSTATUS_S_OK) return status;
  DB_NUMERIC numeric;
  status = ExactToNumeric(exact, destination.Precision, destination.Scale, numeric);
  if (status != DBSTATUS_S_OK) return status;
  // `val` is little-endian, so trailing zero bytes are the high ones, and at least one byte is
  // kept. Magnitude 300 (0x012C) keeps 2 bytes, giving a length of 3 + 2 = 5.
  size_t bytes = MAXNUMERICLEN;
  while (bytes > 1 && numeric.val[bytes - 1] == 0) --bytes;
  // Precision, scale and sign come before `val`. The length is returned through the reference even
  // when the buffer turns out too small.
  length = 3 + bytes;
  BYTE* target = static_cast<BYTE*>(destination.Data);
  // For ByRef, a buffer of exactly `length` bytes is allocated with CoTaskMemAlloc and its pointer
  // is written into Data. MaxLength is not consulted, and the caller owns the allocation.
  if (destination.ByRef) {
    target = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!target) return DBSTATUS_E_CANTCREATE;
    Store(destination.Data, target);
  } else if (length > destination.MaxLength) {
    return DBSTATUS_E_DATAOVERFLOW;
  }
  target[0] = numeric.precision;
  target[1] = numeric.scale;
  target[2] = numeric.sign;
  std::memcpy(target + 3, numeric.val, bytes);
  return DBSTATUS_S_OK;
}

DBSTATUS WriteBool(const Value& value, void* data) {
  bool result;
  switch (value.Kind) {
    case ValueKind::Bool:
      result = value.Bool;
      break;
    case ValueKind::Text8:
    case ValueKind::Text16: {
      // Boolean words are tried first: a non-negative BoolWord result gives true for 1 and false
      // otherwise. A negative result falls back to numeric text, where any non-zero number is
      // true.
      int word = WithText16(value, [](std::u16string_view text) { return BoolWord(text); });
      if (word >= 0) {
        result = word == 1;
        break;
      }
      ExactNumber exact;
      DBSTATUS status = ParseExact(value, exact);
      if (status != DBSTATUS_S_OK) return status;
      result = !exact.IsZero();
      break;
    }
    default: {
      ExactNumber exact;
      double real;
      // Real and DATE values skip ToExact. NaN cannot convert, and every other value, infinities
      // included, is true unless it equals zero.
      if (value.Kind == ValueKind::Real || value.Kind == ValueKind::Date) {
        real = value.Kind == ValueKind::Real ? value.Real : value.Date;
        if (std::isnan(real)) return DBSTATUS_E_CANTCONVERTVALUE;
        result = real != 0;
        break;
      }
      DBSTATUS status = ToExact(value, exact);
      if (status != DBSTATUS_S_OK) return status;
      result = !exact.IsZero();
    }
  }
  // Stored as VARIANT_BOOL values: -1 for true and 0 for false.
  Store(data, result ? VARIANT_TRUE : VARIANT_FALSE);
  return DBSTATUS_S_OK;
}

}  // namespace

DBSTATUS ToDouble(const Value& value, double& out) {
  switch (value.Kind) {
    case ValueKind::Empty: out = 0; return DBSTATUS_S_OK;
    case ValueKind::Signed: out = static_cast<double>(value.Signed); return DBSTATUS_S_OK;
    case ValueKind::Unsigned: out = static_cast<double>(value.Unsigned); return DBSTATUS_S_OK;
    case ValueKind::Real: out = value.Real; return DBSTATUS_S_OK;
    case ValueKind::Date: out = value.Date; return DBSTATUS_S_OK;
    // A true BOOL becomes -1, as with VARIANT_TRUE.
    case ValueKind::Bool: out = value.Bool ? -1 : 0; return DBSTATUS_S_OK;
    case ValueKind::Exact:
      out = automation::ExactToDouble(value.Exact);
      // An exact value beyond the range of double comes back infinite and is reported as overflow.
      return std::isinf(out) ? DBSTATUS_E_DATAOVERFLOW : DBSTATUS_S_OK;
    case ValueKind::Text8:
    case ValueKind::Text16: {
      automation::ParsedNumber parsed;
      HRESULT hr =
          WithText16(value, [&](std::u16string_view text) { return automation::ParseNumberText(text, parsed); });
      // A parse failure cannot convert; ParsedToDouble's HRESULT is then mapped by StatusOf.
      if (FAILED(hr)) return DBSTATUS_E_CANTCONVERTVALUE;
      return StatusOf(automation::ParsedToDouble(parsed, out));
    }
    default:
      return DBSTATUS_E_CANTCONVERTVALUE;
  }
}

DBSTATUS ToExact(const Value& value, ExactNumber& out) {
  switch (value.Kind) {
    case ValueKind::Empty: out = {}; return DBSTATUS_S_OK;
    case ValueKind::Signed: out = automation::ExactFromInt64(value.Signed); return DBSTATUS_S_OK;
    case ValueKind::Unsigned: out = automation::ExactFromUInt64(value.Unsigned); return DBSTATUS_S_OK;
    case ValueKind::Bool: out = automation::ExactFromInt64(value.Bool ? -1 : 0); return DBSTATUS_S_OK;
    case ValueKind::Exact: out = value.Exact; return DBSTATUS_S_OK;
    case ValueKind::Real:
    case ValueKind::Date: {
      double real = value.Kind == ValueKind::Real ? value.Real : value.Date;
      if (std::isnan(real)) return DBSTATUS_E_CANTCONVERTVALUE;
      // The digit count passed is 7 for an R4 source and 15 for every other source.
      int digits = value.Type == DBTYPE_R4 ? 7 : 15;
      return StatusOf(automation::ExactFromDouble(real, digits, out));
    }
    case ValueKind::Text8:
    case ValueKind::Text16:
      return ParseExact(value, out);
    default:
      return DBSTATUS_E_CANTCONVERTVALUE;
  }
}

DBSTATUS ExactToNumeric(ExactNumber value, BYTE precision, BYTE scale, DB_NUMERIC& out) {
  // Precision and scale above 38 are rejected before any rescaling.
  if (precision > kMaxNumericPrecision || scale > kMaxNumericPrecision) return DBSTATUS_E_CANTCONVERTVALUE;
  // Precision 0 means no declared precision: the value keeps its own scale, clamped by
  // NaturalScale, and may have up to 38 digits.
  if (precision == 0) {
    DBSTATUS status = NaturalScale(value);
    if (status != DBSTATUS_S_OK) return status;
  } else {
    // With a declared precision, the scale must fit inside it and the value is rescaled to exactly
    // that scale.
    if (scale > precision) return DBSTATUS_E_CANTCONVERTVALUE;
    if (FAILED(automation::RescaleExact(value, scale))) return DBSTATUS_E_DATAOVERFLOW;
  }
  int digits = DigitCount(value.magnitude);
  int limit = precision ? precision : kMaxNumericPrecision;
  // Zero passes any limit. Example: 12.345 with precision 5 and scale 2 becomes a four-digit
  // magnitude at scale 2 and fits; with precision 3 it would overflow.
  if (value.magnitude != 0 && digits > limit) return DBSTATUS_E_DATAOVERFLOW;
  // Without a declared precision, the reported precision covers both digits and scale: 0.05
  // (magnitude 5, scale 2) gets precision 2.
  out.precision = static_cast<BYTE>(precision ? precision : std::max(digits, value.scale));
  out.scale = static_cast<BYTE>(value.scale);
  // DB_NUMERIC sign is 1 for positive and 0 for negative; zero is always positive.
  out.sign = value.negative && value.magnitude != 0 ? 0 : 1;
  uint128 magnitude = value.magnitude;
  // Fills every `val` byte little-endian, zeroing the bytes above the magnitude.
  for (BYTE& byte : out.val) byte = static_cast<BYTE>(magnitude), magnitude >>= 8;
  return DBSTATUS_S_OK;
}

Outcome WriteNumber(const Value& value, const Destination& destination) {
  // The length defaults to the destination's fixed size; only VARNUMERIC replaces it.
  Outcome result{DBSTATUS_S_OK, FixedSizeOf(destination.Type)};
  void* data = destination.Data;
  if (value.Kind == ValueKind::Bytes) {
    // Bytes become an integer as its own raw (little-endian) bytes, the reverse of
    // an integer into BYTES; only a value of the integer's exact size is one.
    if (value.ByteCount != result.Length) result.Status = DBSTATUS_E_CANTCONVERTVALUE;
    else std::memcpy(data, value.Bytes, value.ByteCount);
    return result;
  }
  switch (destination.Type) {
    case DBTYPE_I1: result.Status = WriteInteger<int8_t>(value, data); break;
    case DBTYPE_I2: result.Status = WriteInteger<int16_t>(value, data); break;
    case DBTYPE_I4: result.Status = WriteInteger<int32_t>(value, data); break;
    case DBTYPE_I8:
      // FILETIME to I8 carries the tick count itself.
      if (value.Kind == ValueKind::Stamp && value.Type == DBTYPE_FILETIME) {
        uint64_t ticks;
        result.Status = CalendarToFiletime(value.Stamp, ticks);
        if (result.Status == DBSTATUS_S_OK) Store(data, static_cast<int64_t>(ticks));
        break;
      }
      result.Status = WriteInteger<int64_t>(value, data);
      break;
    case DBTYPE_UI1: result.Status = WriteInteger<uint8_t>(value, data); break;
    case DBTYPE_UI2: result.Status = WriteInteger<uint16_t>(value, data); break;
    case DBTYPE_UI4: result.Status = WriteInteger<uint32_t>(value, data); break;
    case DBTYPE_UI8:
      // As for I8, a FILETIME source gives its tick count, which CalendarToFiletime keeps at or
      // below INT64_MAX.
      if (value.Kind == ValueKind::Stamp && value.Type == DBTYPE_FILETIME) {
        uint64_t ticks;
        result.Status = CalendarToFiletime(value.Stamp, ticks);
        if (result.Status == DBSTATUS_S_OK) Store(data, ticks);
        break;
      }
      result.Status = WriteInteger<uint64_t>(value, data);
      break;
    case DBTYPE_R4: {
      double real;
      result.Status = ToDouble(value, real);
      if (result.Status != DBSTATUS_S_OK) break;
      // From half a unit above FLT_MAX the nearest float is infinity.
      if (std::isfinite(real) && std::fabs(real) >= 0x1.ffffffp+127) {
        result.Status = DBSTATUS_E_DATAOVERFLOW;
        break;
      }
      // Infinities and NaN pass the bound check and are stored as they are; finite values below
      // the bound are narrowed by the cast.
      Store(data, static_cast<float>(real));
      break;
    }
    case DBTYPE_R8: {
      double real;
      result.Status = ToDouble(value, real);
      if (result.Status == DBSTATUS_S_OK) Store(data, real);
      break;
    }
    case DBTYPE_CY: result.Status = WriteCurrency(value, data); break;
    case DBTYPE_DECIMAL: result.Status = WriteDecimal(value, destination); break;
    // Uses the same ExactToNumeric path as VARNUMERIC, but stores the whole fixed-size DB_NUMERIC.
    case DBTYPE_NUMERIC: {
      ExactNumber exact;
      DB_NUMERIC numeric;
      result.Status = ToExact(value, exact);
      if (result.Status == DBSTATUS_S_OK)
        result.Status = ExactToNumeric(exact, destination.Precision, destination.Scale, numeric);
      if (result.Status == DBSTATUS_S_OK) Store(data, numeric);
      break;
    }
    case DBTYPE_VARNUMERIC:
      // The length becomes the three header bytes plus the trimmed `val` bytes.
      result.Status = WriteVarNumeric(value, destination, result.Length);
      break;
    case DBTYPE_BOOL: result.Status = WriteBool(value, data); break;
    default: result.Status = DBSTATUS_E_CANTCONVERTVALUE;
  }
  return result;
}

}  // namespace zib::convert
