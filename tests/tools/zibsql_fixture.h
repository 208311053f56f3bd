// What the tests of zibsql as a program start from: a folder of the suite's
// own that serves as the children's home, cache and registry place, a sample
// database, and the question whether the provider creates commands yet
// (asked in this process through the provider's session, as a consumer).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestDatabase.h"
#include "tool_process.h"

namespace zibsql::test {

class ZibsqlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static std::string Folder();
  // The environment of the children: HOME, XDG_DATA_HOME (the registry file)
  // and XDG_CACHE_HOME in the suite's folder; no ZIB_PASSWORD.
  static Environment ChildEnvironment();
  static std::string RegistryFile();
  static ProcessResult Zibsql(const std::vector<std::string>& args, const std::string& input = {},
                              const Environment& extra = {});
  // The sample table SAMPLE (ID, NAME, PRICE, SEEN, NOTE) in an embedded database.
  static const zib::test::TestDatabase& Sample();

  // Whether the provider's session offers IDBCreateCommand and creates a command.
  static bool CommandsAvailable();
  // Whether its session offers IDBSchemaRowset and gives the TABLES rowset.
  static bool SchemaRowsetsAvailable();
};

inline constexpr const char* NoCommandsYet =
    "the provider offers no commands yet (its session's IDBCreateCommand creates none); "
    "this test runs once it does";
inline constexpr const char* NoSchemaRowsetsYet =
    "the provider gives no schema rowsets yet; this test runs once it does";

}  // namespace zibsql::test

#define ZIBSQL_REQUIRE_COMMANDS() \
  if (!CommandsAvailable()) GTEST_SKIP() << ::zibsql::test::NoCommandsYet
#define ZIBSQL_REQUIRE_SCHEMA_ROWSETS() \
  if (!SchemaRowsetsAvailable()) GTEST_SKIP() << ::zibsql::test::NoSchemaRowsetsYet
