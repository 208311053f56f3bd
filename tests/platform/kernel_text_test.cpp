// The UTF-8 code page: MultiByteToWideChar, WideCharToMultiByte and the text helpers.
#include <gtest/gtest.h>

#include <string>

#include "windows.h"
#include "zibtext.h"

namespace {

std::u16string ToWide(UINT codePage, const std::string& text, DWORD flags = 0) {
  const int size = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string result(static_cast<size_t>(size), u'\0');
  EXPECT_EQ(MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), result.data(), size),
            size);
  return result;
}

std::string ToNarrow(UINT codePage, const std::u16string& text, DWORD flags = 0) {
  const int size =
      WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  EXPECT_EQ(WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), result.data(), size,
                                nullptr, nullptr),
            size);
  return result;
}

}  // namespace

TEST(KernelTextTest, RoundTripsThroughEveryUtf8CodePage) {
  struct Case {
    const char* name;
    std::string narrow;
    std::u16string wide;
  };
  const Case cases[] = {
      {"ascii", "SELECT * FROM T", u"SELECT * FROM T"},
      {"portuguese", "Esta operação não está implementada", u"Esta operação não está implementada"},
      {"three-byte", "€ ✓", u"€ ✓"},
      {"non-BMP", "G clef \U0001D11E, smile \U0001F600", u"G clef \U0001D11E, smile \U0001F600"},
      {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"largest scalar", "\U0010FFFF", u"\U0010FFFF"},
  };
  for (UINT codePage : {CP_UTF8, CP_ACP, CP_THREAD_ACP}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in code page " + std::to_string(codePage));
      EXPECT_EQ(ToWide(codePage, c.narrow), c.wide);
      EXPECT_EQ(ToNarrow(codePage, c.wide), c.narrow);
      EXPECT_EQ(zib::Utf8ToUtf16(c.narrow), c.wide);
      EXPECT_EQ(zib::Utf16ToUtf8(c.wide), c.narrow);
    }
  }
  EXPECT_EQ(GetACP(), 65001u);
}

TEST(KernelTextTest, TerminatedInputCountsItsTerminator) {
  WCHAR wide[8];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ação", -1, nullptr, 0), 5);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ação", -1, wide, 8), 5);
  EXPECT_EQ(std::u16string(wide), u"ação");
  char narrow[8];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"ação", -1, nullptr, 0, nullptr, nullptr), 7);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"ação", -1, narrow, 8, nullptr, nullptr), 7);
  EXPECT_STREQ(narrow, "ação");
}

TEST(KernelTextTest, ShortOutputFailsWithInsufficientBuffer) {
  WCHAR wide[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // A surrogate pair needs two units.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\U0001F600", 4, wide, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  char narrow[3];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"€", 1, narrow, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(KernelTextTest, IllFormedUtf8IsReplacedOrRefused) {
  struct Case {
    const char* name;
    std::string input;
    std::u16string replaced;
  };
  const Case cases[] = {
      {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
      {"byte never used", "a\xFFz", u"a\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated at the end", "a\xE2\x82", u"a\uFFFD"},
      {"truncated before ascii", "\xF0\x9F\x98z", u"\uFFFDz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWide(CP_UTF8, c.input), c.replaced);
    EXPECT_EQ(zib::Utf8ToUtf16(c.input), c.replaced);
    EXPECT_FALSE(zib::Utf8ToUtf16Exact(c.input).has_value());
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.input.data(), static_cast<int>(c.input.size()),
                                  nullptr, 0),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
}

TEST(KernelTextTest, UnpairedSurrogatesAreReplacedOrRefused) {
  struct Case {
    const char* name;
    std::u16string input;
    std::string replaced;
  };
  const Case cases[] = {
      {"lone high", std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
      {"lone low", u"a" + std::u16string(1, char16_t(0xDC00)), "a\xEF\xBF\xBD"},
      {"high then ascii", std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx"},
      {"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToNarrow(CP_UTF8, c.input), c.replaced);
    EXPECT_EQ(zib::Utf16ToUtf8(c.input), c.replaced);
    EXPECT_FALSE(zib::Utf16ToUtf8Exact(c.input).has_value());
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, c.input.data(), static_cast<int>(c.input.size()),
                                  nullptr, 0, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
}

TEST(KernelTextTest, BadArgumentsAreRefused) {
  static WCHAR wide[4];
  static char narrow[4];
  static BOOL usedDefault;
  struct Case {
    const char* name;
    int (*call)();
    DWORD error;
  };
  const Case cases[] = {
      {"unknown code page", [] { return MultiByteToWideChar(1252, 0, "a", 1, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"composition flag", [] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 4); },
       ERROR_INVALID_FLAGS},
      {"empty input", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"negative length", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", -2, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"null input", [] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"null output with a size", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 4); },
       ERROR_INVALID_PARAMETER},
      {"default char for UTF-8", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 4, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"used-default flag for UTF-8",
       [] { return WideCharToMultiByte(CP_ACP, 0, u"a", 1, narrow, 4, nullptr, &usedDefault); },
       ERROR_INVALID_PARAMETER},
      {"best-fit flag",
       [] { return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", 1, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
      {"negative output size", [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, -1, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(KernelTextTest, LengthsOfTerminatedStrings) {
  EXPECT_EQ(zib::WideLength(nullptr), 0u);
  EXPECT_EQ(zib::WideLength(u"\U0001F600ab"), 4u);
  EXPECT_EQ(lstrlenW(u"ação"), 4);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenA("ação"), 6);
  EXPECT_EQ(zib::Utf16ToUtf8(static_cast<const WCHAR*>(nullptr)), "");
}
