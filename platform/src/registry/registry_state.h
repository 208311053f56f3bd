// The process's registry: its file and tree, the open key handles, and the
// one mutex every registry call holds.
#pragma once

#include <map>
#include <mutex>

#include "registry/registry_file.h"
#include "registry/registry_tree.h"
#include "winreg.h"

namespace zib::registry {

struct OpenKey {
  KeyPath path;
  REGSAM access = 0;
};

class RegistryState {
 public:
  std::mutex mutex;
  RegistryFile file;

  // Handles are numbers from a counter, looked up in a map; never addresses.
  HKEY AddHandle(KeyPath path, REGSAM access);
  // The key behind a handle or a predefined root; ERROR_INVALID_HANDLE otherwise.
  OpenKey Resolve(HKEY key) const;
  // False for an unknown handle; predefined roots close as a no-op.
  bool Close(HKEY key);

 private:
  std::map<uint32_t, OpenKey> FHandles;
  uint32_t FNextId = 1;
};

// Created on first use and never destroyed, so calls made while the process
// exits still find it.
RegistryState& State();

}  // namespace zib::registry
