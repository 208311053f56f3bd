// Named parameter markers in SQL text, and how names are normalised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IBErrors.h"
#include "IBIdentifiers.h"
#include "IBParamScanner.h"

namespace {

TEST(ParamScannerTest, MarkersBecomePositionalAndNamesKeepTheirOrder) {
  struct Case {
    const char* Sql;
    const char* Processed;
    std::vector<std::string> Names;
  } cases[] = {
      {"select * from t where a = :a and b = :a", "select * from t where a = ? and b = ?", {"a", "a"}},
      {"values (:x1,?$y_2)", "values (?,?)", {"x1", "$y_2"}},
      // Markers inside strings, quoted identifiers and comments stay text.
      {"select ':x', 'it''s :y', \"?z\" from t /* :c */ where a=:b",
       "select ':x', 'it''s :y', \"?z\" from t /* :c */ where a=?",
       {"b"}},
      // A quoted name may hold anything; the character after it is taken as
      // it is.
      {"where a = :\"My Param\")", "where a = ?)", {"My Param"}},
      {"where a = :\"x\" ", "where a = ? ", {"x"}},
      {"select 1 from t", "select 1 from t", {}},
      {"select /*/ :x */ :y", "select /*/ :x */ ?", {"y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    TIBScannedSQL scanned = ScanParameters(std::string(c.Sql) + "\r\n");
    EXPECT_EQ(scanned.ProcessedSQL, std::string(c.Processed) + "\r\n");
    EXPECT_EQ(scanned.Names, c.Names);
  }
}

// Every scan error is a client error with ceSQLParseError and a message that joins a fixed heading
// to the detail; a ? followed by a blank is a marker with no name.
TEST(ParamScannerTest, MalformedTextRaisesParseErrors) {
  struct Case {
    const char* Sql;
    const char* Detail;
  } cases[] = {
      {"where a = ? ", "Parameter name expected"},      {"where a = :", "Parameter name expected"},
      {"where a = :\"open", "Parameter name expected"}, {"select 1 /* no end", "EOF in comment detected"},
      {"select 'no end", "EOF in string detected"},     {"select \"no end", "EOF in string detected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    try {
      ScanParameters(std::string(c.Sql) + "\r\n");
      ADD_FAILURE() << "no error";
    } catch (const EIBClientError& e) {
      EXPECT_EQ(e.SQLCode, ceSQLParseError);
      EXPECT_EQ(e.Message, std::string("SQL Parse Error:\r\n\r\n") + c.Detail);
    }
  }
}

// Dialect 1 upper-cases the whole name, quotes included; dialect 3 upper-cases an unquoted name
// but strips the quotes of a quoted one, keeps its case and turns a doubled quote into one.
// Surrounding blanks are trimmed in both, and an empty name stays empty.
TEST(FormatIdentifierTest, ByDialect) {
  struct Case {
    int Dialect;
    const char* Name;
    const char* Expected;
  } cases[] = {
      {1, " abc ", "ABC"},   {3, "MixEd", "MIXED"}, {3, "\"MixEd\"", "MixEd"},   {3, "\"a\"\"b\"", "a\"b"},
      {1, "\"x\"", "\"X\""}, {3, "  \"q\"  ", "q"}, {3, "My Param", "MY PARAM"}, {3, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FormatIdentifier(c.Dialect, c.Name), c.Expected);
  }
}

}  // namespace
