// zibsql as a program: arguments, standard input and a pseudo-terminal in,
// output, error lines and exit status out, against real databases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "zibsql_fixture.h"

using namespace zibsql::test;
namespace fs = std::filesystem;

namespace {

// Reads a whole file into one string. A file that cannot be opened yields empty text, so a missing
// registry file reads as having no entries.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One line on standard error that starts as every error line does.
void ExpectOneErrorLine(const ProcessResult& result, const std::string& part) {
  // rfind at position 0 matches only at the start, so standard error must begin with "zibsql: ".
  EXPECT_EQ(result.Err.rfind("zibsql: ", 0), 0u) << result.Err;
  EXPECT_NE(result.Err.find(part), std::string::npos) << result.Err;
  // Asserted before the newline check, because that check subtracts one from the size and would
  // wrap round on empty text.
  ASSERT_FALSE(result.Err.empty());
  // The only newline is the last character, so standard error holds exactly one complete line.
  EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1) << result.Err;
}

// The error lines of standard error (notes such as the first registration aside).
std::string ErrorLines(const std::string& err) {
  std::string lines;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    std::string line = err.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    if (line.find("registered the provider") == std::string::npos) lines += line;
    start = end == std::string::npos ? err.size() : end + 1;
  }
  return lines;
}

// The order by fixes the row order, which the exact output comparisons below rely on.
const char* const SelectSample = "select ID, NAME, PRICE, SEEN, NOTE from SAMPLE order by ID";

}  // namespace

class ZibsqlProcessTest : public ZibsqlTest {};

TEST_F(ZibsqlProcessTest, UsageErrorsExitWith2AndOneLine) {
  // Each case pairs the arguments with a part of the single expected error line; the last case
  // checks that an unknown option is named.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "a DATABASE is required"},
      {{"--format", "xml", "x.fdb"}, "xml not in {table,csv,json}"},
      {{"--schema", "indexes", "x.fdb"}, "unknown schema 'indexes'"},
      {{"--param", "id", "-c", "select 1", "x.fdb"}, "parameter 'id' has no value"},
      {{"--nonsense", "x.fdb"}, "--nonsense"},
  };
  for (const auto& [args, message] : cases) {
    // Tags any failure with its case's message so the failing case can be told apart.
    SCOPED_TRACE(message);
    ProcessResult result = Zibsql(args);
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Out, "");
    ExpectOneErrorLine(result, message);
  }
  // The children's data folder belongs to the suite, so a registry file here would mean a usage
  // error got as far as registering the provider.
  EXPECT_FALSE(fs::exists(RegistryFile())) << "a usage error touched the registry";
}

TEST_F(ZibsqlProcessTest, AScriptThatCannotBeReadCostsNothing) {
  // A missing file and a directory: neither can be read as a script.
  const std::string cases[] = {Folder() + "/missing.sql", Folder()};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    ProcessResult result = Zibsql({"-f", path, Sample().Path()});
    EXPECT_EQ(result.Status, 1);
    ExpectOneErrorLine(result, "cannot read " + path);
  }
  EXPECT_FALSE(fs::exists(RegistryFile())) << "the unreadable script was noticed only after registering";
}

