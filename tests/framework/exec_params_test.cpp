// Execution parameters of table opens and commands.
#include <gtest/gtest.h>

#include "OleDbExecParams.h"

namespace {

TEST(ExecParamsTest, TableOpensDropALeadingSelectAllFrom) {
  struct Case {
    std::string Given, TableName;
  };
  const Case cases[] = {
      {"COUNTRY", "COUNTRY"},
      {"select * from country", "country"},
      {"SELECT * FROM EMPLOYEE", "EMPLOYEE"},
      {"SELECT *  FROM X", "SELECT *  FROM X"},
      {"SELECT * FROM", "SELECT * FROM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    TOleDbExecParams params = TOleDbExecParams::ForTable(c.Given, "IDX");
    EXPECT_FALSE(params.IsCommand);
    EXPECT_EQ(params.TableName, c.TableName);
    EXPECT_EQ(params.CommandText, c.Given);
    EXPECT_EQ(params.IndexName, "IDX");
  }
  TOleDbExecParams command = TOleDbExecParams::ForCommand("SELECT 1 FROM RDB$DATABASE");
  EXPECT_TRUE(command.IsCommand);
  EXPECT_EQ(command.TableName, command.CommandText);
}

}  // namespace
