// Regional settings through GetLocaleInfo and the C++ accessor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "windows.h"
#include "ziblocale.h"

TEST(KernelLocaleTest, SettingsAnsweredForTheDefaultLocales) {
  struct Case {
    LCTYPE type;
    const char* value;
  };
  const Case cases[] = {
      {LOCALE_SDECIMAL, "."},          {LOCALE_STHOUSAND, ","},
      {LOCALE_SSHORTDATE, "yyyy-MM-dd"}, {LOCALE_STIMEFORMAT, "HH:mm:ss"},
      {LOCALE_SDATE, "-"},             {LOCALE_STIME, ":"},
      {LOCALE_IDEFAULTANSICODEPAGE, "65001"},
      {LOCALE_SSHORTDATE | LOCALE_NOUSEROVERRIDE, "yyyy-MM-dd"},
  };
  for (LCID locale : {LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(locale) + "/" + std::to_string(c.type));
      const int size = static_cast<int>(std::strlen(c.value)) + 1;
      char narrow[32];
      EXPECT_EQ(GetLocaleInfoA(locale, c.type, nullptr, 0), size);
      EXPECT_EQ(GetLocaleInfoA(locale, c.type, narrow, sizeof narrow), size);
      EXPECT_STREQ(narrow, c.value);
      WCHAR wide[32];
      EXPECT_EQ(GetLocaleInfoW(locale, c.type, wide, 32), size);
      EXPECT_EQ(std::u16string(wide), std::u16string(c.value, c.value + size - 1));
    }
  }
}

TEST(KernelLocaleTest, RequestErrors) {
  char buffer[4];
  struct Case {
    const char* name;
    LCID locale;
    LCTYPE type;
    int size;
    DWORD error;
  };
  const Case cases[] = {
      {"buffer too small", LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, 4, ERROR_INSUFFICIENT_BUFFER},
      {"unknown item", LOCALE_USER_DEFAULT, 0x7777, 4, ERROR_INVALID_FLAGS},
      {"text item as a number", LOCALE_USER_DEFAULT, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, 4, ERROR_INVALID_FLAGS},
      {"other locale", 0x0416, LOCALE_SDECIMAL, 4, ERROR_INVALID_PARAMETER},
      {"negative size", LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, -1, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(c.locale, c.type, buffer, c.size), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(KernelLocaleTest, NumericItemAsNumber) {
  WCHAR wide[2];
  ASSERT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, wide, 2), 2);
  DWORD value = 0;
  std::memcpy(&value, wide, sizeof value);
  EXPECT_EQ(value, 65001u);
}

TEST(KernelLocaleTest, AccessorForTheConversionCode) {
  const zib::RegionalSettings& settings = zib::GetRegionalSettings();
  EXPECT_STREQ(settings.ShortDateFormat, "yyyy-mm-dd");
  EXPECT_STREQ(settings.LongTimeFormat, "hh:nn:ss");
  EXPECT_EQ(settings.DecimalSeparator, '.');
  EXPECT_EQ(settings.ThousandSeparator, ',');
  EXPECT_EQ(settings.DateSeparator, '-');
  EXPECT_EQ(settings.TimeSeparator, ':');
}
