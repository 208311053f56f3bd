// The conversion library as a consumer gets it, and helpers to call it with
// guard bytes around the destination.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msdadc.h"
#include "objbase.h"

// Holds what one DataConvert call reported: its HRESULT and the status and length it wrote back.
struct Converted {
  HRESULT hr;
  DBSTATUS status;
  DBLENGTH length;
};

// A source value: its type, bytes and length.
struct Source {
  DBTYPE type;
  std::vector<BYTE> bytes;
  // This is the byte count passed to DataConvert as the source length. For text it is shorter than
  // bytes, which also holds a terminator.
  DBLENGTH length;
};

// Copies the raw bytes of a value; length is sizeof(T), e.g. 4 for an int32_t.
template <class T>
Source From(DBTYPE type, const T& value) {
  Source source{type, std::vector<BYTE>(sizeof(T)), sizeof(T)};
  std::memcpy(source.bytes.data(), &value, sizeof(T));
  return source;
}

// Length counts the characters but not the terminator pushed after them: Str("abc") holds 4 bytes
// and has length 3.
inline Source Str(const std::string& text) {
  Source source{DBTYPE_STR, std::vector<BYTE>(text.begin(), text.end()), text.size()};
  source.bytes.push_back(0);
  return source;
}

// The buffer holds the UTF-16 units plus a terminator, and length is in bytes without it:
// WStr(u"ab") holds 6 bytes and has length 4.
inline Source WStr(const std::u16string& text) {
  Source source{DBTYPE_WSTR, std::vector<BYTE>((text.size() + 1) * 2), text.size() * 2};
  std::memcpy(source.bytes.data(), text.c_str(), (text.size() + 1) * 2);
  return source;
}

inline Source Bytes(std::vector<BYTE> bytes) {
  DBLENGTH length = bytes.size();
  return Source{DBTYPE_BYTES, std::move(bytes), length};
}

// The sign byte is 1 for positive and 0 for negative. The magnitude fills the first 8 bytes of
// val, least significant first, and the rest stays zero. Numeric(3, 1, false, 15) stands for 1.5.
inline DB_NUMERIC Numeric(BYTE precision, BYTE scale, bool negative, unsigned long long magnitude) {
  DB_NUMERIC numeric{precision, scale, static_cast<BYTE>(negative ? 0 : 1), {}};
  for (int i = 0; i < 8; ++i) numeric.val[i] = static_cast<BYTE>(magnitude >> (8 * i));
  return numeric;
}

// Sets only the low 64 bits of the mantissa; the high part stays zero from value-initialisation.
inline DECIMAL Decimal(BYTE scale, bool negative, unsigned long long low) {
  DECIMAL decimal{};
  decimal.scale = scale;
  decimal.sign = negative ? DECIMAL_NEG : 0;
  decimal.Lo64 = low;
  return decimal;
}

// Filler written after the destination. Any other byte found there after a call means the library
// wrote past room.
constexpr BYTE kGuard = 0xCD;
constexpr size_t kGuardBytes = 16;

class ConversionTest : public ::testing::Test {
 protected:
  // The tests of a suite run on the thread that set it up.
  static void SetUpTestSuite() {
    // One runtime initialisation and one converter serve every test of the suite, and
    // TearDownTestSuite undoes both.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_OLEDB_CONVERSIONLIBRARY, nullptr, CLSCTX_INPROC_SERVER, IID_IDataConvert,
                                     reinterpret_cast<void**>(&converter)));
  }
  static void TearDownTestSuite() {
    // The null check covers a SetUpTestSuite that stopped before the object was created.
    if (converter) converter->Release();
    converter = nullptr;
    CoUninitialize();
  }

  // Converts into `room` bytes followed by guard bytes; fails the test when a
  // guard byte changed. The destination bytes are left in `buffer`.
  Converted Convert(const Source& source, DBTYPE destinationType, DBLENGTH room, BYTE precision = 0, BYTE scale = 0,
                    DBDATACONVERT flags = 0, DBSTATUS sourceStatus = DBSTATUS_S_OK) {
    // Refills the whole buffer on each call, so bytes left by an earlier conversion never pass for
    // new output.
    buffer.assign(room + kGuardBytes, kGuard);
    // These are sentinels: a field the library does not write keeps E_FAIL or 0xFFFF.
    Converted result{E_FAIL, 0xFFFF, 0xFFFF};
    result.hr = converter->DataConvert(source.type, destinationType, source.length, &result.length,
                                       const_cast<BYTE*>(source.bytes.data()), buffer.data(), room, sourceStatus,
                                       &result.status, precision, scale, flags);
    // Only the guard tail is checked; the bytes inside room are the result.
    for (size_t i = room; i < buffer.size(); ++i)
      if (buffer[i] != kGuard) ADD_FAILURE() << "write past the destination at offset " << i;
    return result;
  }

  template <class T>
  T Result() const {
    // memcpy reads the first sizeof(T) bytes of the buffer without depending on their alignment.
    T value;
    std::memcpy(&value, buffer.data(), sizeof(T));
    return value;
  }
  // Reads up to the first zero byte, so it depends on the conversion having written a terminator.
  std::string ResultText() const { return reinterpret_cast<const char*>(buffer.data()); }
  std::u16string ResultWide() const { return reinterpret_cast<const char16_t*>(buffer.data()); }

  // static inline makes this one pointer, shared by every fixture instance and set once per suite.
  static inline IDataConvert* converter = nullptr;
  std::vector<BYTE> buffer;
};

// DBSTATUS and HRESULT of a failed value and of a converted one.
#define EXPECT_CONVERTED(result, expectedStatus)                                                     \
  do {                                                                                               \
    const Converted converted_ = (result);                                                           \
    EXPECT_EQ(static_cast<DBSTATUS>(expectedStatus), converted_.status);                             \
    bool isError = (expectedStatus) != DBSTATUS_S_OK && (expectedStatus) != DBSTATUS_S_TRUNCATED && \
                   (expectedStatus) != DBSTATUS_S_ISNULL;                                            \
    EXPECT_EQ(isError ? DB_E_ERRORSOCCURRED : S_OK, converted_.hr);                                  \
  } while (0)
