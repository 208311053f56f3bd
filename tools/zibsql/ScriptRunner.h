// Runs statements one after the other in the connection's transaction:
// COMMIT and ROLLBACK end it and start the next, a schema change is committed
// at once so that later statements see it, and a failed statement prints its
// error line and stops the script unless the run goes on after failures.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Connection.h"
#include "OutputFormat.h"
#include "Parameters.h"
#include "ResultWriter.h"
#include "ScriptSplitter.h"

namespace zibsql {

struct RunSettings {
  OutputFormat Format = OutputFormat::Table;
  std::vector<Parameter> Parameters;
  ISOLEVEL Isolation = ISOLATIONLEVEL_READCOMMITTED;
  bool Continue = false;
  bool Progress = false;  // a progress line on the error stream while long results are read
  bool Echo = false;      // each statement is printed before it runs
  std::string Source;     // file name for error lines; empty: "line N"
};

class ScriptRunner {
 public:
  ScriptRunner(Connection& connection, RunSettings settings, std::ostream& out, std::ostream& err);
  // Runs one statement; false when it failed (its error line is printed).
  bool Run(const Statement& statement);
  // Runs the statements of a whole text until one fails (unless Continue).
  void RunScript(std::string_view script);
  bool Stopped() const { return stopped_; }
  int Failures() const { return failures_; }
  // Prints an error line for a failure outside a statement.
  void Report(const std::string& where, const std::exception& error);
  ResultWriter& Writer() { return *writer_; }
  std::ostream& Out() { return out_; }

 private:
  void Execute(const Statement& statement);
  void Note(const std::string& text);

  Connection& connection_;
  RunSettings settings_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<ResultWriter> writer_;
  bool stopped_ = false;
  int failures_ = 0;
};

}  // namespace zibsql
