/*
 * Starts the program under test in a child process, either on pipes for standard input, output and
 * error (RunProgram) or on a pseudo-terminal (TerminalSession). Both fork, apply the environment
 * changes in the child and exec the program, with exit status 127 if exec fails. RunProgram writes
 * the input and reads both outputs in one poll loop so that no full pipe stalls the child, then
 * reaps it. TerminalSession keeps a transcript of everything read: WaitFor searches it from a mark
 * past the previous match, Type sends keystrokes, and Wait drains the rest before reaping.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace zibsql::test {

namespace {

// This runs in the child after fork, so only the child's environment changes. An empty value
// unsets the variable, so no variable can be set to an empty string this way.
void ApplyEnvironment(const Environment& environment) {
  for (const auto& [name, value] : environment) {
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
}

// execv takes a null-terminated char* array whose first entry is the program, and the const_casts
// fit its signature. _exit skips the atexit handlers and the stdio buffers the child copied from
// the parent.
[[noreturn]] void Exec(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int WaitStatus(int pid) {
  int status = 0;
  // waitpid is retried when a signal interrupts it. A child that did not exit normally, such as
  // one killed by a signal, gives -1.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const Environment& environment, const std::string& input) {
  // Index 0 of each pair is the read end and index 1 the write end.
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Once dup2 is done, the original descriptors close so that only 0, 1 and 2 stay open; any
    // extra copy of a write end would keep its reader from ever seeing end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    ApplyEnvironment(environment);
    Exec(program, args);
  }
  // The parent closes the ends the child uses, because out and err reach end of file only when
  // every write end is closed.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // With SIGPIPE ignored, writing to a child that has stopped reading returns an error instead of
  // ending the test process. The setting stays in force for the rest of the process.
  signal(SIGPIPE, SIG_IGN);
  ProcessResult result;
  size_t written = 0;
  // With no input, standard input closes at once, so the child's first read sees end of file.
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  std::string* sinks[] = {&result.Out, &result.Err};
  int open = 2;
  while (open > 0 || in[1] >= 0) {
    // poll ignores a descriptor of -1, so closed streams drop out without rebuilding the array.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // Sixty seconds with no activity, or a poll error, ends the loop, and whatever was collected
    // is returned.
    if (poll(fds, 3, 60000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[8192];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        // A read of 0 (end of file) or an error closes that stream and counts it as done.
        close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --open;
      }
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // After a short write the rest waits for the next round; a failed write, or all input sent,
      // closes standard input.
      if (n <= 0 || written == input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  // Closes whatever stayed open when the loop ended early.
  for (int fd : {out[0], err[0], in[1]})
    if (fd >= 0) close(fd);
  result.Status = WaitStatus(pid);
  return result;
}

TerminalSession::TerminalSession(const std::string& program, const std::vector<std::string>& args,
                                 const Environment& environment) {
  // forkpty gives the child a new terminal as its standard input, output and error, and puts the
  // parent's side in master_.
  pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    ApplyEnvironment(environment);
    // TERM is set after the given environment, so the child always sees a dumb terminal.
    setenv("TERM", "dumb", 1);
    Exec(program, args);
  }
}

TerminalSession::~TerminalSession() {
  // A child still running is killed and reaped. Wait sets pid_ to -1, so a child already reaped is
  // left alone.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitStatus(pid_);
  }
  if (master_ >= 0) close(master_);
}

bool TerminalSession::WaitFor(const std::string& text, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The search starts at mark_, so text found by an earlier call is not found twice, and a match
    // moves mark_ past its end.
    size_t found = transcript_.find(text, mark_);
    if (found != std::string::npos) {
      mark_ = found + text.size();
      return true;
    }
    // The time left is worked out again each round, so several reads together never wait past the
    // deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // the child closed the terminal
    transcript_.append(buffer, static_cast<size_t>(n));
  }
}

void TerminalSession::Type(const std::string& text) {
  size_t written = 0;
  // write may take only part of the text, so it loops until all is written, and an error drops the
  // rest.
  while (written < text.size()) {
    ssize_t n = write(master_, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
}

int TerminalSession::Wait() {
  // Drain what is left so that the child never blocks on a full terminal.
  char buffer[4096];
  while (true) {
    pollfd fd{master_, POLLIN, 0};
    // The drain stops after 30 seconds with no output, at end of file, or on a read error such as
    // the child closing the terminal.
    if (poll(&fd, 1, 30000) <= 0) break;
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    transcript_.append(buffer, static_cast<size_t>(n));
  }
  int status = WaitStatus(pid_);
  // With pid_ cleared, the destructor neither kills nor waits for a child that is already reaped.
  pid_ = -1;
  return status;
}

}  // namespace zibsql::test
