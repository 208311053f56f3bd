// DATE, DBDATE, DBTIME, DBTIMESTAMP and FILETIME destinations: ISO text both
// ways, impossible dates, and moves between the date types.
#include <cmath>
#include <ctime>

#include "conversion_fixture.h"

// Compares the structures byte for byte, so every field, including fraction, must match.
static bool operator==(const DBTIMESTAMP& a, const DBTIMESTAMP& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Lets gtest and PrintToString show a timestamp in failure messages.
static std::ostream& operator<<(std::ostream& out, const DBTIMESTAMP& t) {
  return out << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':' << t.second
             << '.' << t.fraction;
}

namespace {

class DateTimeConversionTest : public ConversionTest {};

TEST_F(DateTimeConversionTest, TimestampDestination) {
  constexpr uint64_t kTicks2000 = 125911584000000000ull;  // 2000-01-01 00:00 in FILETIME ticks
  struct Case {
    const char* Name;
    Source From;
    DBTIMESTAMP Expected;
    // This is the expected DBSTATUS; EXPECT_CONVERTED derives the expected HRESULT from it.
    DBSTATUS Status;
  } cases[] = {
      {"ISO text with nine fraction digits", Str("2024-02-29 13:45:01.123456789"),
       {2024, 2, 29, 13, 45, 1, 123456789}, DBSTATUS_S_OK},
      {"ISO text with T and blanks", WStr(u" 2024-02-29T13:45 "), {2024, 2, 29, 13, 45, 0, 0}, DBSTATUS_S_OK},
      {"date alone", Str("1999-12-31"), {1999, 12, 31, 0, 0, 0, 0}, DBSTATUS_S_OK},
      {"regional form when not ISO", Str("2024/02/29 1:30 PM"), {2024, 2, 29, 13, 30, 0, 0}, DBSTATUS_S_OK},
      {"month 13", Str("2024-13-01"), {}, DBSTATUS_E_CANTCONVERTVALUE},
      {"30 February", Str("2024-02-30 00:00:00"), {}, DBSTATUS_E_CANTCONVERTVALUE},
      {"29 February of a common year", Str("2023-02-29"), {}, DBSTATUS_E_CANTCONVERTVALUE},
      {"hour 24", Str("2024-02-28 24:00:00"), {}, DBSTATUS_E_CANTCONVERTVALUE},
      {"minute 60", Str("2024-02-28 10:60:00"), {}, DBSTATUS_E_CANTCONVERTVALUE},
      {"trailing garbage", Str("2024-02-28 10:00:00 x"), {}, DBSTATUS_E_CANTCONVERTVALUE},
      {"OLE date", From(DBTYPE_DATE, DATE(45351.75)), {2024, 2, 29, 18, 0, 0, 0}, DBSTATUS_S_OK},
      {"OLE date before 1899-12-30", From(DBTYPE_DATE, DATE(-1.25)), {1899, 12, 29, 6, 0, 0, 0}, DBSTATUS_S_OK},
      {"OLE date out of range", From(DBTYPE_DATE, DATE(1e10)), {}, DBSTATUS_E_DATAOVERFLOW},
      {"OLE date NaN", From(DBTYPE_DATE, DATE(std::nan(""))), {}, DBSTATUS_E_CANTCONVERTVALUE},
      {"DBDATE", From(DBTYPE_DBDATE, DBDATE{1, 1, 1}), {1, 1, 1, 0, 0, 0, 0}, DBSTATUS_S_OK},
      {"invalid DBDATE", From(DBTYPE_DBDATE, DBDATE{2024, 2, 30}), {}, DBSTATUS_E_CANTCONVERTVALUE},
      {"invalid DBTIMESTAMP", From(DBTYPE_DBTIMESTAMP, DBTIMESTAMP{2024, 4, 31, 0, 0, 0, 0}), {},
       DBSTATUS_E_CANTCONVERTVALUE},
      {"fraction of a second too large", From(DBTYPE_DBTIMESTAMP, DBTIMESTAMP{2024, 4, 1, 0, 0, 0, 1000000000}), {},
       DBSTATUS_E_CANTCONVERTVALUE},
      {"FILETIME", From(DBTYPE_FILETIME, FILETIME{DWORD(kTicks2000 + 15), DWORD((kTicks2000 + 15) >> 32)}),
       {2000, 1, 1, 0, 0, 0, 1500}, DBSTATUS_S_OK},
  };
  // Worked values: DATE 45351.75 is day 45351 (2024-02-29) plus 0.75 of 24 hours, which is 18:00.
  // DATE -1.25 gives 1899-12-29 06:00, because the fraction counts forward from midnight of day -1
  // rather than back. kTicks2000 plus 15 ticks of 100 ns gives fraction 1500 ns.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Room is exactly one DBTIMESTAMP, so any longer write trips the guard check.
    Converted result = Convert(c.From, DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP));
    EXPECT_CONVERTED(result, c.Status);
    // Only successful cases compare the value and the length.
    if (c.Status == DBSTATUS_S_OK) {
      EXPECT_EQ(c.Expected, Result<DBTIMESTAMP>());
      EXPECT_EQ(sizeof(DBTIMESTAMP), result.length);
    }
  }
}

