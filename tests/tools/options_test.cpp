/*
 * Tests ParseCommandLine through a Parse helper that puts the program name first, as argv would
 * hold it, and can pass a password that is used when no -p is given. Each test checks the
 * CommandLine that comes back. On success Run holds the Options. On failure Run is empty and there
 * is an ExitStatus, a one-line Error for usage mistakes, or Output for help. Cases cover every
 * connection and run option, the defaults, where --schema and its optional object name may sit
 * around the database, and the message for each usage error.
 */
#include "Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IsolationNames.h"

using namespace zibsql;

namespace {

// args is taken by value so the program name can go in at index 0 without touching the caller's
// list; args.data() then serves as argv, with argc equal to its size.
CommandLine Parse(std::vector<const char*> args, const char* password = nullptr) {
  args.insert(args.begin(), "zibsql");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), password);
}

}  // namespace

TEST(OptionsTest, ConnectionAndRunOptions) {
  // One command line sets every option, with the database as the single positional argument after
  // all the options that take values.
  CommandLine line = Parse(
      {"-u",      "ana",      "-p",       "secret",    "--charset",   "WIN1252",      "--role",           "R",
       "-c",      "select 1", "--format", "json",      "--isolation", "serializable", "--rollback",       "--continue",
       "--param", "id=7",     "--param",  ":name=a=b", "--param",     "2=",           "localhost:/db.fdb"});
  ASSERT_TRUE(line.Run) << line.Error;
  const Options& o = *line.Run;
  EXPECT_EQ(o.Database, "localhost:/db.fdb");
  EXPECT_EQ(o.User, "ana");
  EXPECT_EQ(o.Password, "secret");
  EXPECT_EQ(o.Charset, "WIN1252");
  EXPECT_EQ(o.Role, "R");
  EXPECT_EQ(o.Command, "select 1");
  EXPECT_EQ(o.Format, OutputFormat::Json);
  EXPECT_EQ(o.Isolation, ISOLATIONLEVEL_SERIALIZABLE);
  EXPECT_TRUE(o.Rollback);
  EXPECT_TRUE(o.Continue);
  // The three --param options give three entries in order. ':name=a=b' splits at the first '='
  // only and loses its leading ':', and '2=' keeps an empty value.
  ASSERT_EQ(o.Parameters.size(), 3u);
  EXPECT_EQ(o.Parameters[1].Name, "name");
  EXPECT_EQ(o.Parameters[1].Value, "a=b");
  EXPECT_EQ(o.Parameters[2].Value, "");
}

TEST(OptionsTest, Defaults) {
  CommandLine line = Parse({"db.fdb"});
  ASSERT_TRUE(line.Run) << line.Error;
  EXPECT_EQ(line.Run->Charset, "UTF8");
  EXPECT_EQ(line.Run->Isolation, ISOLATIONLEVEL_READCOMMITTED);
  // Format, User and Password convert to false when not given, while Charset and Isolation fill in
  // fixed defaults.
  EXPECT_FALSE(line.Run->Format);  // chosen by whether the output is a terminal
  EXPECT_FALSE(line.Run->User);
  EXPECT_FALSE(line.Run->Password);
}

TEST(OptionsTest, PasswordFromTheEnvironmentUnlessGiven) {
  // The second argument is the password from outside the command line, and an explicit -p takes
  // precedence over it.
  EXPECT_EQ(Parse({"db.fdb"}, "fromenv").Run->Password, "fromenv");
  EXPECT_EQ(Parse({"-p", "given", "db.fdb"}, "fromenv").Run->Password, "given");
}

TEST(OptionsTest, SchemaWithAndWithoutAName) {
  struct Case {
    std::vector<const char*> Args;
    std::string Schema, Name, Database;
  } cases[] = {
      {{"--schema", "tables", "db.fdb"}, "tables", "", "db.fdb"},
      {{"--schema", "columns", "CUSTOMERS", "db.fdb"}, "columns", "CUSTOMERS", "db.fdb"},
      {{"db.fdb", "--schema", "check-constraints"}, "check-constraints", "", "db.fdb"},
      {{"db.fdb", "--schema", "views", "V1"}, "views", "V1", "db.fdb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Schema + " " + c.Name);
    CommandLine line = Parse(c.Args);
    ASSERT_TRUE(line.Run) << line.Error;
    ASSERT_NE(line.Run->Schema, nullptr);
    EXPECT_EQ(line.Run->Schema->Name, c.Schema);
    EXPECT_EQ(line.Run->SchemaObject, c.Name);
    EXPECT_EQ(line.Run->Database, c.Database);
  }
}

TEST(OptionsTest, UsageErrorsGiveOneLineAndStatus2) {
  // Each case pairs arguments with a fragment the Error must contain, and the last case is an
  // option left without its value.
  const std::pair<std::vector<const char*>, const char*> cases[] = {
      {{}, "a DATABASE is required"},
      {{"--format", "xml", "db"}, "xml not in {table,csv,json}"},
      {{"--isolation", "chaos", "db"}, "chaos not in"},
      {{"--schema", "indexes", "db"}, "unknown schema 'indexes'"},
      {{"--param", "id", "db"}, "parameter 'id' has no value"},
      {{"--param", "=5", "db"}, "has no name"},
      {{"--param", "a-b=5", "db"}, "may hold only letters"},
      {{"-c", "x", "-f", "y", "db"}, "either -c or -f"},
      {{"--schema", "tables", "-c", "select 1", "db"}, "--schema lists the catalogue"},
      {{"--demo", "db"}, "--demo makes its own database"},
      {{"--register", "db"}, "take no database"},
      {{"--bogus", "db"}, "--bogus"},
      {{"-c"}, "-c"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    CommandLine line = Parse(args);
    EXPECT_FALSE(line.Run);
    EXPECT_EQ(line.ExitStatus, ExitUsage);
    EXPECT_NE(line.Error.find(message), std::string::npos) << line.Error;
    // rfind from position 0 can only match at the start, so this checks that Error begins with
    // 'zibsql: '.
    EXPECT_EQ(line.Error.rfind("zibsql: ", 0), 0u) << line.Error;
    EXPECT_EQ(line.Error.find('\n'), std::string::npos) << line.Error;
  }
}

TEST(OptionsTest, HelpNamesEveryFormatAndSchema) {
  // Help yields no Run and status 0, with its text in Output rather than Error.
  CommandLine line = Parse({"--help"});
  EXPECT_FALSE(line.Run);
  EXPECT_EQ(line.ExitStatus, 0);
  EXPECT_NE(line.Output.find("table|csv|json"), std::string::npos);
  EXPECT_NE(line.Output.find("character-sets"), std::string::npos);
  EXPECT_NE(line.Output.find("\\q"), std::string::npos);
}
