/*
 * Reads a whole file into a string through POSIX calls, throwing a ToolError with strerror's text
 * when it cannot.
 */
#include "ScriptFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ToolError.h"

namespace zibsql {

std::string ReadScriptFile(const std::string& path) {
  auto fail = [&](int error) { return ToolError("cannot read " + path + ": " + std::strerror(error)); };
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail(errno);
  struct stat info {};
  // open succeeds on a directory, so a directory is rejected here with EISDIR.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    throw fail(EISDIR);
  }
  std::string text;
  char chunk[65536];
  while (true) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved first because close may change it.
      int error = errno;
      close(fd);
      throw fail(error);
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

}  // namespace zibsql
