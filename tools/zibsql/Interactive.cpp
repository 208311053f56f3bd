/*
 * Runs the interactive prompt loop: each line read through libedit is fed, with a newline, to a
 * ScriptSplitter, and each statement it completes goes to the ScriptRunner at once. The history
 * file under HOME is read before the loop and written after it.
 */
#include "Interactive.h"

#include <editline/readline.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zibsql {

namespace {

std::string HistoryFile() {
  const char* home = std::getenv("HOME");
  // An unset or relative HOME gives an empty path, which turns off reading and writing the history
  // file.
  return home && home[0] == '/' ? std::string(home) + "/.zibsql_history" : std::string();
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

void RunInteractive(ScriptRunner& runner) {
  std::string history = HistoryFile();
  using_history();
  if (!history.empty()) read_history(history.c_str());
  runner.Out() << "zibsql: statements end with ';'; \\q leaves.\n" << std::flush;
  ScriptSplitter splitter;
  while (true) {
    char* line = readline(splitter.Pending() ? "CON> " : "SQL> ");
    if (!line) {
      runner.Out() << '\n';
      break;
    }
    std::string text(line);
    std::free(line);
    std::string trimmed = Trim(text);
    // \q leaves only between statements; inside an unfinished statement it goes to the splitter as
    // text.
    if (!splitter.Pending() && trimmed == "\\q") break;
    if (!trimmed.empty()) add_history(text.c_str());
    splitter.Feed(text);
    splitter.Feed("\n");
    while (auto statement = splitter.Next()) runner.Run(*statement);
    runner.Out().flush();
  }
  if (!history.empty()) write_history(history.c_str());
}

}  // namespace zibsql
