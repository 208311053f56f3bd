// DATE, DBDATE, DBTIME, DBTIMESTAMP and FILETIME destinations: ISO text both
// ways, impossible dates, and moves between the date types.
#include <cmath>
#include <ctime>

#include "conversion_fixture.h"

static bool operator==(const DBTIMESTAMP& a, const DBTIMESTAMP& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Converted result = Convert(c.From, DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP));
    EXPECT_CONVERTED(result, c.Status);
    if (c.Status == DBSTATUS_S_OK) {
      EXPECT_EQ(c.Expected, Result<DBTIMESTAMP>());
      EXPECT_EQ(sizeof(DBTIMESTAMP), result.length);
    }
  }
}

TEST_F(DateTimeConversionTest, BetweenDateTypes) {
  Source stamp = From(DBTYPE_DBTIMESTAMP, DBTIMESTAMP{2024, 2, 29, 13, 45, 1, 500000000});

  EXPECT_CONVERTED(Convert(stamp, DBTYPE_DBDATE, sizeof(DBDATE)), DBSTATUS_S_OK);
  DBDATE date = Result<DBDATE>();
  EXPECT_EQ(2024, date.year);
  EXPECT_EQ(29, date.day);

  EXPECT_CONVERTED(Convert(stamp, DBTYPE_DBTIME, sizeof(DBTIME)), DBSTATUS_S_OK);
  EXPECT_EQ(13, Result<DBTIME>().hour);
  EXPECT_EQ(1, Result<DBTIME>().second);

  EXPECT_CONVERTED(Convert(stamp, DBTYPE_DATE, sizeof(DATE)), DBSTATUS_S_OK);
  EXPECT_NEAR(45351.0 + (13 * 3600 + 45 * 60 + 1.5) / 86400.0, Result<DATE>(), 1e-9);

  EXPECT_CONVERTED(Convert(stamp, DBTYPE_FILETIME, sizeof(FILETIME)), DBSTATUS_S_OK);
  Source filetime = From(DBTYPE_FILETIME, Result<FILETIME>());
  EXPECT_CONVERTED(Convert(filetime, DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP)), DBSTATUS_S_OK);
  EXPECT_EQ((DBTIMESTAMP{2024, 2, 29, 13, 45, 1, 500000000}), Result<DBTIMESTAMP>());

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
  EXPECT_CONVERTED(Convert(last, DBTYPE_STR, 40), DBSTATUS_E_DATAOVERFLOW);
  Source beyond = From(DBTYPE_FILETIME, FILETIME{0, 0x80000000});
  EXPECT_CONVERTED(Convert(beyond, DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP)), DBSTATUS_E_DATAOVERFLOW);

  // A time alone takes today's date in a timestamp, 1899-12-30 in a DATE.
  Source time = From(DBTYPE_DBTIME, DBTIME{12, 0, 0});
  EXPECT_CONVERTED(Convert(time, DBTYPE_DATE, sizeof(DATE)), DBSTATUS_S_OK);
  EXPECT_DOUBLE_EQ(0.5, Result<DATE>());
  EXPECT_CONVERTED(Convert(time, DBTYPE_DBTIMESTAMP, sizeof(DBTIMESTAMP)), DBSTATUS_S_OK);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(local.tm_year + 1900, Result<DBTIMESTAMP>().year);
  EXPECT_EQ(12, Result<DBTIMESTAMP>().hour);
  EXPECT_CONVERTED(Convert(Str("12:30:15"), DBTYPE_DBTIME, sizeof(DBTIME)), DBSTATUS_S_OK);
  EXPECT_EQ(30, Result<DBTIME>().minute);
  EXPECT_CONVERTED(Convert(Str("12:30:15"), DBTYPE_DBDATE, sizeof(DBDATE)), DBSTATUS_E_CANTCONVERTVALUE);
}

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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_CONVERTED(Convert(c.From, DBTYPE_DATE, sizeof(DATE)), c.Status);
    if (c.Status == DBSTATUS_S_OK) {
      EXPECT_DOUBLE_EQ(c.Expected, Result<DATE>());
    }
  }
}

}  // namespace
