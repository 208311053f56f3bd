// The module-wide trace log.
#include "ZIBTraceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string_view>

TStringList* TraceLog = nullptr;

namespace {

constexpr mode_t TraceLogMode = S_IRUSR | S_IWUSR;

std::mutex& TraceLogLock() {
  static std::mutex lock;
  return lock;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// A new file beside the old one, renamed over it: the mode is the log's own
// whatever the old file had, and a link of that name is replaced, not followed.
bool ReplaceFile(const std::string& fileName, std::string_view text) {
  std::string temp = fileName + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool written = ::fchmod(fd, TraceLogMode) == 0 && WriteAll(fd, text);
  bool closed = ::close(fd) == 0;
  if (written && closed && ::rename(temp.c_str(), fileName.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

// Where no file can be made beside it (a folder the process may not write),
// an existing regular file of ours is rewritten in place, once it is private
// (never waiting on a pipe of that name).
bool RewriteFile(const std::string& fileName, std::string_view text) {
  int fd = ::open(fileName.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool written = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, TraceLogMode) == 0 &&
                 ::ftruncate(fd, 0) == 0 && WriteAll(fd, text);
  bool closed = ::close(fd) == 0;
  return written && closed;
}

}  // namespace

void CreateTraceLog() {
  std::lock_guard<std::mutex> guard(TraceLogLock());
  if (!TraceLog) TraceLog = new TStringList();
}

void AddTraceLine(std::string_view head, std::string_view text) {
  std::lock_guard<std::mutex> guard(TraceLogLock());
  if (!TraceLog) return;
  std::string line;
  line.reserve(head.size() + text.size());
  line.append(head).append(text);
  TraceLog->Add(line);
}

bool SaveTraceLog(const TStringList& log, const std::string& fileName) {
  std::string text = log.Text();
  return ReplaceFile(fileName, text) || RewriteFile(fileName, text);
}

void SaveAndFreeTraceLog(const std::string& fileName) {
  std::lock_guard<std::mutex> guard(TraceLogLock());
  if (!TraceLog) return;
  SaveTraceLog(*TraceLog, fileName);
  delete TraceLog;
  TraceLog = nullptr;
}
