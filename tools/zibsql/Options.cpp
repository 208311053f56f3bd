/*
 * Parses the command line with CLI11 into an Options value inside CommandLine, or into help text,
 * or into a one-line usage error with ExitUsage. Option values land first in locals. They are then
 * checked, looked up in the name tables and copied into Options, and the help texts list their
 * choices from those same tables. After parsing come the rules between options: which ones exclude
 * each other, and when a DATABASE is required.
 */
#include "Options.h"

#include <CLI/CLI.hpp>

#include "ErrorLine.h"
#include "IsolationNames.h"

namespace zibsql {

namespace {

// Copies the Name of each table entry, in order, for CLI::IsMember.
template <class Table>
std::vector<std::string> NamesOf(const Table& table) {
  std::vector<std::string> names;
  for (const auto& entry : table) names.emplace_back(entry.Name);
  return names;
}

// Joins the names with '|', so OutputFormatNames gives "table|csv|json".
template <class Table>
std::string JoinNames(const Table& table) {
  std::string text;
  for (const auto& entry : table) text += (text.empty() ? "" : "|") + std::string(entry.Name);
  return text;
}

// Usage errors carry no place and no HRESULT, so the line reads "zibsql: MESSAGE (see zibsql
// --help)".
CommandLine UsageError(const std::string& message) {
  CommandLine line;
  line.Error = FormatErrorLine("", message + " (see zibsql --help)", std::nullopt);
  line.ExitStatus = ExitUsage;
  return line;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const argv[], const char* environmentPassword) {
  Options options;
  CLI::App app{"zibsql: runs SQL on an InterBase-family database through the ZIB OLE DB provider.", "zibsql"};
  app.get_formatter()->column_width(34);
  std::string database, format, isolation;
  std::vector<std::string> schema, parameters;
  std::string command, file, user, password;

  app.add_option("DATABASE", database, "Database file (opened by the embedded engine) or host:path on a server");
  app.add_option("-u,--user", user, "User name");
  app.add_option("-p,--password", password, "Password (or the ZIB_PASSWORD environment variable)");
  // The help shows the initial value of options.Charset as the default.
  app.add_option("--charset", options.Charset, "Connection character set")->capture_default_str();
  app.add_option("--role", options.Role, "SQL role");
  auto* commandOption = app.add_option("-c,--command", command, "SQL to run (statements separated by ;)");
  auto* fileOption = app.add_option("-f,--file", file, "File of SQL statements to run");
  app.add_option(
         "--format", format,
         "Output of result sets: " + JoinNames(OutputFormatNames) + " (default: table on a terminal, csv otherwise)")
      ->check(CLI::IsMember(NamesOf(OutputFormatNames)));
  app.add_option("--param", parameters, "Value of a statement parameter :NAME (or ?, by position N)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  app.add_option("--schema", schema, "List the catalogue: " + JoinNames(SchemaNames) + ", optionally one NAME")
      ->type_name("KIND [NAME]")
      ->expected(1, 2)
      ->allow_extra_args(false);
  app.add_option("--isolation", isolation,
                 "Transaction isolation: " + JoinNames(IsolationNames) + " (default read-committed)")
      ->check(CLI::IsMember(NamesOf(IsolationNames)));
  app.add_flag("--rollback", options.Rollback, "Roll the transaction back at the end instead of committing");
  app.add_flag("--continue", options.Continue, "Go on after a failed statement (the exit status still says so)");
  app.add_flag("--register", options.Register, "Register the provider in the user's registry and exit");
  app.add_flag("--unregister", options.Unregister, "Remove the provider's registration and exit");
  app.add_flag("--demo", options.Demo, "Create a sample database, run a few queries on it and say where it is");
  app.footer(
      "Without -c or -f, statements are read from standard input; on a terminal an interactive prompt\n"
      "opens (\\q leaves). The work runs in one transaction, committed at the end.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    CommandLine line;
    line.Output = app.help();
    return line;
  } catch (const CLI::ParseError& e) {
    return UsageError(e.what());
  }

  // "--schema tables db.fdb" reads the database as the schema's NAME.
  if (schema.size() == 2 && database.empty()) {
    database = schema[1];
    schema.pop_back();
  }
  if (!schema.empty()) {
    options.Schema = FindSchemaName(schema[0]);
    if (!options.Schema) return UsageError("unknown schema '" + schema[0] + "' (" + JoinNames(SchemaNames) + ")");
    // With a DATABASE given separately, the second word stays the name of the object to list.
    if (schema.size() == 2) options.SchemaObject = schema[1];
  }
  // IsMember already rejected unknown names, so both lookups find an entry and the dereference
  // below holds.
  if (!format.empty()) options.Format = FindOutputFormat(format);
  if (!isolation.empty()) options.Isolation = *FindIsolation(isolation);
  for (const std::string& text : parameters) {
    ParsedParameter parsed = ParseParameter(text);
    if (!parsed.Value) return UsageError(parsed.Error);
    options.Parameters.push_back(*parsed.Value);
  }
  if (!user.empty()) options.User = user;
  // An explicit -p, even an empty one, wins over the environment value; count tells "given" apart
  // from "empty".
  if (app.count("--password"))
    options.Password = password;
  else if (environmentPassword)
    options.Password = std::string(environmentPassword);
  // count rather than emptiness, so -c "" still counts as a command.
  if (commandOption->count()) options.Command = command;
  if (fileOption->count()) options.File = file;
  options.Database = database;

  if (options.Command && options.File) return UsageError("give either -c or -f, not both");
  if (options.Register && options.Unregister) return UsageError("give either --register or --unregister");
  bool sql = options.Command || options.File;
  if (options.Schema && sql) return UsageError("--schema lists the catalogue; it runs no -c or -f");
  // Register and unregister exclude everything else, and --demo excludes DATABASE, SQL and
  // --schema. Every other run needs a DATABASE, with or without SQL.
  if (options.Register || options.Unregister) {
    if (!options.Database.empty() || sql || options.Schema || options.Demo)
      return UsageError("--register and --unregister take no database and no SQL");
  } else if (options.Demo) {
    if (!options.Database.empty() || sql || options.Schema)
      return UsageError("--demo makes its own database; give no DATABASE, SQL or --schema");
  } else if (options.Database.empty()) {
    return UsageError("a DATABASE is required");
  }
  CommandLine line;
  line.Run = std::move(options);
  return line;
}

}  // namespace zibsql
