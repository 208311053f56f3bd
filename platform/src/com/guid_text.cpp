#include "com/guid_text.h"

#include <algorithm>

#include "objbase.h"

namespace zib::com {

namespace {

// Where each byte of the GUID sits in the text, in the order of its fields
// (Data1..Data3 most significant byte first, then Data4).
constexpr size_t kBytePositions[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
constexpr size_t kHyphenPositions[4] = {9, 14, 19, 24};

void GuidBytes(REFGUID guid, uint8_t bytes[16]) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(guid.Data1 >> (24 - 8 * i));
  bytes[4] = static_cast<uint8_t>(guid.Data2 >> 8);
  bytes[5] = static_cast<uint8_t>(guid.Data2);
  bytes[6] = static_cast<uint8_t>(guid.Data3 >> 8);
  bytes[7] = static_cast<uint8_t>(guid.Data3);
  std::copy(guid.Data4, guid.Data4 + 8, bytes + 8);
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

std::u16string GuidToText(REFGUID guid) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text(kGuidTextLength, u'-');
  text.front() = u'{';
  text.back() = u'}';
  uint8_t bytes[16];
  GuidBytes(guid, bytes);
  for (size_t i = 0; i < 16; ++i) {
    text[kBytePositions[i]] = kDigits[bytes[i] >> 4];
    text[kBytePositions[i] + 1] = kDigits[bytes[i] & 0xF];
  }
  return text;
}

bool TextToGuid(std::u16string_view text, GUID& guid) {
  if (text.size() != kGuidTextLength || text.front() != u'{' || text.back() != u'}') return false;
  for (size_t pos : kHyphenPositions)
    if (text[pos] != u'-') return false;
  uint8_t bytes[16];
  for (size_t i = 0; i < 16; ++i) {
    int high = HexValue(text[kBytePositions[i]]);
    int low = HexValue(text[kBytePositions[i] + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  guid.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
               static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  guid.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::copy(bytes + 8, bytes + 16, guid.Data4);
  return true;
}

}  // namespace zib::com

using namespace zib::com;

STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (lpsz == nullptr || cchMax < static_cast<int>(kGuidTextLength + 1)) return 0;
  std::u16string text = GuidToText(rguid);
  std::copy(text.begin(), text.end(), lpsz);
  lpsz[kGuidTextLength] = u'\0';
  return static_cast<int>(kGuidTextLength + 1);
}

STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  if (lplpsz == nullptr) return E_INVALIDARG;
  *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidTextLength + 1) * sizeof(OLECHAR)));
  if (*lplpsz == nullptr) return E_OUTOFMEMORY;
  StringFromGUID2(rclsid, *lplpsz, kGuidTextLength + 1);
  return S_OK;
}

STDAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) { return StringFromCLSID(rclsid, lplpsz); }

STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (pclsid == nullptr) return E_INVALIDARG;
  *pclsid = GUID_NULL;
  if (lpsz == nullptr) return S_OK;
  // Text that is not in braces is taken as a programmatic identifier.
  if (lpsz[0] != u'{') return CLSIDFromProgID(lpsz, pclsid);
  GUID guid{};
  if (!TextToGuid(lpsz, guid)) return CO_E_CLASSSTRING;
  *pclsid = guid;
  return S_OK;
}

STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
  if (lpiid == nullptr) return E_INVALIDARG;
  *lpiid = GUID_NULL;
  if (lpsz == nullptr) return S_OK;
  GUID guid{};
  if (!TextToGuid(lpsz, guid)) return E_INVALIDARG;
  *lpiid = guid;
  return S_OK;
}
