/*
 * Runs each statement through ExecuteStatement with one result writer and keeps the connection's
 * transaction in step: COMMIT and ROLLBACK go to the connection itself and a new transaction
 * begins, and schema changes are committed right after they run. A SIGINT handler is installed
 * only while one statement runs and sets a flag that the rowset reader polls. Failures are counted
 * and printed as error lines, and unless Continue is set the first one stops RunScript.
 */
#include "ScriptRunner.h"

#include <csignal>

#include "ErrorLine.h"
#include "ProgressLine.h"
#include "StatementExecution.h"
#include "StatementKind.h"
#include "ToolError.h"

namespace zibsql {

namespace {

volatile std::sig_atomic_t Interrupted = 0;

extern "C" void OnInterrupt(int) { Interrupted = 1; }

// Ctrl-C while a statement runs stops reading its result (which is then
// closed properly) instead of ending the process half-way through output.
class InterruptGuard {
 public:
  // The flag is reset for each statement, so a Ctrl-C from an earlier one does not stop this one;
  // sa_flags stays zero, and the previous handler is kept for the destructor to restore.
  InterruptGuard() {
    Interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
  }
  ~InterruptGuard() { sigaction(SIGINT, &previous_, nullptr); }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace

ScriptRunner::ScriptRunner(Connection& connection, RunSettings settings, std::ostream& out, std::ostream& err)
    : connection_(connection),
      settings_(std::move(settings)),
      out_(out),
      err_(err),
      writer_(MakeResultWriter(settings_.Format, out)) {}

void ScriptRunner::Note(const std::string& text) {
  // Machine-readable output keeps to the results; notes go beside it.
  (settings_.Format == OutputFormat::Table ? out_ : err_) << text << '\n';
}

void ScriptRunner::Execute(const Statement& statement) {
  StatementKind kind = ClassifyStatement(statement.Text);
  // These are not sent to the provider: the connection ends its transaction, and Begin starts the
  // next one with the configured isolation level.
  if (kind == StatementKind::Commit || kind == StatementKind::Rollback) {
    if (kind == StatementKind::Commit)
      connection_.Commit();
    else
      connection_.Rollback();
    connection_.Begin(settings_.Isolation);
    return;
  }
  InterruptGuard guard;
  ReadOptions options;
  options.Interrupted = [] { return Interrupted != 0; };
  std::optional<ProgressLine> progress;
  if (settings_.Progress) {
    progress.emplace(ProgressLine::Clock::now());
    options.Progress = [&](uint64_t rows) {
      if (auto text = progress->Update(rows, ProgressLine::Clock::now())) err_ << *text << std::flush;
    };
  }
  // Its destructor runs whether or not ExecuteStatement throws, so a started progress line is
  // always finished.
  struct ProgressEnd {
    std::optional<ProgressLine>& Line;
    std::ostream& Err;
    ~ProgressEnd() {
      if (Line) Err << Line->Finish() << std::flush;
    }
  } progressEnd{progress, err_};

  Execution execution = ExecuteStatement(connection_, statement.Text, settings_.Parameters, *writer_, options);
  if (kind == StatementKind::SchemaChange) {
    connection_.Commit();
    connection_.Begin(settings_.Isolation);
  } else if (kind == StatementKind::DataChange && !execution.HasResult) {
    Note(std::to_string(execution.RowsAffected) + (execution.RowsAffected == 1 ? " row affected" : " rows affected"));
  }
}

bool ScriptRunner::Run(const Statement& statement) {
  if (settings_.Echo) out_ << "SQL> " << statement.Text << ";\n";
  try {
    Execute(statement);
    return true;
  } catch (const std::exception& error) {
    std::string where = settings_.Source.empty() ? "line " + std::to_string(statement.Line)
                                                 : settings_.Source + ":" + std::to_string(statement.Line);
    Report(where, error);
    if (!settings_.Continue) stopped_ = true;
    return false;
  }
}

void ScriptRunner::Report(const std::string& where, const std::exception& error) {
  ++failures_;
  // Results written so far are flushed before the error line, so output that went to out_ precedes
  // it.
  out_.flush();
  auto* tool = dynamic_cast<const ToolError*>(&error);
  err_ << FormatErrorLine(where, error.what(), tool ? tool->Result() : std::nullopt) << std::endl;
}

void ScriptRunner::RunScript(std::string_view script) {
  ScriptSplitter splitter;
  splitter.Feed(script);
  while (!stopped_) {
    auto statement = splitter.Next();
    // When no terminated statement is left, Finish takes the unterminated rest; the next pass then
    // finds nothing and the loop ends.
    if (!statement) statement = splitter.Finish();
    if (!statement) break;
    Run(*statement);
  }
}

}  // namespace zibsql
