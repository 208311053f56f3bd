#include "exact_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "number_text.h"

namespace zib::automation {

namespace {

constexpr int kMaxPower = 38;

// 10^0 .. 10^38, built once at compile time.
constexpr auto kPowers = [] {
  struct Table {
    uint128 values[kMaxPower + 1];
  } table{};
  uint128 p = 1;
  for (int i = 0; i <= kMaxPower; ++i) {
    table.values[i] = p;
    p *= 10;
  }
  return table;
}();

// magnitude / 10^digits rounded half-to-even; digits >= 0.
uint128 DivideRounded(uint128 magnitude, int digits) {
  if (digits == 0) return magnitude;
  if (digits > kMaxPower + 1) return 0;  // magnitude < 2^128 < 10^39 / 2
  if (digits == kMaxPower + 1) {
    // 10^39 does not fit: compare with half of it, 5 * 10^38.
    const uint128 half = kPowers.values[kMaxPower] * 5;
    return magnitude > half ? 1 : 0;
  }
  const uint128 divisor = kPowers.values[digits];
  uint128 quotient = magnitude / divisor;
  const uint128 remainder = magnitude % divisor;
  const uint128 half = divisor / 2;
  if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
  return quotient;
}

// magnitude * 10^digits, false on overflow; digits >= 0.
bool MultiplyPower(uint128 magnitude, int digits, uint128& out) {
  if (magnitude == 0) {
    out = 0;
    return true;
  }
  if (digits > kMaxPower) return false;
  const uint128 factor = kPowers.values[digits];
  if (magnitude > std::numeric_limits<uint128>::max() / factor) return false;
  out = magnitude * factor;
  return true;
}

// Rounded integer magnitude of a number (scale taken to 0).
HRESULT IntegerMagnitude(const ExactNumber& value, uint128& out) {
  if (value.scale >= 0) {
    out = DivideRounded(value.magnitude, value.scale);
    return S_OK;
  }
  return MultiplyPower(value.magnitude, -value.scale, out) ? S_OK : DISP_E_OVERFLOW;
}

}  // namespace

uint128 PowerOfTen(int n) { return (n >= 0 && n <= kMaxPower) ? kPowers.values[n] : 0; }

ExactNumber ExactFromInt64(int64_t value) {
  ExactNumber n;
  n.negative = value < 0;
  // Two's complement negation through unsigned keeps INT64_MIN exact.
  n.magnitude = value < 0 ? uint128(0 - static_cast<uint64_t>(value)) : uint128(static_cast<uint64_t>(value));
  return n;
}

ExactNumber ExactFromUInt64(uint64_t value) {
  ExactNumber n;
  n.magnitude = value;
  return n;
}

ExactNumber ExactFromCurrency(CY value) {
  ExactNumber n = ExactFromInt64(value.int64);
  n.scale = 4;
  return n;
}

HRESULT ExactFromDecimal(const DECIMAL& value, ExactNumber& out) {
  if (value.scale > kDecimalMaxScale) return E_INVALIDARG;
  out.magnitude = (uint128(value.Hi32) << 64) | value.Lo64;
  out.scale = value.scale;
  out.negative = (value.sign & DECIMAL_NEG) != 0;
  return S_OK;
}

HRESULT ExactFromDouble(double value, int significantDigits, ExactNumber& out) {
  if (!std::isfinite(value)) return DISP_E_OVERFLOW;
  if (significantDigits < 1) significantDigits = 1;
  if (significantDigits > 17) significantDigits = 17;
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                    significantDigits - 1);
  ParsedNumber parsed;
  if (ParseNumberText(Utf16FromAscii(std::string_view(buffer, result.ptr - buffer)), parsed) != S_OK)
    return E_INVALIDARG;
  out = ParsedToExact(parsed);
  return S_OK;
}

HRESULT RescaleExact(ExactNumber& value, int newScale) {
  if (newScale == value.scale) return S_OK;
  if (newScale < value.scale) {
    value.magnitude = DivideRounded(value.magnitude, value.scale - newScale);
  } else {
    uint128 scaled;
    if (!MultiplyPower(value.magnitude, newScale - value.scale, scaled)) return DISP_E_OVERFLOW;
    value.magnitude = scaled;
  }
  value.scale = newScale;
  return S_OK;
}

HRESULT ExactToInt64(const ExactNumber& value, int64_t& out) {
  uint128 magnitude;
  if (HRESULT hr = IntegerMagnitude(value, magnitude); FAILED(hr)) return hr;
  if (value.negative) {
    if (magnitude > uint128(1) << 63) return DISP_E_OVERFLOW;
    out = static_cast<int64_t>(0 - static_cast<uint64_t>(magnitude));
  } else {
    if (magnitude > uint128(std::numeric_limits<int64_t>::max())) return DISP_E_OVERFLOW;
    out = static_cast<int64_t>(magnitude);
  }
  return S_OK;
}

