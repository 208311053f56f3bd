#include <gtest/gtest.h>

#include <cstring>

#include "oleauto.h"

namespace {

ULONG StoredPrefix(BSTR b) {
  ULONG length;
  std::memcpy(&length, reinterpret_cast<const char*>(b) - 4, 4);
  return length;
}

TEST(BstrTest, LengthsPrefixAndTerminator) {
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: allocate without a source
    UINT byteLength;
    UINT expectedLength;
  };
  const Case cases[] = {
      {"empty", "", 0, 0},
      {"even", "abcd", 4, 2},
      {"odd", "abc", 3, 1},
      {"embedded zeros", "a\0b\0\0c", 6, 3},
      {"odd with zeros", "\0\0\0", 3, 1},
      {"no source", nullptr, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BSTR b = SysAllocStringByteLen(c.bytes, c.byteLength);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringByteLen(b), c.byteLength);
    EXPECT_EQ(SysStringLen(b), c.expectedLength);
    EXPECT_EQ(StoredPrefix(b), c.byteLength);
    const auto* bytes = reinterpret_cast<const unsigned char*>(b);
    if (c.bytes != nullptr) {
      EXPECT_EQ(std::memcmp(bytes, c.bytes, c.byteLength), 0);
    } else {
      for (UINT i = 0; i < c.byteLength; ++i) EXPECT_EQ(bytes[i], 0) << i;
    }
    // Two zero bytes follow the text, whatever its length.
    EXPECT_EQ(bytes[c.byteLength], 0);
    EXPECT_EQ(bytes[c.byteLength + 1], 0);
    SysFreeString(b);
  }
}

TEST(BstrTest, AllocFromWideText) {
  BSTR b = SysAllocString(u"Olá");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 6u);
  EXPECT_EQ(std::u16string_view(b), u"Olá");
  SysFreeString(b);

  const char16_t withZero[] = u"ab\0cd";
  b = SysAllocStringLen(withZero, 5);
  EXPECT_EQ(SysStringLen(b), 5u);
  EXPECT_EQ(std::u16string_view(b, 5), std::u16string_view(withZero, 5));
  EXPECT_EQ(b[5], 0);
  SysFreeString(b);

  b = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 4u);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(b[i], 0);
  SysFreeString(b);
}

TEST(BstrTest, NullArguments) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
  EXPECT_FALSE(SysReAllocStringLen(nullptr, u"x", 1));
  // A length whose byte count does not fit the 32-bit prefix fails cleanly.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}

TEST(BstrTest, Reallocation) {
  BSTR b = SysAllocString(u"short");
  ASSERT_TRUE(SysReAllocString(&b, u"a longer text"));
  EXPECT_EQ(std::u16string_view(b, SysStringLen(b)), u"a longer text");

  // The source may lie inside the string being replaced.
  ASSERT_TRUE(SysReAllocStringLen(&b, b + 2, 6));
  EXPECT_EQ(std::u16string_view(b, SysStringLen(b)), u"longer");

  // Without a source the old text is kept as far as it reaches.
  ASSERT_TRUE(SysReAllocStringLen(&b, nullptr, 8));
  EXPECT_EQ(SysStringLen(b), 8u);
  EXPECT_EQ(std::u16string_view(b, 6), u"longer");
  EXPECT_EQ(b[8], 0);

  ASSERT_TRUE(SysReAllocString(&b, nullptr));
  EXPECT_EQ(b, nullptr);
  SysFreeString(b);
}

}  // namespace
