// Runs zibsql as a child process, as a user would from a shell: with
// arguments, an environment of the test's own (private registry, home and
// cache folders), standard input from a string or a pseudo-terminal.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace zibsql::test {

struct ProcessResult {
  int Status = -1;  // exit status; -1 when killed or not started
  std::string Out;
  std::string Err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The program with these arguments; `environment` is added to this process's,
// and an entry with an empty value removes the variable.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const Environment& environment, const std::string& input = {});

// A child on a pseudo-terminal (standard input, output and error), for the
// interactive prompt.
class TerminalSession {
 public:
  TerminalSession(const std::string& program, const std::vector<std::string>& args, const Environment& environment);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Reads until the output since the last call contains `text`; false on timeout or end.
  bool WaitFor(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(30));
  void Type(const std::string& text);
  // Waits for the child's end; its exit status.
  int Wait();
  // Everything read so far.
  const std::string& Transcript() const { return transcript_; }

 private:
  int master_ = -1;
  int pid_ = -1;
  std::string transcript_;
  size_t mark_ = 0;
};

}  // namespace zibsql::test
