// The command line of zibsql.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OutputFormat.h"
#include "Parameters.h"
#include "SchemaNames.h"
#include "transact.h"

namespace zibsql {

struct Options {
  std::string Database;  // a path (embedded engine) or host:path
  std::optional<std::string> User;
  std::optional<std::string> Password;  // -p, else ZIB_PASSWORD
  std::string Charset = "UTF8";
  std::string Role;
  std::optional<std::string> Command;  // -c
  std::optional<std::string> File;     // -f
  std::optional<OutputFormat> Format;  // unset: table on a terminal, CSV otherwise
  std::vector<Parameter> Parameters;
  const SchemaName* Schema = nullptr;
  std::string SchemaObject;  // the optional name after --schema NAME
  ISOLEVEL Isolation = ISOLATIONLEVEL_READCOMMITTED;
  bool Rollback = false;
  bool Continue = false;
  bool Register = false;
  bool Unregister = false;
  bool Demo = false;
};

// What the command line asks for: options to run with, or text to print and
// an exit status (help, or a usage error as one line).
struct CommandLine {
  std::optional<Options> Run;
  std::string Output;  // help text for standard output
  std::string Error;   // usage error for standard error
  int ExitStatus = 0;
};

// `environmentPassword` is ZIB_PASSWORD's value, if set.
CommandLine ParseCommandLine(int argc, const char* const argv[], const char* environmentPassword);

inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

}  // namespace zibsql