TEST_F(ZibsqlProcessTest, AMissingDatabaseIsNamed) {
  std::string missing = Folder() + "/no-such.fdb";
  ProcessResult result = Zibsql({"-c", "select 1 from rdb$database", missing});
  EXPECT_EQ(result.Status, 1);
  // Drops the registration note that a first run in a fresh folder may print, leaving only the
  // connection failure.
  std::string errors = ErrorLines(result.Err);
  EXPECT_NE(errors.find("connecting to " + missing + ": "), std::string::npos) << errors;
  EXPECT_NE(errors.find("(HRESULT 0x"), std::string::npos) << errors;
  // Exactly one newline left means exactly one error line.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST_F(ZibsqlProcessTest, RegistersOnceByItselfAndOnRequest) {
  // Removing the data folder leaves no registry file, so the first run below must register the
  // provider by itself.
  fs::remove_all(Folder() + "/data");
  std::string script = Folder() + "/empty.sql";
  // A script holding only a comment runs no statement, yet the run still registers the provider.
  std::ofstream(script) << "-- nothing to run\n";
  ProcessResult first = Zibsql({"-f", script, Sample().Path()});
  EXPECT_EQ(first.Status, 0) << first.Err;
  EXPECT_NE(first.Err.find("zibsql: registered the provider "), std::string::npos) << first.Err;
  EXPECT_NE(first.Err.find(RegistryFile()), std::string::npos) << first.Err;
  ProcessResult second = Zibsql({"-f", script, Sample().Path()});
  EXPECT_EQ(second.Status, 0) << second.Err;
  // The second run finds the registration in place and writes nothing to standard error.
  EXPECT_EQ(second.Err, "");

  ProcessResult unregister = Zibsql({"--unregister"});
  EXPECT_EQ(unregister.Status, 0) << unregister.Err;
  // After --unregister the registry file no longer names the programmatic identifier; --register
  // writes it back together with the module's file name.
  EXPECT_EQ(ReadText(RegistryFile()).find("ZIBProvider.ZIBProvider"), std::string::npos);
  ProcessResult reg = Zibsql({"--register"});
  EXPECT_EQ(reg.Status, 0) << reg.Err;
  EXPECT_NE(ReadText(RegistryFile()).find("ZIBProvider.ZIBProvider"), std::string::npos);
  EXPECT_NE(ReadText(RegistryFile()).find("libzibprovider.so"), std::string::npos);
}

