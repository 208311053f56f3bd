// Text destinations. A string, byte or number value longer than the destination
// is cut at a character boundary, terminated and reported truncated with its
// full length, as consumers of the platform expect; a date or GUID that does
// not fit overflows instead. Ill-formed text is written with U+FFFD in place of
// each ill-formed part and is not reported truncated: nothing was cut, and a
// consumer that grows its buffer on truncation would retry for ever.
#include "convert/text.h"

#include "zibconvert.h"
#include "zibtypesizes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "automation/number_text.h"
#include "convert/bytes_guid.h"
#include "convert/datetime.h"
#include "convert/read_value.h"
#include "objbase.h"

namespace zib::convert {
namespace {

// Takes the written length of a transcoding; returns its full length.
size_t Transcoded(const utf::Result& result, size_t& written) {
  written = result.Written;
  return result.Length;
}

// Same-encoding copies, cut before a partial character.
size_t CopyUtf8(std::string_view text, char* out, size_t capacity, size_t& written) {
  size_t count = std::min(text.size(), capacity);
  if (count < text.size())
    while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80) --count;
  if (count) std::memcpy(out, text.data(), count);
  written = count;
  return text.size();
}

size_t CopyUtf16(std::u16string_view text, char16_t* out, size_t capacity, size_t& written) {
  size_t count = std::min(text.size(), capacity);
  if (count < text.size() && count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
  if (count) std::memcpy(out, text.data(), count * sizeof(char16_t));
  written = count;
  return text.size();
}

// The text a value is written as: UTF-8, UTF-16, or bytes as hexadecimal pairs.
struct TextSource {
  enum { Utf8, Utf16, Hex } Form;
  std::string_view Text8;
  std::u16string_view Text16;
  const BYTE* Bytes = nullptr;
  size_t ByteCount = 0;
  bool Exact = false;  // the text of a date or GUID: not to be cut
};

// Hexadecimal digits of the bytes, as many as fit: a cut may split a byte.
template <class Char>
size_t EmitHex(const TextSource& source, Char* out, size_t capacity, size_t& written) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  size_t digits = std::min(source.ByteCount * 2, capacity);
  for (size_t i = 0; i < digits; ++i) {
    BYTE byte = source.Bytes[i / 2];
    out[i] = static_cast<Char>(kDigits[i % 2 ? byte & 0xF : byte >> 4]);
  }
  written = digits;
  return source.ByteCount * 2;
}

size_t Emit8(const TextSource& source, char* out, size_t capacity, size_t& written) {
  switch (source.Form) {
    case TextSource::Utf8: return CopyUtf8(source.Text8, out, capacity, written);
    case TextSource::Utf16:
      return Transcoded(utf::Utf16To8(source.Text16.data(), source.Text16.size(), out, capacity, false), written);
    default: return EmitHex(source, out, capacity, written);
  }
}

size_t Emit16(const TextSource& source, char16_t* out, size_t capacity, size_t& written) {
  switch (source.Form) {
    case TextSource::Utf8:
      return Transcoded(utf::Utf8To16(source.Text8.data(), source.Text8.size(), out, capacity, false), written);
    case TextSource::Utf16: return CopyUtf16(source.Text16, out, capacity, written);
    default: return EmitHex(source, out, capacity, written);
  }
}

// Status of a bounded write: truncated, or an overflow for exact text or when
// the caller sets data (truncation is then an error).
DBSTATUS BoundedStatus(size_t full, size_t written, const TextSource& source, DBDATACONVERT flags) {
  if (full > written) {
    if (source.Exact || (flags & DBDATACONVERT_SETDATABEHAVIOR)) return DBSTATUS_E_DATAOVERFLOW;
    return DBSTATUS_S_TRUNCATED;
  }
  return DBSTATUS_S_OK;
}

template <class Char>
Outcome WriteBounded(const TextSource& source, const Destination& destination) {
  Outcome result;
  size_t written = 0, full;
  auto emit = [&](Char* out, size_t capacity) {
    if constexpr (sizeof(Char) == 1) return Emit8(source, out, capacity, written);
    else return Emit16(source, out, capacity, written);
  };
  Char nothing[1];
  if (destination.ByRef) {
    full = emit(nothing, 0);
    auto* out = static_cast<Char*>(CoTaskMemAlloc((full + 1) * sizeof(Char)));
    if (!out) return {DBSTATUS_E_CANTCREATE, 0};
    emit(out, full);
    out[written] = 0;
    Store(destination.Data, out);
    result.Length = full * sizeof(Char);
    return result;
  }
  size_t units = destination.MaxLength / sizeof(Char);
  size_t capacity = units > 0 ? units - 1 : 0;
  auto* out = static_cast<Char*>(destination.Data);
  if (source.Exact || (destination.Flags & DBDATACONVERT_SETDATABEHAVIOR)) {
    // Nothing is written unless the whole value fits.
    full = emit(nothing, 0);
    if (full > capacity || units == 0) return {DBSTATUS_E_DATAOVERFLOW, full * sizeof(Char)};
  }
  full = emit(out, capacity);
  if (units > 0) out[written] = 0;
  result.Length = full * sizeof(Char);
  result.Status = BoundedStatus(full, written, source, destination.Flags);
  // Without room for the terminator even empty text is not there whole.
  if (units == 0 && result.Status == DBSTATUS_S_OK) result.Status = DBSTATUS_S_TRUNCATED;
  return result;
}

// The text of the value, formatted into `buffer` when it is not text already.
DBSTATUS SourceOf(const Value& value, char* buffer, TextSource& source) {
  switch (value.Kind) {
    case ValueKind::Text8:
      source.Form = TextSource::Utf8;
      source.Text8 = value.Text8;
      return DBSTATUS_S_OK;
    case ValueKind::Text16:
      source.Form = TextSource::Utf16;
      source.Text16 = value.Text16;
      return DBSTATUS_S_OK;
    case ValueKind::Bytes:
      source.Form = TextSource::Hex;
      source.Bytes = value.Bytes;
      source.ByteCount = value.ByteCount;
      return DBSTATUS_S_OK;
    default: {
      size_t length;
      DBSTATUS status = FormatValue(value, buffer, length);
      source.Form = TextSource::Utf8;
      source.Text8 = std::string_view(buffer, length);
      source.Exact = value.Kind != ValueKind::Signed && value.Kind != ValueKind::Unsigned &&
                     value.Kind != ValueKind::Real && value.Kind != ValueKind::Exact;
      return status;
    }
  }
}

char* FormatReal(double value, int digits, char* out) {
  if (std::isnan(value)) return std::copy_n("1.#QNAN", 7, out);
  if (std::isinf(value)) return value < 0 ? std::copy_n("-1.#INF", 7, out) : std::copy_n("1.#INF", 6, out);
  char* end = std::to_chars(out, out + 40, value, std::chars_format::general, digits).ptr;
  for (char* c = out; c != end; ++c)
    if (*c == 'e') *c = 'E';
  return end;
}

// Digits of an exact number; `keepScale` shows every digit of the scale (the
// declared scale of DECIMAL and NUMERIC values), otherwise trailing fractional
// zeros are dropped (currency).
char* FormatExact(const ExactNumber& value, bool keepScale, char* out) {
  char digits[48];
  int count = 0;
  automation::uint128 magnitude = value.magnitude;
  // 128-bit division is slow; most values fit 64 bits.
  while (magnitude > UINT64_MAX) {
    digits[count++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  }
  uint64_t small = static_cast<uint64_t>(magnitude);
  do {
    digits[count++] = static_cast<char>('0' + small % 10);
    small /= 10;
  } while (small != 0);
  int scale = value.scale;
  if (!keepScale && value.magnitude == 0) {
    *out++ = '0';
    return out;
  }
  int skip = 0;  // trailing fractional zeros left out
  if (!keepScale)
    while (skip < scale && skip < count && digits[skip] == '0') ++skip;
  if (value.negative && value.magnitude != 0) *out++ = '-';
  if (scale <= 0) {
    for (int i = count - 1; i >= 0; --i) *out++ = digits[i];
    for (int i = 0; i < -scale; ++i) *out++ = '0';
    return out;
  }
  int integerDigits = count - scale;
  if (integerDigits <= 0) *out++ = '0';
  for (int i = count - 1; i >= scale; --i) *out++ = digits[i];
  if (skip == scale) return out;
  *out++ = '.';
  for (int i = 0; i < -integerDigits; ++i) *out++ = '0';
  for (int i = std::min(scale, count) - 1; i >= skip; --i) *out++ = digits[i];
  return out;
}

}  // namespace

int BoolWord(std::u16string_view text) {
  text = automation::TrimWhiteSpace(text);
  auto matches = [&](std::u16string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] + 32) : text[i];
      if (c != word[i]) return false;
    }
    return true;
  };
  if (matches(u"true")) return 1;
  if (matches(u"false")) return 0;
  return -1;
}

