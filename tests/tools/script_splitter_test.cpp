/*
 * Tests ScriptSplitter, which cuts script text into statements at a terminator and ignores
 * terminators inside quotes and comments. Text goes in through Feed, and Next returns each
 * complete statement until none is left. Finish returns trailing text that has no terminator, and
 * Pending tells whether unfinished text is held. Each Statement carries its trimmed text without
 * the terminator, plus the line where it starts. SET TERM changes the terminator and is not itself
 * returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptSplitter.h"

using zibsql::ScriptSplitter;
using zibsql::Statement;

namespace {

// Handles a whole script at once: one Feed, every complete statement from Next, then Finish for
// any text that has no terminator.
std::vector<Statement> SplitAll(std::string_view script) {
  ScriptSplitter splitter;
  splitter.Feed(script);
  std::vector<Statement> out;
  while (auto s = splitter.Next()) out.push_back(*s);
  if (auto s = splitter.Finish()) out.push_back(*s);
  return out;
}

struct SplitCase {
  const char* Name;
  const char* Script;
  // Lines count from 1 and name the first line of the statement's own text, after any skipped
  // blanks and comments.
  std::vector<std::pair<std::string, int>> Expected;  // text, line
};

}  // namespace

TEST(ScriptSplitterTest, SplitsAsIsqlDoes) {
  // Pieces that are blank or only comments yield nothing. A procedure body keeps its inner ';'
  // while SET TERM ^ is in force, and lower-case and multi-character terminators work too.
  const SplitCase cases[] = {
      {"plain", "select 1 from t; select 2 from t;", {{"select 1 from t", 1}, {"select 2 from t", 1}}},
      {"last without terminator", "select 1;\nselect 2", {{"select 1", 1}, {"select 2", 2}}},
      {"multi-line statement", "select a,\n  b\nfrom t;\n", {{"select a,\n  b\nfrom t", 1}}},
      {"terminator in quotes",
       "insert into t values ('a;b', \"c;d\");",
       {{"insert into t values ('a;b', \"c;d\")", 1}}},
      {"doubled quotes", "select 'it''s;' from t;", {{"select 'it''s;' from t", 1}}},
      {"terminator in comments",
       "-- one; two\nselect /* ; */ 1;\n/* a;\n b */ select 2;",
       {{"select /* ; */ 1", 2}, {"select 2", 4}}},
      {"blank and comment-only statements", " ;\n -- nothing\n;select 1;", {{"select 1", 3}}},
      {"set term for procedure bodies",
       "SET TERM ^ ;\ncreate procedure p as begin\n  insert into t values (1);\nend^\nSET TERM ; ^\nexecute procedure "
       "p;",
       {{"create procedure p as begin\n  insert into t values (1);\nend", 2}, {"execute procedure p", 6}}},
      {"set term in lower case, several characters",
       "set term !! ;\nselect 1!!\nset term ; !!\nselect 2;",
       {{"select 1", 2}, {"select 2", 4}}},
      {"set is a statement like others", "set generator g to 5;", {{"set generator g to 5", 1}}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<Statement> got = SplitAll(c.Script);
    ASSERT_EQ(got.size(), c.Expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Text, c.Expected[i].first);
      EXPECT_EQ(got[i].Line, c.Expected[i].second);
    }
  }
}

TEST(ScriptSplitterTest, TextArrivingLineByLineWaitsForTheTerminator) {
  ScriptSplitter splitter;
  EXPECT_FALSE(splitter.Pending());
  splitter.Feed("select 'a\n");
  EXPECT_FALSE(splitter.Next());
  EXPECT_TRUE(splitter.Pending());
  splitter.Feed("; still quoted' from t\n");
  EXPECT_FALSE(splitter.Next());
  splitter.Feed("where x = 1; select");
  auto first = splitter.Next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Text, "select 'a\n; still quoted' from t\nwhere x = 1");
  EXPECT_TRUE(splitter.Pending());
  splitter.Feed(" 2;\n");
  auto second = splitter.Next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Text, "select 2");
  EXPECT_EQ(second->Line, 3);
  EXPECT_FALSE(splitter.Pending());
}

TEST(ScriptSplitterTest, UnfinishedCommentOrQuoteAtTheEndIsNotLost) {
  // Finish returns a statement left inside an open quote as it stands, but one left inside an
  // unclosed comment adds nothing.
  auto got = SplitAll("select 1; select 'open");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].Text, "select 'open");
  EXPECT_TRUE(SplitAll("select 1; /* never closed ;").size() == 1);
}