TEST_F(ZibsqlProcessTest, WithoutCommandsTheProviderGetsOneClearLine) {
  // The reverse of ZIBSQL_REQUIRE_COMMANDS: this test checks the message given while the provider
  // still has no commands.
  if (CommandsAvailable()) GTEST_SKIP() << "the provider creates commands now";
  ProcessResult result = Zibsql({"-c", "select 1 from rdb$database", Sample().Path()});
  EXPECT_EQ(result.Status, 1);
  std::string errors = ErrorLines(result.Err);
  EXPECT_EQ(errors.rfind("zibsql: line 1: the provider cannot create a command: ", 0), 0u) << errors;
  // 0x80004005 is E_FAIL, passed on from the failed CreateCommand call.
  EXPECT_NE(errors.find("(HRESULT 0x80004005)"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST_F(ZibsqlProcessTest, ThePromptOpensOnATerminalAndQLeaves) {
  // Standard input here is a pseudo-terminal, which is what makes zibsql show a prompt instead of
  // reading a script.
  TerminalSession terminal(ZIBSQL_PROGRAM, {Sample().Path()}, ChildEnvironment());
  ASSERT_TRUE(terminal.WaitFor("SQL> ")) << terminal.Transcript();
  // \q at the prompt ends the session with exit status 0.
  terminal.Type("\\q\n");
  EXPECT_EQ(terminal.Wait(), 0) << terminal.Transcript();
}

// ---- What needs the provider's commands ------------------------------------

TEST_F(ZibsqlProcessTest, OneQueryAsTableCsvAndJson) {
  ZIBSQL_REQUIRE_COMMANDS();
  ProcessResult table = Zibsql({"--format", "table", "-c", SelectSample, Sample().Path()});
  EXPECT_EQ(table.Status, 0) << table.Err;
  // Each column is as wide as its longest value or name, numbers are right-aligned, NULL shows as
  // <null>, a line break shows as \n, and a row count ends the output. Example: NAME is 14 wide,
  // the length of comma, "quote", and PRICE is 15 wide, the length of 1234567890.1200.
  EXPECT_EQ(table.Out,
            " ID | NAME           | PRICE           | SEEN                | NOTE\n"
            "----+----------------+-----------------+---------------------+-----------------\n"
            "  1 | plain          |         12.5000 | 2024-01-15 10:30:00 | short note\n"
            "  2 | comma, \"quote\" |         -0.0500 | 2024-02-29 23:59:59 | <null>\n"
            "  3 | two\\nlines     | <null>          | <null>              | São Paulo, 東京\n"
            "  4 | Chloé          | 1234567890.1200 | 2000-01-01 00:00:01 | ok\n"
            "(4 rows)\n");

  ProcessResult csv = Zibsql({"--format", "csv", "-c", SelectSample, Sample().Path()});
  EXPECT_EQ(csv.Status, 0) << csv.Err;
  // In CSV a NULL is an empty field, and fields with a comma, quote or line break are quoted with
  // their quotes doubled. Row 3's line break stays raw inside its quotes, and there is no row
  // count.
  EXPECT_EQ(csv.Out,
            "ID,NAME,PRICE,SEEN,NOTE\r\n"
            "1,plain,12.5000,2024-01-15 10:30:00,short note\r\n"
            "2,\"comma, \"\"quote\"\"\",-0.0500,2024-02-29 23:59:59,\r\n"
            "3,\"two\nlines\",,,\"São Paulo, 東京\"\r\n"
            "4,Chloé,1234567890.1200,2000-01-01 00:00:01,ok\r\n");

  ProcessResult json = Zibsql({"--format", "json", "-c", SelectSample, Sample().Path()});
  EXPECT_EQ(json.Status, 0) << json.Err;
  // In JSON, numbers stay unquoted with their scale, timestamps are strings, NULL is null and the
  // line break is escaped as \n.
  EXPECT_EQ(
      json.Out,
      "[\n"
      "  {\"ID\": 1, \"NAME\": \"plain\", \"PRICE\": 12.5000, \"SEEN\": \"2024-01-15 10:30:00\", \"NOTE\": \"short "
      "note\"},\n"
      "  {\"ID\": 2, \"NAME\": \"comma, \\\"quote\\\"\", \"PRICE\": -0.0500, \"SEEN\": \"2024-02-29 23:59:59\", "
      "\"NOTE\": null},\n"
      "  {\"ID\": 3, \"NAME\": \"two\\nlines\", \"PRICE\": null, \"SEEN\": null, \"NOTE\": \"São Paulo, 東京\"},\n"
      "  {\"ID\": 4, \"NAME\": \"Chloé\", \"PRICE\": 1234567890.1200, \"SEEN\": \"2000-01-01 00:00:01\", \"NOTE\": "
      "\"ok\"}\n"
      "]\n");
}

TEST_F(ZibsqlProcessTest, ASetTermScriptCreatesAndCallsAProcedure) {
  ZIBSQL_REQUIRE_COMMANDS();
  auto database = zib::test::TestDatabase::CreateEmbedded("create table T (N integer);");
  std::string script = Folder() + "/procedure.sql";
  // The semicolon inside the procedure body, and the comment after it, must not end the statement
  // while ^ is the terminator.
  std::ofstream(script) << "insert into T values (20);\n"
                           "insert into T values (22);\n"
                           "SET TERM ^ ;\n"
                           "create procedure TOTAL_OF_T returns (TOTAL integer) as\n"
                           "begin\n"
                           "  select sum(N) from T into :TOTAL; -- a ; inside the body\n"
                           "end^\n"
                           "SET TERM ; ^\n"
                           "execute procedure TOTAL_OF_T;\n";
  ProcessResult result = Zibsql({"--format", "csv", "-f", script, database.Path()});
  EXPECT_EQ(result.Status, 0) << result.Err;
  // 42 is 20 + 22, returned by the procedure and written as CSV under its TOTAL header.
  EXPECT_EQ(result.Out, "TOTAL\r\n42\r\n");
  // Each insert reports one affected row on standard error; creating the procedure adds no line.
  EXPECT_EQ(ErrorLines(result.Err), "1 row affected\n1 row affected\n");
}

TEST_F(ZibsqlProcessTest, SchemaListing) {
  ZIBSQL_REQUIRE_COMMANDS();
  ZIBSQL_REQUIRE_SCHEMA_ROWSETS();
  // The table name is given in lower case yet finds the columns of SAMPLE.
  ProcessResult columns = Zibsql({"--format", "csv", "--schema", "columns", "sample", Sample().Path()});
  EXPECT_EQ(columns.Status, 0) << columns.Err;
  for (const char* name :
       {"\r\nSAMPLE,ID,", "\r\nSAMPLE,NAME,", "\r\nSAMPLE,PRICE,", "\r\nSAMPLE,SEEN,", "\r\nSAMPLE,NOTE,"})
    EXPECT_NE(columns.Out.find(name), std::string::npos) << name << "\n" << columns.Out;
  ProcessResult tables = Zibsql({"--format", "csv", "--schema", "tables", Sample().Path()});
  EXPECT_EQ(tables.Status, 0) << tables.Err;
  EXPECT_EQ(tables.Out.rfind("TABLE_NAME,TABLE_TYPE,DESCRIPTION\r\n", 0), 0u) << tables.Out;
  // SAMPLE is listed as a user table with an empty description, and system tables appear as well.
  EXPECT_NE(tables.Out.find("\r\nSAMPLE,TABLE,\r\n"), std::string::npos) << tables.Out;
  EXPECT_NE(tables.Out.find("\r\nRDB$RELATIONS,SYSTEM TABLE,"), std::string::npos) << tables.Out;
}

TEST_F(ZibsqlProcessTest, ParametersByNameAndPosition) {
  ZIBSQL_REQUIRE_COMMANDS();
  // :name takes the value given as NAME, so parameter names match regardless of case; IDs 2 and 4
  // answer.
  ProcessResult named = Zibsql({"--format", "csv", "-c", "select NAME from SAMPLE where ID = :id or NAME = :name",
                                "--param", "id=2", "--param", "NAME=Chloé", Sample().Path()});
  EXPECT_EQ(named.Status, 0) << named.Err;
  EXPECT_EQ(named.Out, "NAME\r\n\"comma, \"\"quote\"\"\"\r\nChloé\r\n");
  // "1=2" binds the first ? to 2. The '?' in quotes is text, not a parameter, so IDs 3 and 4
  // answer.
  ProcessResult positional = Zibsql({"--format", "csv", "-c", "select ID from SAMPLE where ID > ? and NAME <> '?'",
                                     "--param", "1=2", Sample().Path()});
  EXPECT_EQ(positional.Status, 0) << positional.Err;
  EXPECT_EQ(positional.Out, "ID\r\n3\r\n4\r\n");
  // A value for a name the statement does not use does not stand in for :id.
  ProcessResult missing = Zibsql({"-c", "select ID from SAMPLE where ID = :id", "--param", "other=1", Sample().Path()});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(ErrorLines(missing.Err).find("no value for parameter :id"), std::string::npos) << missing.Err;
}

TEST_F(ZibsqlProcessTest, SqlThatDoesNotParse) {
  ZIBSQL_REQUIRE_COMMANDS();
  // The engine's parse error arrives as one line, tagged with the statement's line number.
  ProcessResult result = Zibsql({"-c", "select from where", Sample().Path()});
  EXPECT_EQ(result.Status, 1);
  std::string errors = ErrorLines(result.Err);
  EXPECT_EQ(errors.rfind("zibsql: line 1: ", 0), 0u) << errors;
  EXPECT_NE(errors.find("Token unknown"), std::string::npos) << errors;
  EXPECT_NE(errors.find("(HRESULT 0x"), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST_F(ZibsqlProcessTest, AFailureStopsTheScriptAndLeavesJsonWhole) {
  ZIBSQL_REQUIRE_COMMANDS();
  const char* script =
      "select ID from SAMPLE where ID < 3 order by ID;\n"
      "select NO_SUCH_COLUMN from SAMPLE;\n"
      "select 1 as ONE from rdb$database;";
  // Without --continue, the second statement's failure stops the script before the third runs, yet
  // the first result's JSON array is still closed.
  ProcessResult stopped = Zibsql({"--format", "json", "-c", script, Sample().Path()});
  EXPECT_EQ(stopped.Status, 1);
  EXPECT_EQ(stopped.Out, "[\n  {\"ID\": 1},\n  {\"ID\": 2}\n]\n");
  EXPECT_NE(ErrorLines(stopped.Err).find("zibsql: line 2: "), std::string::npos) << stopped.Err;

  // With --continue the third statement also runs, each result set as its own array, and the exit
  // status still reports the failure.
  ProcessResult continued = Zibsql({"--format", "json", "--continue", "-c", script, Sample().Path()});
  EXPECT_EQ(continued.Status, 1);
  EXPECT_EQ(continued.Out, "[\n  {\"ID\": 1},\n  {\"ID\": 2}\n]\n[\n  {\"ONE\": 1}\n]\n");
}

TEST_F(ZibsqlProcessTest, CommitAtTheEndUnlessRollback) {
  ZIBSQL_REQUIRE_COMMANDS();
  auto database = zib::test::TestDatabase::CreateEmbedded("create table T (N integer);");
  // --rollback discards the first insert even though the run succeeds; the second run commits its
  // row.
  EXPECT_EQ(Zibsql({"--rollback", "-c", "insert into T values (1)", database.Path()}).Status, 0);
  EXPECT_EQ(Zibsql({"-c", "insert into T values (2)", database.Path()}).Status, 0);
  // Standard input that is no terminal is read as a script; the failure rolls back.
  ProcessResult failed = Zibsql({database.Path()}, "insert into T values (3);\ninsert into NO_SUCH values (4);\n");
  EXPECT_EQ(failed.Status, 1);
  // Of the values 1, 2 and 3 only 2 survives: 1 was rolled back on request, and 3 went with the
  // failed script.
  auto rows = database.Query("select N from T order by N");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "2");
}

TEST_F(ZibsqlProcessTest, AQueryAtThePrompt) {
  ZIBSQL_REQUIRE_COMMANDS();
  TerminalSession terminal(ZIBSQL_PROGRAM, {Sample().Path()}, ChildEnvironment());
  ASSERT_TRUE(terminal.WaitFor("SQL> ")) << terminal.Transcript();
  // The statement has no terminator yet, so the prompt switches to CON> for the next line.
  terminal.Type("select ID, NAME from SAMPLE\n");
  ASSERT_TRUE(terminal.WaitFor("CON> ")) << terminal.Transcript();
  terminal.Type("where ID = 4;\n");
  // Table output at the prompt ends with the row count, singular for one row.
  ASSERT_TRUE(terminal.WaitFor("(1 row)")) << terminal.Transcript();
  EXPECT_NE(terminal.Transcript().find("  4 | Chloé"), std::string::npos) << terminal.Transcript();
  ASSERT_TRUE(terminal.WaitFor("SQL> ")) << terminal.Transcript();
  terminal.Type("\\q\n");
  EXPECT_EQ(terminal.Wait(), 0) << terminal.Transcript();
  // The history lands in HOME, which the children's environment places in the suite's folder.
  const std::string history = ReadText(Folder() + "/home/.zibsql_history");
  // The line editor's own history format, which it reads back: blanks as \040.
  EXPECT_NE(history.find("where\\040ID\\040=\\0404;"), std::string::npos) << history;
}

TEST_F(ZibsqlProcessTest, TheDemo) {
  ZIBSQL_REQUIRE_COMMANDS();
  ZIBSQL_REQUIRE_SCHEMA_ROWSETS();
  ProcessResult result = Zibsql({"--demo", "--format", "table"});
  EXPECT_EQ(result.Status, 0) << result.Err;
  // The cache comes from XDG_CACHE_HOME in the children's environment; each demo gets a fresh
  // folder below it whose name starts with demo-.
  std::string prefix = "The demo database is " + Folder() + "/cache/zibsql/demo-";
  size_t at = result.Out.find(prefix);
  ASSERT_NE(at, std::string::npos) << result.Out;
  size_t end = result.Out.find('\n', at);
  // 21 is the length of "The demo database is ", so the path runs from there to the end of the
  // line.
  std::string path = result.Out.substr(at + 21, end - at - 21);
  EXPECT_TRUE(fs::exists(path)) << path;
  // Each shown statement is echoed after an SQL> prompt.
  EXPECT_NE(result.Out.find("SQL> EXECUTE PROCEDURE CUSTOMER_COUNT(0);\n"), std::string::npos) << result.Out;
  EXPECT_NE(result.Out.find("(3 rows)"), std::string::npos) << result.Out;
  EXPECT_NE(result.Out.find("| BALANCE "), std::string::npos) << result.Out;  // the columns listing
  // Removes the whole demo folder, the parent of the database file.
  fs::remove_all(fs::path(path).parent_path());
}