TEST_F(DateTimeConversionTest, BetweenDateTypes) {
  // One timestamp carrying a half second (fraction 500000000 ns) feeds every conversion below,
  // showing what each narrower type keeps.
  Source stamp = From(DBTYPE_DBTIMESTAMP, DBTIMESTAMP{2024, 2, 29, 13, 45, 1, 500000000});

  EXPECT_CONVERTED(Convert(stamp, DBTYPE_DBDATE, sizeof(DBDATE)), DBSTATUS_S_OK);
  DBDATE date = Result<DBDATE>();
  EXPECT_EQ(2024, date.year);
  EXPECT_EQ(29, date.day);

  EXPECT_CONVERTED(Convert(stamp, DBTYPE_DBTIME, sizeof(DBTIME)), DBSTATUS_S_OK);
  EXPECT_EQ(13, Result<DBTIME>().hour);
  EXPECT_EQ(1, Result<DBTIME>().second);

  EXPECT_CONVERTED(Convert(stamp, DBTYPE_DATE, sizeof(DATE)), DBSTATUS_S_OK);
  // 13:45:01.5 is 49501.5 seconds, and dividing by 86400 gives about 0.5729 of a day on top of day
  // 45351.
  EXPECT_NEAR(45351.0 + (13 * 3600 + 45 * 60 + 1.5) / 86400.0, Result<DATE>(), 1e-9);

  EXPECT_CONVERTED(Convert(stamp, DBTYPE_FILETIME, sizeof(FILETIME)), DBSTATUS_S_OK);
  // The FILETIME the library wrote becomes the next source. Its trip back to DBTIMESTAMP shows
  // that the half second survives in 100 ns ticks.
  Source filetime = From(DBTYPE_FILETIME, Result<FILETIME>());
  EXPECT_CONVERTED(Convert(filetime, DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP)), DBSTATUS_S_OK);
  EXPECT_EQ((DBTIMESTAMP{2024, 2, 29, 13, 45, 1, 500000000}), Result<DBTIMESTAMP>());

  // FILETIME to I8 yields the tick count. Converting that count back must reproduce the original
  // bytes, while a negative count gives a sign mismatch rather than an overflow.
  EXPECT_CONVERTED(Convert(filetime, DBTYPE_I8, 8), DBSTATUS_S_OK);
  Source ticks = From(DBTYPE_I8, Result<int64_t>());
  EXPECT_CONVERTED(Convert(ticks, DBTYPE_FILETIME, sizeof(FILETIME)), DBSTATUS_S_OK);
  EXPECT_EQ(0, std::memcmp(filetime.bytes.data(), buffer.data(), sizeof(FILETIME)));
  EXPECT_CONVERTED(Convert(From(DBTYPE_I8, int64_t(-1)), DBTYPE_FILETIME, sizeof(FILETIME)),
                   DBSTATUS_E_SIGNMISMATCH);
  // The last FILETIME (30828-09-14) lies beyond year 9999: no timestamp or text holds it.
  Source last = From(DBTYPE_FILETIME, FILETIME{0xFFFFFFFF, 0x7FFFFFFF});
  EXPECT_CONVERTED(Convert(last, DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP)), DBSTATUS_E_DATAOVERFLOW);
  EXPECT_CONVERTED(Convert(last, DBTYPE_DBDATE, sizeof(DBDATE)), DBSTATUS_E_DATAOVERFLOW);
  // 40 bytes is ample room for the text, so the overflow comes from the value, not from the
  // buffer.
  EXPECT_CONVERTED(Convert(last, DBTYPE_STR, 40), DBSTATUS_E_DATAOVERFLOW);
  // The high bit is set, past the last FILETIME above, and this still reports an overflow.
  Source beyond = From(DBTYPE_FILETIME, FILETIME{0, 0x80000000});
  EXPECT_CONVERTED(Convert(beyond, DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP)), DBSTATUS_E_DATAOVERFLOW);

  // A time alone takes today's date in a timestamp, 1899-12-30 in a DATE.
  Source time = From(DBTYPE_DBTIME, DBTIME{12, 0, 0});
  EXPECT_CONVERTED(Convert(time, DBTYPE_DATE, sizeof(DATE)), DBSTATUS_S_OK);
  // 0.5 is noon on day 0 of the DATE scale.
  EXPECT_DOUBLE_EQ(0.5, Result<DATE>());
  EXPECT_CONVERTED(Convert(time, DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP)), DBSTATUS_S_OK);
  // The expected year comes from the local clock, matching the date the library supplies for a
  // time alone.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(local.tm_year + 1900, Result<DBTIMESTAMP>().year);
  EXPECT_EQ(12, Result<DBTIMESTAMP>().hour);
  EXPECT_CONVERTED(Convert(Str("12:30:15"), DBTYPE_DBTIME, sizeof(DBTIME)), DBSTATUS_S_OK);
  EXPECT_EQ(30, Result<DBTIME>().minute);
  // Text holding only a time converts to DBTIME but is refused for DBDATE. A DBTIME source, by
  // contrast, gets today's date in BetweenDateAndTime.
  EXPECT_CONVERTED(Convert(Str("12:30:15"), DBTYPE_DBDATE, sizeof(DBDATE)), DBSTATUS_E_CANTCONVERTVALUE);
}

