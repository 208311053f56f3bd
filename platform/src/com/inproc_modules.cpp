#include "com/inproc_modules.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "comobj/errors.h"

namespace zib::com {

namespace {

struct ModuleCache {
  std::mutex mutex;
  std::map<std::string, LPFNGETCLASSOBJECT> entries;  // by registered path
};

// Never destroyed: the modules it names stay loaded until the process ends.
ModuleCache& Cache() {
  static ModuleCache* cache = new ModuleCache;
  return *cache;
}

}  // namespace

LPFNGETCLASSOBJECT LoadInprocServer(const std::string& path) {
  ModuleCache& cache = Cache();
  {
    std::lock_guard<std::mutex> guard(cache.mutex);
    if (auto it = cache.entries.find(path); it != cache.entries.end()) return it->second;
  }

  // Loading runs the module's start-up code, which may itself create objects,
  // so no lock is held here; dlopen hands every caller the same module.
  // A bare name is looked up along the library path, like LoadLibrary does.
  bool hasDirectory = path.find('/') != std::string::npos;
  struct stat st {};
  if (path.empty() || (hasDirectory && ::stat(path.c_str(), &st) != 0 && errno == ENOENT))
    OleError(CO_E_DLLNOTFOUND);
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) OleError(hasDirectory ? CO_E_ERRORINDLL : CO_E_DLLNOTFOUND);
  auto entry = reinterpret_cast<LPFNGETCLASSOBJECT>(::dlsym(module, "DllGetClassObject"));
  if (entry == nullptr) {
    ::dlclose(module);
    OleError(CO_E_ERRORINDLL);
  }
  std::lock_guard<std::mutex> guard(cache.mutex);
  return cache.entries.emplace(path, entry).first->second;
}

}  // namespace zib::com
