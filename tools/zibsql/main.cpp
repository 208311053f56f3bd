// zibsql: the command-line consumer of the ZIB OLE DB provider.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Connection.h"
#include "Demo.h"
#include "ErrorLine.h"
#include "Interactive.h"
#include "Options.h"
#include "Registration.h"
#include "SchemaListing.h"
#include "ScriptFile.h"
#include "ScriptRunner.h"
#include "ToolError.h"
#include "objbase.h"

using namespace zibsql;

namespace {

// COM for this thread, for as long as the program runs.
class ComApartment {
 public:
  // S_FALSE (already initialised) also counts as success and must be balanced by CoUninitialize,
  // which is why the destructor tests SUCCEEDED rather than S_OK.
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  HRESULT Result() const { return result_; }

 private:
  HRESULT result_;
};

void ReportRegistered() {
  std::cerr << "zibsql: registered the provider " << ProviderModulePath() << " in " << RegistryFilePath() << '\n';
}

int Run(const Options& options) {
  bool stdoutTerminal = isatty(STDOUT_FILENO);
  // An explicit format wins; otherwise a terminal gets the table and a pipe or file gets CSV.
  OutputFormat format = options.Format.value_or(stdoutTerminal ? OutputFormat::Table : OutputFormat::Csv);
  // Registration, unregistration and the demo return before any script is read or connection
  // opened.
  if (options.Register) {
    RegisterProvider();
    ReportRegistered();
    return 0;
  }
  if (options.Unregister) {
    UnregisterProvider();
    std::cerr << "zibsql: removed the provider's registration from " << RegistryFilePath() << '\n';
    return 0;
  }
  if (options.Demo) return RunDemo(options, format, std::cout, std::cerr);

  // The input is read before connecting, so that a bad file costs nothing.
  std::optional<std::string> script = options.Command;
  if (options.File) script = ReadScriptFile(*options.File);
  // Prompting happens only when no script or schema listing is asked for and stdin is a terminal.
  bool interactive = !script && !options.Schema && isatty(STDIN_FILENO);

  // Reports on stderr only when this call had to register the provider.
  if (EnsureProviderRegistered()) ReportRegistered();
  Connection connection({options.Database, options.User, options.Password, options.Charset, options.Role});
  connection.Begin(options.Isolation);

  RunSettings settings;
  settings.Format = format;
  settings.Parameters = options.Parameters;
  settings.Isolation = options.Isolation;
  // An interactive session keeps going after a failed statement instead of stopping.
  settings.Continue = options.Continue || interactive;
  settings.Progress = isatty(STDERR_FILENO);
  if (options.File) settings.Source = *options.File;
  ScriptRunner runner(connection, settings, std::cout, std::cerr);

  if (options.Schema) {
    try {
      ListSchema(connection, *options.Schema, options.SchemaObject, runner.Writer());
    } catch (const std::exception& error) {
      runner.Report("", error);
    }
  } else if (script) {
    runner.RunScript(*script);
  } else if (interactive) {
    RunInteractive(runner);
  } else {
    ScriptSplitter splitter;
    char chunk[65536];
    // Testing gcount rather than the stream keeps the final short chunk, since read sets failbit
    // when it gets fewer bytes than asked; each complete statement runs as soon as it is split
    // out, before the input ends.
    while (!runner.Stopped() && std::cin.read(chunk, sizeof chunk).gcount() > 0) {
      splitter.Feed(std::string_view(chunk, static_cast<size_t>(std::cin.gcount())));
      while (!runner.Stopped())
        if (auto statement = splitter.Next())
          runner.Run(*statement);
        else
          break;
    }
    // Text left after the input ends is handed over as a last statement, unless a failure already
    // stopped the run.
    if (!runner.Stopped())
      if (auto statement = splitter.Finish()) runner.Run(*statement);
  }

  // A script stopped by a failure leaves the database as it was before it
  // (schema changes aside, which are committed as they run).
  if (runner.Stopped() || options.Rollback)
    connection.Rollback();
  else
    connection.Commit();
  // Any failure, even in a run that continued past it, gives ExitFailure.
  return runner.Failures() ? ExitFailure : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line = ParseCommandLine(argc, argv, std::getenv("ZIB_PASSWORD"));
  // Nothing to run, as for help or a usage error: print what the parser produced and exit with its
  // status.
  if (!line.Run) {
    std::cout << line.Output;
    if (!line.Error.empty()) std::cerr << line.Error << '\n';
    return line.ExitStatus;
  }
  // Declared here so the apartment outlives everything Run creates, including the connection, and
  // CoUninitialize runs last.
  ComApartment com;
  if (FAILED(com.Result())) {
    std::cerr << FormatErrorLine("", "cannot initialise COM", com.Result()) << '\n';
    return ExitFailure;
  }
  try {
    return Run(*line.Run);
  } catch (const ToolError& error) {
    std::cerr << FormatErrorLine("", error.what(), error.Result()) << '\n';
  } catch (const std::exception& error) {
    std::cerr << FormatErrorLine("", error.what(), std::nullopt) << '\n';
  }
  return ExitFailure;
}