DBSTATUS FormatValue(const Value& value, char* buffer, size_t& length) {
  char* end = buffer;
  switch (value.Kind) {
    case ValueKind::Empty:
      break;
    case ValueKind::Signed:
      end = std::to_chars(buffer, buffer + 32, value.Signed).ptr;
      break;
    case ValueKind::Unsigned:
      end = std::to_chars(buffer, buffer + 32, value.Unsigned).ptr;
      break;
    case ValueKind::Real:
      end = FormatReal(value.Real, value.Type == DBTYPE_R4 ? 7 : 15, buffer);
      break;
    case ValueKind::Exact:
      end = FormatExact(value.Exact, value.Type != DBTYPE_CY, buffer);
      break;
    case ValueKind::Bool:
      end = value.Bool ? std::copy_n("True", 4, buffer) : std::copy_n("False", 5, buffer);
      break;
    case ValueKind::Date:
      return FormatOleDate(value.Date, buffer, length);
    case ValueKind::Stamp:
      return FormatStamp(value.Type, value.Stamp, buffer, length);
    case ValueKind::Guid:
      end = buffer + FormatGuid(value.Guid, buffer);
      break;
    case ValueKind::Error:
      // An SCODE reads as its signed number.
      end = std::to_chars(buffer, buffer + 32, static_cast<int32_t>(value.Error)).ptr;
      break;
    default:
      length = 0;
      return DBSTATUS_E_CANTCONVERTVALUE;
  }
  length = static_cast<size_t>(end - buffer);
  return DBSTATUS_S_OK;
}