HRESULT ExactToUInt64(const ExactNumber& value, uint64_t& out) {
  uint128 magnitude;
  if (HRESULT hr = IntegerMagnitude(value, magnitude); FAILED(hr)) return hr;
  if (magnitude > std::numeric_limits<uint64_t>::max()) return DISP_E_OVERFLOW;
  if (value.negative && magnitude != 0) return DISP_E_OVERFLOW;
  out = static_cast<uint64_t>(magnitude);
  return S_OK;
}

HRESULT ExactToCurrency(const ExactNumber& value, CY& out) {
  ExactNumber scaled = value;
  if (HRESULT hr = RescaleExact(scaled, 4); FAILED(hr)) return hr;
  scaled.scale = 0;
  int64_t units;
  if (HRESULT hr = ExactToInt64(scaled, units); FAILED(hr)) return hr;
  out.int64 = units;
  return S_OK;
}

HRESULT ExactToDecimal(const ExactNumber& value, DECIMAL& out) {
  ExactNumber n = value;
  if (n.scale < 0) {
    if (HRESULT hr = RescaleExact(n, 0); FAILED(hr)) return hr;
  }
  if (n.scale > kDecimalMaxScale) {
    n.magnitude = DivideRounded(n.magnitude, n.scale - kDecimalMaxScale);
    n.scale = kDecimalMaxScale;
  }
  // Drop the fewest fractional digits that bring the magnitude into 96 bits,
  // each candidate rounded from the original so rounding happens once.
  uint128 magnitude = n.magnitude;
  int scale = n.scale;
  for (int drop = 0; magnitude > kDecimalMaxMagnitude; ++drop) {
    if (drop > n.scale) return DISP_E_OVERFLOW;
    magnitude = DivideRounded(n.magnitude, drop);
    scale = n.scale - drop;
  }
  // The reserved word too: a DECIMAL written into a consumer's buffer carries
  // no bytes of ours left unset.
  out = DECIMAL{};
  out.Hi32 = static_cast<ULONG>(magnitude >> 64);
  out.Lo64 = static_cast<ULONGLONG>(magnitude);
  out.scale = static_cast<BYTE>(scale);
  out.sign = (n.negative && magnitude != 0) ? DECIMAL_NEG : 0;
  return S_OK;
}

double ExactToDouble(const ExactNumber& value) {
  double result;
  if (value.scale == 0 && value.magnitude < (uint128(1) << 53)) {
    result = static_cast<double>(static_cast<uint64_t>(value.magnitude));
  } else {
    // Decimal text read back by from_chars rounds correctly in one step.
    char buffer[64];
    const uint128 m = value.magnitude;
    char digits[48];
    int count = 0;
    uint128 rest = m;
    do {
      digits[count++] = static_cast<char>('0' + static_cast<int>(rest % 10));
      rest /= 10;
    } while (rest != 0);
    char* p = buffer;
    while (count > 0) *p++ = digits[--count];
    p += std::snprintf(p, buffer + sizeof buffer - p, "e%d", -value.scale);
    const auto parsed = std::from_chars(buffer, p, result);
    if (parsed.ec == std::errc::result_out_of_range) {
      result = (value.scale < 0) ? HUGE_VAL : 0.0;
    }
  }
  return value.negative ? -result : result;
}

int CompareExact(const ExactNumber& a, const ExactNumber& b) {
  const bool aNegative = a.negative && a.magnitude != 0;
  const bool bNegative = b.negative && b.magnitude != 0;
  if (aNegative != bNegative) return aNegative ? -1 : 1;
  // Same sign: compare magnitudes at a common scale; when scaling up
  // overflows, the scaled number is the larger one.
  int magnitudeOrder;
  uint128 left = a.magnitude, right = b.magnitude;
  bool leftOverflow = false, rightOverflow = false;
  if (a.scale < b.scale) {
    leftOverflow = !MultiplyPower(a.magnitude, b.scale - a.scale, left);
  } else if (b.scale < a.scale) {
    rightOverflow = !MultiplyPower(b.magnitude, a.scale - b.scale, right);
  }
  if (leftOverflow) {
    magnitudeOrder = 1;
  } else if (rightOverflow) {
    magnitudeOrder = -1;
  } else {
    magnitudeOrder = left < right ? -1 : (left > right ? 1 : 0);
  }
  return aNegative ? -magnitudeOrder : magnitudeOrder;
}

std::string ExactToString(const ExactNumber& value) {
  if (value.magnitude == 0) return "0";
  std::string digits;
  uint128 rest = value.magnitude;
  while (rest != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    rest /= 10;
  }
  std::string text;
  if (value.negative) text = "-";
  if (value.scale <= 0) {
    text += digits;
    text.append(static_cast<size_t>(-value.scale), '0');
    return text;
  }
  const size_t scale = static_cast<size_t>(value.scale);
  std::string integerPart, fraction;
  if (digits.size() > scale) {
    integerPart = digits.substr(0, digits.size() - scale);
    fraction = digits.substr(digits.size() - scale);
  } else {
    integerPart = "0";
    fraction = std::string(scale - digits.size(), '0') + digits;
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  text += integerPart;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

}  // namespace zib::automation
