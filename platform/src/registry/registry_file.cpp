#include "registry/registry_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "registry/registry_failure.h"
#include "registry/registry_format.h"

namespace zib::registry {

namespace {

std::string SystemError(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// Closes a descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : FFd(fd) {}
  ~FileDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return FFd; }
  int release() {
    int fd = FFd;
    FFd = -1;
    return fd;
  }

 private:
  int FFd;
};

bool ReadAll(int fd, std::string& out) {
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string ParentDirectory(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// mkdir -p; true when the directory exists afterwards.
bool MakeDirectories(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = ParentDirectory(dir);
  if (parent != dir && !MakeDirectories(parent)) return false;
  return ::mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace

bool RegistryFile::Stamp::operator==(const Stamp& other) const {
  if (exists != other.exists) return false;
  if (!exists) return true;
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

std::string DefaultRegistryPath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string homeDir;
    if (home != nullptr && home[0] != '\0') {
      homeDir = home;
    } else {
      struct passwd entry {};
      struct passwd* found = nullptr;
      std::vector<char> buffer(16384);
      if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        homeDir = found->pw_dir;
      else
        homeDir = "/tmp";
    }
    base = homeDir + "/.local/share";
  }
  return base + "/zibplatform/registry";
}

RegistryFile::RegistryFile() : FPath(DefaultRegistryPath()), FTree(MakeTop()) {}

void RegistryFile::SetPath(const std::string& path) {
  FPath = path.empty() ? DefaultRegistryPath() : path;
  FTree = MakeTop();
  FLoaded = false;
  FDamaged = false;
  FStamp = Stamp{};
  FLastError.clear();
}

void RegistryFile::Refuse(int code, const std::string& message) {
  FLastError = message;
  Fail(code);
}

RegistryFile::Stamp RegistryFile::CurrentStamp() {
  struct stat st {};
  Stamp stamp;
  if (::stat(FPath.c_str(), &st) != 0) {
    if (errno == ENOENT) return stamp;
    Refuse(ERROR_CANTREAD, SystemError("cannot examine registry file", FPath, errno));
  }
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  return stamp;
}

void RegistryFile::Refresh() {
  Stamp now = CurrentStamp();
  if (FLoaded && now == FStamp) {
    if (FDamaged) Fail(FDamageCode);
    return;
  }
  // Whatever happens below, this version of the file has been looked at.
  FLoaded = true;
  FStamp = now;
  FDamaged = false;
  if (!now.exists) {
    FTree = MakeTop();
    FLastError.clear();
    return;
  }
  std::string text;
  {
    FileDescriptor fd(::open(FPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 || !ReadAll(fd.get(), text)) {
      FDamaged = true;
      FDamageCode = ERROR_CANTREAD;
      Refuse(ERROR_CANTREAD, SystemError("cannot read registry file", FPath, errno));
    }
  }
  RegKey parsed = MakeTop();
  std::string error;
  if (!ParseRegistry(text, parsed, error)) {
    FDamaged = true;
    FDamageCode = ERROR_BADDB;
    Refuse(ERROR_BADDB, "registry file " + FPath + " is damaged, " + error);
  }
  FTree = std::move(parsed);
  FLastError.clear();
}

const RegKey& RegistryFile::Read() {
  Refresh();
  return FTree;
}

void RegistryFile::Save(const RegKey& tree) {
  std::string text = SerializeRegistry(tree);
  std::string temp = FPath + ".XXXXXX";
  FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) Refuse(ERROR_CANTWRITE, SystemError("cannot create a file beside", FPath, errno));
  mode_t mode = 0644;
  struct stat st {};
  if (::stat(FPath.c_str(), &st) == 0) mode = st.st_mode & 07777;
  bool written = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), text) && ::fsync(fd.get()) == 0;
  int error = errno;
  bool closed = ::close(fd.release()) == 0;
  if (written && !closed) error = errno;
  if (!written || !closed || ::rename(temp.c_str(), FPath.c_str()) != 0) {
    if (written && closed) error = errno;
    ::unlink(temp.c_str());
    Refuse(ERROR_CANTWRITE, SystemError("cannot write registry file", FPath, error));
  }
  FileDescriptor dir(::open(ParentDirectory(FPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

void RegistryFile::Write(const std::function<bool(RegKey&)>& change) {
  if (!MakeDirectories(ParentDirectory(FPath)))
    Refuse(ERROR_CANTWRITE, SystemError("cannot create the directory of", FPath, errno));
  std::string lockPath = FPath + ".lock";
  FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (lock.get() < 0) Refuse(ERROR_CANTWRITE, SystemError("cannot open lock file", lockPath, errno));
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) Refuse(ERROR_CANTWRITE, SystemError("cannot lock", lockPath, errno));
  }
  // Read the file again whatever its stamp says: another writer's file may
  // carry a reused inode, the same size and a time stamp of the same tick.
  FLoaded = false;
  Refresh();
  RegKey copy(FTree);
  if (!change(copy)) return;
  Save(copy);
  FTree = std::move(copy);
  FStamp = CurrentStamp();
  FLastError.clear();
}

}  // namespace zib::registry
