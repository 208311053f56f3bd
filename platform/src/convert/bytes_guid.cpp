// BYTES and GUID destinations. Text becomes bytes as hexadecimal digit pairs;
// GUID text is the registry form, braces optional.
#include "convert/bytes_guid.h"

#include <array>
#include <string_view>

#include "automation/number_text.h"
#include "convert/type_table.h"
#include "objbase.h"

namespace zib::convert {
namespace {

// Value of each ASCII character as a hexadecimal digit; -1 for the others.
constexpr std::array<signed char, 128> kHexValues = [] {
  std::array<signed char, 128> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<signed char>(i);
  for (int i = 0; i < 6; ++i) values['a' + i] = values['A' + i] = static_cast<signed char>(10 + i);
  return values;
}();

int HexDigit(char32_t c) { return c < kHexValues.size() ? kHexValues[c] : -1; }

// Decodes hexadecimal pairs, writing at most `capacity` bytes; false on an odd
// count or a character that is not a hexadecimal digit.
template <class Char>
bool DecodeHex(std::basic_string_view<Char> text, BYTE* out, size_t capacity, size_t& length) {
  if (text.size() % 2) return false;
  length = text.size() / 2;
  for (size_t i = 0; i < length; ++i) {
    int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    if (i < capacity) out[i] = static_cast<BYTE>(high << 4 | low);
  }
  return true;
}

template <class Char>
bool ParseGuidText(std::basic_string_view<Char> text, GUID& out) {
  // Trim blanks, then optional braces around the 36-character form.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return false;
  BYTE bytes[16];
  size_t count = 0;
  for (size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[count++] = static_cast<BYTE>(high << 4 | low);
    i += 2;
  }
  out.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  out.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  out.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(out.Data4, bytes + 8, 8);
  return true;
}

// The raw little-endian bytes of an integer value of `type`.
size_t RawInteger(const Value& value, BYTE* out) {
  size_t size = FixedSizeOf(value.Type);
  uint64_t bits = value.Kind == ValueKind::Signed ? static_cast<uint64_t>(value.Signed) : value.Unsigned;
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<BYTE>(bits >> (8 * i));
  return size;
}

}  // namespace

size_t FormatGuid(const GUID& guid, char* buffer) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  BYTE bytes[16] = {BYTE(guid.Data1 >> 24), BYTE(guid.Data1 >> 16), BYTE(guid.Data1 >> 8), BYTE(guid.Data1),
                    BYTE(guid.Data2 >> 8),  BYTE(guid.Data2),       BYTE(guid.Data3 >> 8), BYTE(guid.Data3)};
  std::memcpy(bytes + 8, guid.Data4, 8);
  char* out = buffer;
  *out++ = '{';
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
    *out++ = kDigits[bytes[i] >> 4];
    *out++ = kDigits[bytes[i] & 0xF];
  }
  *out++ = '}';
  return static_cast<size_t>(out - buffer);
}

Outcome WriteBytes(const Value& value, const Destination& destination) {
  // The bytes to write: the source's own, or those decoded from text.
  BYTE fixed[16];
  const BYTE* bytes = fixed;
  size_t length = 0;
  bool fromText = false;
  switch (value.Kind) {
    case ValueKind::Empty:
      break;
    case ValueKind::Bytes:
      bytes = value.Bytes;
      length = value.ByteCount;
      break;
    case ValueKind::Guid:
      std::memcpy(fixed, &value.Guid, sizeof(GUID));
      length = sizeof(GUID);
      break;
    case ValueKind::Signed:
    case ValueKind::Unsigned:
      length = RawInteger(value, fixed);
      break;
    case ValueKind::Array:
      // A VARIANT's bytes: a one-dimensional VT_UI1 array, as BYTES become in a VARIANT.
      if (value.Type != DBTYPE_UI1 || !value.Array || value.Array->cDims != 1) return {DBSTATUS_E_CANTCONVERTVALUE, 0};
      bytes = static_cast<const BYTE*>(value.Array->pvData);
      length = value.Array->rgsabound[0].cElements;
      break;
    case ValueKind::Text8:
    case ValueKind::Text16: {
      fromText = true;
      bool valid = value.Kind == ValueKind::Text8 ? DecodeHex(value.Text8, nullptr, 0, length)
                                                  : DecodeHex(value.Text16, nullptr, 0, length);
      if (!valid) return {DBSTATUS_E_CANTCONVERTVALUE, 0};
      break;
    }
    default:
      return {DBSTATUS_E_CANTCONVERTVALUE, 0};
  }
  BYTE* out;
  size_t capacity;
  if (destination.ByRef) {
    out = static_cast<BYTE*>(CoTaskMemAlloc(length ? length : 1));
    if (!out) return {DBSTATUS_E_CANTCREATE, 0};
    Store(destination.Data, out);
    capacity = length;
  } else {
    out = static_cast<BYTE*>(destination.Data);
    capacity = destination.MaxLength;
    if (length > capacity && (destination.Flags & DBDATACONVERT_SETDATABEHAVIOR))
      return {DBSTATUS_E_DATAOVERFLOW, length};
  }
  size_t count = std::min(length, capacity);
  if (fromText) {
    size_t decoded;
    if (value.Kind == ValueKind::Text8) DecodeHex(value.Text8, out, count, decoded);
    else DecodeHex(value.Text16, out, count, decoded);
  } else if (count) {
    std::memcpy(out, bytes, count);
  }
  return {length > capacity ? DBSTATUS_S_TRUNCATED : DBSTATUS_S_OK, length};
}

Outcome WriteGuid(const Value& value, const Destination& destination) {
  GUID guid;
  switch (value.Kind) {
    case ValueKind::Empty:
      guid = GUID_NULL;
      break;
    case ValueKind::Guid:
      guid = value.Guid;
      break;
    case ValueKind::Bytes:
      if (value.ByteCount != sizeof(GUID)) return {DBSTATUS_E_CANTCONVERTVALUE, sizeof(GUID)};
      std::memcpy(&guid, value.Bytes, sizeof(GUID));
      break;
    case ValueKind::Text8:
      if (!ParseGuidText(value.Text8, guid)) return {DBSTATUS_E_CANTCONVERTVALUE, sizeof(GUID)};
      break;
    case ValueKind::Text16:
      if (!ParseGuidText(value.Text16, guid)) return {DBSTATUS_E_CANTCONVERTVALUE, sizeof(GUID)};
      break;
    default:
      return {DBSTATUS_E_CANTCONVERTVALUE, sizeof(GUID)};
  }
  Store(destination.Data, guid);
  return {DBSTATUS_S_OK, sizeof(GUID)};
}

}  // namespace zib::convert
