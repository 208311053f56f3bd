// The registry file behind the in-memory tree: read lazily, read again when
// another writer changed it, written whole and atomically.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>

#include "registry/registry_tree.h"

namespace zib::registry {

class RegistryFile {
 public:
  RegistryFile();

  // An empty path selects the default file.
  void SetPath(const std::string& path);
  const std::string& Path() const { return FPath; }
  const std::string& LastError() const { return FLastError; }

  // The tree as the file holds it now. Throws RegFailure: ERROR_BADDB for a
  // damaged file, ERROR_CANTREAD for one that cannot be read.
  const RegKey& Read();

  // Applies `change` to a copy of the current tree and, when it reports a
  // change, writes the copy to the file and keeps it. The whole step holds a
  // lock shared with other processes. Throws RegFailure (ERROR_CANTWRITE when
  // the file cannot be written, leaving file and tree as they were).
  void Write(const std::function<bool(RegKey&)>& change);

 private:
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const Stamp& other) const;
  };

  Stamp CurrentStamp();
  void Refresh();
  [[noreturn]] void Refuse(int code, const std::string& message);
  void Save(const RegKey& tree);

  std::string FPath;
  RegKey FTree;
  bool FLoaded = false;
  bool FDamaged = false;
  int FDamageCode = 0;
  Stamp FStamp;
  std::string FLastError;
};

// $XDG_DATA_HOME/zibplatform/registry, else ~/.local/share/zibplatform/registry.
std::string DefaultRegistryPath();

}  // namespace zib::registry