DBSTATUS MakeBstr(const Value& value, BSTR& out) {
  char buffer[kValueTextRoom];
  TextSource source{};
  DBSTATUS status = SourceOf(value, buffer, source);
  if (status != DBSTATUS_S_OK) return status;
  size_t written;
  char16_t nothing[1];
  size_t length = Emit16(source, nothing, 0, written);
  out = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (!out) return DBSTATUS_E_CANTCREATE;
  Emit16(source, out, length, written);
  return DBSTATUS_S_OK;
}

Outcome WriteText(const Value& value, const Destination& destination) {
  if (destination.Type == DBTYPE_BSTR) {
    BSTR text = nullptr;
    DBSTATUS status = MakeBstr(value, text);
    if (!IsError(status)) Store(destination.Data, text);
    return {status, sizeof(BSTR)};
  }
  char buffer[kValueTextRoom];
  TextSource source{};
  DBSTATUS status = SourceOf(value, buffer, source);
  if (status != DBSTATUS_S_OK) return {status, 0};
  return destination.Type == DBTYPE_STR ? WriteBounded<char>(source, destination)
                                        : WriteBounded<char16_t>(source, destination);
}

}  // namespace zib::convert

namespace zib {

static_assert(FixedValueTextRoom >= convert::kValueTextRoom);

bool FormatFixedValueText(DBTYPE type, const void* value, char* buffer, size_t capacity, size_t& length) {
  const int32_t size = DBTypeFixedSize(type);
  if (size <= 0 || !value || capacity < convert::kValueTextRoom) return false;
  convert::Value source;
  if (convert::ReadSource(type, value, DBLENGTH(size), 0, source) != DBSTATUS_S_OK) return false;
  switch (source.Kind) {
    case convert::ValueKind::Signed:
    case convert::ValueKind::Unsigned:
    case convert::ValueKind::Real:
    case convert::ValueKind::Exact:
    case convert::ValueKind::Bool:
    case convert::ValueKind::Date:
    case convert::ValueKind::Stamp:
      return convert::FormatValue(source, buffer, length) == DBSTATUS_S_OK;
    default:
      return false;
  }
}

}  // namespace zib
