#include "SqlScript.h"

#include <gtest/gtest.h>

namespace zib::test {
namespace {

TEST(SqlScriptTest, SplitsLikeIsql) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> statements;
  };
  const Case cases[] = {
      {"empty", "  \n -- nothing\n", {}},
      {"plain", "create table t (i int);\ninsert into t values (1);",
       {"create table t (i int)", "insert into t values (1)"}},
      {"no final terminator", "select 1 from rdb$database", {"select 1 from rdb$database"}},
      {"terminator in text", "insert into t values ('a;b'); insert into t values ('it''s;')",
       {"insert into t values ('a;b')", "insert into t values ('it''s;')"}},
      {"terminator in quoted name", "create table \"a;b\" (i int);", {"create table \"a;b\" (i int)"}},
      {"comments dropped", "-- head;\ninsert /* x; */ into t values (1); -- tail;",
       {"insert   into t values (1)"}},
      {"set term", "set term ^ ;\ncreate procedure p as begin exit; end^\nSET  TERM ; ^\nselect 1 from rdb$database;",
       {"create procedure p as begin exit; end", "select 1 from rdb$database"}},
      {"comment marks in text", "insert into t values ('--', '/*');", {"insert into t values ('--', '/*')"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitSqlScript(c.script), c.statements);
  }
}

}  // namespace
}  // namespace zib::test
