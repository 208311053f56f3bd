// The error line, parameter look-up and the progress line.
#include <gtest/gtest.h>

#include <filesystem>

#include "Connection.h"
#include "ErrorLine.h"
#include "Parameters.h"
#include "ProgressLine.h"

using namespace zibsql;
using namespace std::chrono_literals;

TEST(ErrorLineTest, ProviderMessageOnOneLineWithTheHresult) {
  // Lines of the message are joined with '; ', with \n, \r\n and a lone \r all treated as breaks
  // and surrounding spaces trimmed. 'zibsql: ' and the place come first, and the HRESULT follows
  // in eight hex digits.
  EXPECT_EQ(FormatErrorLine("script.sql:7",
                            "Dynamic SQL Error\nSQL error code = -104\r\nToken unknown - line 1, column 8\n  frm",
                            static_cast<HRESULT>(0x80040E14)),
            "zibsql: script.sql:7: Dynamic SQL Error; SQL error code = -104; Token unknown - line 1, column 8; frm "
            "(HRESULT 0x80040E14)");
  // An empty place adds no 'place: ' part, and a trailing line break adds no empty segment.
  EXPECT_EQ(FormatErrorLine("", "Esta operação não está implementada*\rTOleDbSession.GetCommmandClass\n",
                            static_cast<HRESULT>(0x80004005)),
            "zibsql: Esta operação não está implementada*; TOleDbSession.GetCommmandClass (HRESULT 0x80004005)");
  // Without an HRESULT the part in parentheses is left off.
  EXPECT_EQ(FormatErrorLine("", "cannot read x.sql: No such file or directory", std::nullopt),
            "zibsql: cannot read x.sql: No such file or directory");
}

TEST(ParametersTest, FoundByNameWithoutCaseOrByPosition) {
  // Of the two parameters that match ID without regard to case, 'later' is the one returned. A
  // name that matches nothing falls back to the parameter named by its position number, here '2'.
  std::vector<Parameter> given = {{"id", "1"}, {"2", "second"}, {"ID", "later"}};
  ASSERT_NE(FindParameter(given, "ID", 1), nullptr);
  EXPECT_EQ(FindParameter(given, "ID", 1)->Value, "later");
  ASSERT_NE(FindParameter(given, "Parameter1", 2), nullptr);
  EXPECT_EQ(FindParameter(given, "Parameter1", 2)->Value, "second");
  EXPECT_EQ(FindParameter(given, "other", 3), nullptr);
}

TEST(ProgressLineTest, ShownAfterTheDelayAtMostEachIntervalAndErased) {
  // A clock starting at the zero time_point drives the line: nothing shows before the 1s delay,
  // and after that at most one update every 250ms. 1,234,567 rows in 2s is 617,283.5 rows/s, shown
  // as 617,284. Each update starts with \r and ends with ESC[K to clear the rest of the line.
  ProgressLine::Clock::time_point start{};
  ProgressLine line(start, 1s, 250ms);
  EXPECT_FALSE(line.Update(10, start + 500ms));
  EXPECT_EQ(line.Finish(), "");  // nothing shown, nothing to erase
  auto first = line.Update(2000, start + 1s);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "\r2,000 rows read, 2,000 rows/s\x1b[K");
  // Only 100ms have passed since the update at 1s, so nothing is shown.
  EXPECT_FALSE(line.Update(2100, start + 1100ms));
  auto second = line.Update(1234567, start + 2s);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, "\r1,234,567 rows read, 617,284 rows/s\x1b[K");
  EXPECT_EQ(line.Finish(), "\r\x1b[K");
  // A single row gets the singular word, and a second argument of 0 drops the rate part.
  EXPECT_EQ(ProgressText(1, 0), "1 row read");
}

TEST(DatabaseLocationTest, RelativeFilesBecomeAbsoluteServersAndAliasesStay) {
  std::string here = std::filesystem::current_path().string();
  // Server prefixes, URLs and absolute paths stay as given. A relative path becomes absolute
  // against the current folder, with '..' resolved. A colon after a slash belongs to the file
  // name, and a bare word naming no file here stays as an alias.
  const std::pair<std::string, std::string> cases[] = {
      {"/data/db.fdb", "/data/db.fdb"},
      {"localhost:/data/db.fdb", "localhost:/data/db.fdb"},
      {"db-host/3051:/data/db.fdb", "db-host/3051:/data/db.fdb"},
      {"inet://db-host/data/db.fdb", "inet://db-host/data/db.fdb"},
      {"some/dir/../db.fdb", here + "/some/db.fdb"},
      {"./db.fdb", here + "/db.fdb"},
      {"dir/sub/x:y.fdb", here + "/dir/sub/x:y.fdb"},
      {"employee", "employee"},  // no such file here: an alias for the server's list
  };
  for (const auto& [given, expected] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(zibsql::DatabaseLocation(given), expected);
  }
}
