/*
 * Tests the result writers made by MakeResultWriter for the table, CSV and JSON formats, all fed
 * the same columns and rows through Begin, Row and End. A row holds optional strings: std::nullopt
 * is NULL and an empty string is empty text, and every format must tell them apart. Table output
 * right-aligns Number columns, pads by display width and writes control characters escaped. CSV
 * quotes as RFC 4180 asks, with CRLF line ends, and JSON writes numbers unquoted from their text.
 * One test shows that a ResultScope still closes its result when left by an exception.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "JsonWriter.h"
#include "ResultWriter.h"
#include "TableWriter.h"

using namespace zibsql;

namespace {

// Values that each format must keep apart or escape: commas, quotes, line
// breaks, non-ASCII letters, empty text, NULL, numbers, booleans, bytes.
const std::vector<ResultColumn> Columns = {
    {"ID", ValueKind::Number},  {"NAME", ValueKind::Text},   {"PRICE", ValueKind::Number},
    {"OK", ValueKind::Boolean}, {"DATA", ValueKind::Binary}, {"WHEN", ValueKind::Text},
};
// Row 3 holds empty DATA text, which is not NULL, and WHEN text whose byte count differs from its
// display width.
const std::vector<ResultRow> Rows = {
    {"1", "plain", "12.50", "true", "00ff", "2024-01-15 10:30:00"},
    {"-22", "comma, \"quote\"", "12345678901234567.8901", "false", std::nullopt, std::nullopt},
    {"3", "two\r\nlines", std::nullopt, std::nullopt, "", "São Paulo 東京"},
    {"4", "", "0", "true", "41", "tab\there"},
};

// Passing end as false skips End, so the writer is left unclosed.
std::string Write(OutputFormat format, const std::vector<ResultRow>& rows = Rows, bool end = true) {
  std::ostringstream out;
  auto writer = MakeResultWriter(format, out);
  writer->Begin(Columns);
  for (const ResultRow& row : rows) writer->Row(row);
  if (end) writer->End();
  return out.str();
}

}  // namespace

TEST(OutputWritersTest, TableAlignsColumnsAndShowsNullAndLineBreaks) {
  // Each column is as wide as its widest cell or header. NAME is 14 wide for 'comma, "quote"',
  // PRICE is 22 wide for the long decimal, and OK and DATA are 6 wide for '<null>'. The last
  // column gets no padding, and the footer counts the rows.
  EXPECT_EQ(Write(OutputFormat::Table),
            " ID  | NAME           | PRICE                  | OK     | DATA   | WHEN\n"
            "-----+----------------+------------------------+--------+--------+---------------------\n"
            "   1 | plain          |                  12.50 | true   | 00ff   | 2024-01-15 10:30:00\n"
            " -22 | comma, \"quote\" | 12345678901234567.8901 | false  | <null> | <null>\n"
            "   3 | two\\r\\nlines   | <null>                 | <null> |        | São Paulo 東京\n"
            "   4 |                |                      0 | true   | 41     | tab\\there\n"
            "(4 rows)\n");
}

TEST(OutputWritersTest, TableOfNoRows) {
  // With no rows each column is only as wide as its header, and the footer still reads (0 rows).
  EXPECT_EQ(Write(OutputFormat::Table, {}),
            " ID | NAME | PRICE | OK | DATA | WHEN\n"
            "----+------+-------+----+------+------\n"
            "(0 rows)\n");
}

TEST(OutputWritersTest, DisplayWidthCountsWideAndCombiningLetters) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("São"), 3u);
  EXPECT_EQ(DisplayWidth("東京"), 4u);
  // Width counts terminal columns: two for each CJK letter and none for a combining mark, so three
  // bytes here count as 1.
  EXPECT_EQ(DisplayWidth("e\xCC\x81"), 1u);  // e and a combining acute accent
}

TEST(OutputWritersTest, CsvFollowsRfc4180) {
  // Fields with a comma, quote or line break are quoted, and so is empty text, with inner quotes
  // doubled. NULL is an empty unquoted field, so ',,' differs from '""', and tabs and non-ASCII
  // text pass through as they are.
  EXPECT_EQ(Write(OutputFormat::Csv),
            "ID,NAME,PRICE,OK,DATA,WHEN\r\n"
            "1,plain,12.50,true,00ff,2024-01-15 10:30:00\r\n"
            "-22,\"comma, \"\"quote\"\"\",12345678901234567.8901,false,,\r\n"
            "3,\"two\r\nlines\",,,\"\",São Paulo 東京\r\n"
            "4,\"\",0,true,41,tab\there\r\n");
}

TEST(OutputWritersTest, JsonHasNumbersAsNumbersAndNullsAsNull) {
  std::string text = Write(OutputFormat::Json);
  nlohmann::json parsed = nlohmann::json::parse(text);
  ASSERT_TRUE(parsed.is_array());
  ASSERT_EQ(parsed.size(), 4u);
  EXPECT_EQ(parsed[0]["ID"], 1);
  EXPECT_TRUE(parsed[0]["PRICE"].is_number());
  EXPECT_EQ(parsed[0]["OK"], true);
  EXPECT_EQ(parsed[0]["DATA"], "00ff");
  EXPECT_EQ(parsed[1]["NAME"], "comma, \"quote\"");
  EXPECT_TRUE(parsed[1]["DATA"].is_null());
  EXPECT_EQ(parsed[2]["NAME"], "two\r\nlines");
  EXPECT_TRUE(parsed[2]["PRICE"].is_null());
  EXPECT_EQ(parsed[2]["WHEN"], "São Paulo 東京");
  EXPECT_EQ(parsed[3]["NAME"], "");
  // Every digit of a long decimal reaches the text, not a double's rounding.
  EXPECT_NE(text.find("\"PRICE\": 12345678901234567.8901"), std::string::npos) << text;
  // With no rows the output is an empty array followed by a newline.
  EXPECT_EQ(Write(OutputFormat::Json, {}), "[]\n");
}

TEST(OutputWritersTest, JsonKeysStayDistinctAndNumbersValid) {
  std::ostringstream out;
  JsonWriter writer(out);
  // Duplicate names get a numbered suffix so no key is lost. The second A becomes A_3 because A_2
  // is already taken by a later column.
  writer.Begin({{"A", ValueKind::Number}, {"A", ValueKind::Number}, {"A_2", ValueKind::Text}});
  writer.Row({"1", ".5", "x"});
  writer.End();
  nlohmann::json parsed = nlohmann::json::parse(out.str());
  EXPECT_EQ(parsed[0].size(), 3u) << out.str();
  EXPECT_EQ(parsed[0]["A"], 1);
  EXPECT_DOUBLE_EQ(parsed[0]["A_3"].get<double>(), 0.5);
  EXPECT_EQ(parsed[0]["A_2"], "x");
  // JsonNumber keeps valid number text as it is and writes anything else as a quoted string; '.5'
  // in a Number column still parses as 0.5.
  EXPECT_EQ(JsonNumber("1.5E+20"), "1.5E+20");
  EXPECT_EQ(JsonNumber("not a number"), "\"not a number\"");
}

TEST(OutputWritersTest, AResultLeftByAnErrorIsStillClosed) {
  std::ostringstream out;
  auto writer = MakeResultWriter(OutputFormat::Json, out);
  try {
    // The scope begins the result and closes it when left, here by an exception after one row, so
    // the output is a complete array of one object.
    ResultScope scope(*writer, Columns);
    writer->Row(Rows[0]);
    throw std::runtime_error("connection lost");
  } catch (const std::runtime_error&) {
  }
  nlohmann::json parsed = nlohmann::json::parse(out.str());
  EXPECT_EQ(parsed.size(), 1u);
}