TEST_F(DateTimeConversionTest, EmptyAndSameTypeValues) {
  // An empty value is the zero of each structure; a FILETIME copies to itself whatever it holds.
  const Source empty{DBTYPE_EMPTY, {}, 0};
  // Every bit is set, beyond any date, yet a same-type copy must keep all eight 0xFF bytes.
  const FILETIME lastTick{0xFFFFFFFF, 0xFFFFFFFF};
  struct Case {
    const char* Name;
    Source From;
    DBTYPE To;
    std::vector<BYTE> Expected;
  } cases[] = {
      {"empty to DBTIMESTAMP", empty, DBTYPE_DBTIMESTAMP, std::vector<BYTE>(sizeof(DBTIMESTAMP))},
      {"empty to FILETIME", empty, DBTYPE_FILETIME, std::vector<BYTE>(sizeof(FILETIME))},
      {"empty to GUID", empty, DBTYPE_GUID, std::vector<BYTE>(sizeof(GUID))},
      {"FILETIME beyond the last date", From(DBTYPE_FILETIME, lastTick), DBTYPE_FILETIME,
       std::vector<BYTE>(sizeof(FILETIME), 0xFF)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Room equals the expected size, so the reported length and the guard check both hold the
    // write to that size.
    Converted result = Convert(c.From, c.To, c.Expected.size());
    EXPECT_CONVERTED(result, DBSTATUS_S_OK);
    EXPECT_EQ(c.Expected.size(), result.length);
    EXPECT_EQ(c.Expected, std::vector<BYTE>(buffer.begin(), buffer.begin() + c.Expected.size()));
  }
}

TEST_F(DateTimeConversionTest, BetweenDateAndTime) {
  EXPECT_CONVERTED(Convert(From(DBTYPE_DBDATE, DBDATE{2024, 2, 29}), DBTYPE_DBTIME, sizeof(DBTIME)), DBSTATUS_S_OK);
  DBTIME midnight = Result<DBTIME>();
  // A zero sum means all three fields are zero, since DBTIME fields are unsigned.
  EXPECT_EQ(0, midnight.hour + midnight.minute + midnight.second);
  // A time alone takes today's date, as it does in a timestamp.
  EXPECT_CONVERTED(Convert(From(DBTYPE_DBTIME, DBTIME{12, 30, 0}), DBTYPE_DBDATE, sizeof(DBDATE)), DBSTATUS_S_OK);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(local.tm_year + 1900, Result<DBDATE>().year);
  EXPECT_EQ(local.tm_mon + 1, Result<DBDATE>().month);
  // Hour 24 makes the DBTIME invalid, so it is refused even though only a date is wanted.
  EXPECT_CONVERTED(Convert(From(DBTYPE_DBTIME, DBTIME{24, 0, 0}), DBTYPE_DBDATE, sizeof(DBDATE)),
                   DBSTATUS_E_CANTCONVERTVALUE);
}

TEST_F(DateTimeConversionTest, YearsZeroTo9999SurviveText) {
  // Both ends of the year range go to text and back unchanged, in either text type.
  const DBTIMESTAMP stamps[] = {
      {0, 1, 1, 0, 0, 0, 1},
      {0, 2, 29, 12, 0, 0, 0},  // year 0 is a leap year
      {9999, 12, 31, 23, 59, 59, 999999999},
  };
  // Each stamp goes to text sized by GetConversionSize and back again. Its date alone then makes
  // the same trip with 40 bytes of room.
  for (const DBTIMESTAMP& stamp : stamps) {
    for (DBTYPE text : {DBTYPE_STR, DBTYPE_WSTR}) {
      SCOPED_TRACE(testing::PrintToString(stamp) + (text == DBTYPE_STR ? " as STR" : " as WSTR"));
      DBLENGTH size = 0, stampLength = sizeof stamp;
      // Passes no source value, so the size comes from the types and length alone and must cover
      // the widest text of the pair.
      ASSERT_EQ(S_OK, converter->GetConversionSize(DBTYPE_DBTIMESTAMP, text, &stampLength, &size, nullptr));
      Converted written = Convert(From(DBTYPE_DBTIMESTAMP, stamp), text, size);
      EXPECT_CONVERTED(written, DBSTATUS_S_OK);
      // The text fed back is the first size bytes of the buffer, with the length DataConvert
      // reported.
      Source back{text, std::vector<BYTE>(buffer.begin(), buffer.begin() + size), written.length};
      EXPECT_CONVERTED(Convert(back, DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP)), DBSTATUS_S_OK);
      EXPECT_EQ(stamp, Result<DBTIMESTAMP>());

      DBDATE date{stamp.year, stamp.month, stamp.day};
      written = Convert(From(DBTYPE_DBDATE, date), text, 40);
      EXPECT_CONVERTED(written, DBSTATUS_S_OK);
      back = Source{text, std::vector<BYTE>(buffer.begin(), buffer.begin() + 40), written.length};
      EXPECT_CONVERTED(Convert(back, DBTYPE_DBDATE, sizeof(DBDATE)), DBSTATUS_S_OK);
      // Compared raw because no operator== for DBDATE is defined here.
      EXPECT_EQ(0, std::memcmp(&date, buffer.data(), sizeof date));
    }
  }
  // Year 0 is written as four digits, zero-padded.
  Convert(From(DBTYPE_DBDATE, DBDATE{0, 1, 1}), DBTYPE_STR, 20);
  EXPECT_EQ("0000-01-01", ResultText());

  // Outside the range a value is refused on the way in and overflows on the way out.
  struct Case {
    const char* Name;
    Source From;
    DBTYPE To;
    // CANTCONVERTVALUE marks a source the library rejects as a date. DATAOVERFLOW marks a valid
    // date that the destination type cannot hold.
    DBSTATUS Status;
  } cases[] = {
      {"DBDATE of year 10000", From(DBTYPE_DBDATE, DBDATE{10000, 1, 1}), DBTYPE_STR, DBSTATUS_E_CANTCONVERTVALUE},
      {"DBTIMESTAMP of year 32767", From(DBTYPE_DBTIMESTAMP, DBTIMESTAMP{32767, 12, 31, 0, 0, 0, 0}), DBTYPE_FILETIME,
       DBSTATUS_E_CANTCONVERTVALUE},
      {"DBDATE of a negative year", From(DBTYPE_DBDATE, DBDATE{-1, 1, 1}), DBTYPE_DBTIMESTAMP,
       DBSTATUS_E_CANTCONVERTVALUE},
      {"five-digit year text", Str("10000-01-01"), DBTYPE_DBDATE, DBSTATUS_E_CANTCONVERTVALUE},
      {"year 0 before the first DATE", From(DBTYPE_DBDATE, DBDATE{0, 1, 1}), DBTYPE_DATE, DBSTATUS_E_DATAOVERFLOW},
      {"year 0 before the first FILETIME", From(DBTYPE_DBDATE, DBDATE{0, 1, 1}), DBTYPE_FILETIME,
       DBSTATUS_E_DATAOVERFLOW},
      {"FILETIME of year 10000", From(DBTYPE_FILETIME, FILETIME{0xD1C04000, 0x24C85A5E}), DBTYPE_DBDATE,
       DBSTATUS_E_DATAOVERFLOW},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // 40 bytes suits every destination in the table, and only the status is checked.
    EXPECT_CONVERTED(Convert(c.From, c.To, 40), c.Status);
  }
}

