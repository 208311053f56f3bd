// zibsql against the loopback server: the password decides.
#include <gtest/gtest.h>

#include "TestServer.h"
#include "zibsql_fixture.h"

using namespace zibsql::test;

class ZibsqlServerTest : public ZibsqlTest {};

// Both ways of giving a wrong password must end in one error line naming the password problem; the
// second case keeps the password out of the arguments.
TEST_F(ZibsqlServerTest, AWrongPasswordIsRefusedInOneLine) {
  ZIB_REQUIRE_SERVER();
  auto database = zib::test::TestDatabase::CreateOnServer();
  const std::pair<std::vector<std::string>, Environment> cases[] = {
      {{"-u", "sysdba", "-p", "wrong"}, {}},
      {{"-u", "sysdba"}, {{"ZIB_PASSWORD", "wrong"}}},  // from the environment, not the process list
  };
  for (const auto& [args, environment] : cases) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"-c", "select 1 from rdb$database", database.ConnectionString()});
    ProcessResult result = Zibsql(all, {}, environment);
    EXPECT_EQ(result.Status, 1);
    // The search starts at the connecting line, since a registration note may come before it.
    size_t at = result.Err.find("zibsql: connecting to " + database.ConnectionString() + ": ");
    ASSERT_NE(at, std::string::npos) << result.Err;
    std::string line = result.Err.substr(at);
    EXPECT_NE(line.find("password"), std::string::npos) << line;
    EXPECT_NE(line.find("(HRESULT 0x"), std::string::npos) << line;
    // The line found must be the last on standard error, ending in its only newline.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

TEST_F(ZibsqlServerTest, TheRightPasswordConnects) {
  ZIB_REQUIRE_SERVER();
  auto database = zib::test::TestDatabase::CreateOnServer();
  ProcessResult result = Zibsql(
      {"-u", "SYSDBA", "--format", "csv", "-c", "select 1 as ONE from rdb$database", database.ConnectionString()}, {},
      {{"ZIB_PASSWORD", zib::test::kServerPassword}});
  EXPECT_EQ(result.Err.find("connecting to"), std::string::npos) << result.Err;
  // Without commands, the connection must still succeed, as the check above shows; the query's
  // output is checked only once commands exist.
  if (CommandsAvailable()) {
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(result.Out, "ONE\r\n1\r\n");
  }
}