// Numbers count days on the DATE scale and text is read as a date or a time, within the bounds
// traced below.
TEST_F(DateTimeConversionTest, OleDateDestination) {
  struct Case {
    const char* Name;
    Source From;
    DATE Expected;
    DBSTATUS Status;
  } cases[] = {
      {"regional text", Str("2024-02-29 12:00:00"), 45351.5, DBSTATUS_S_OK},
      {"time alone", WStr(u"06:00"), 0.25, DBSTATUS_S_OK},
      {"not a date", Str("tomorrow"), 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"integer days", From(DBTYPE_I4, int32_t(2)), 2.0, DBSTATUS_S_OK},
      {"real beyond year 9999", From(DBTYPE_R8, 3e6), 0, DBSTATUS_E_DATAOVERFLOW},
      {"DBDATE before year 100", From(DBTYPE_DBDATE, DBDATE{99, 12, 31}), 0, DBSTATUS_E_DATAOVERFLOW},
      {"last instant of 9999 rounding past it",
       From(DBTYPE_DBTIMESTAMP, DBTIMESTAMP{9999, 12, 31, 23, 59, 59, 999999999}), 0, DBSTATUS_E_DATAOVERFLOW},
      {"last second of 9999", From(DBTYPE_DBTIMESTAMP, DBTIMESTAMP{9999, 12, 31, 23, 59, 59, 0}),
       2958465.0 + 86399.0 / 86400.0, DBSTATUS_S_OK},
      {"NUMERIC days", From(DBTYPE_NUMERIC, Numeric(3, 1, false, 15)), 1.5, DBSTATUS_S_OK},
  };
  // Worked values: I4 2 gives 2.0 days, and NUMERIC 15 at scale 1 gives 1.5. "06:00" alone is 0.25
  // of day 0. R8 3e6 lies past 2958465, the day that the last-second case puts at 9999-12-31.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_CONVERTED(Convert(c.From, DBTYPE_DATE, sizeof(DATE)), c.Status);
    if (c.Status == DBSTATUS_S_OK) {
      // EXPECT_DOUBLE_EQ allows only four ULPs, so the last-second case must land on the double
      // nearest 2958465 + 86399/86400.
      EXPECT_DOUBLE_EQ(c.Expected, Result<DATE>());
    }
  }
}

}  // namespace
