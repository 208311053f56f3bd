#include "registry/registry_state.h"

#include "registry/registry_failure.h"

namespace zib::registry {

namespace {

struct PredefinedRoot {
  uint32_t value;
  size_t rootIndex;  // into kRootNames
};

constexpr PredefinedRoot kPredefinedRoots[] = {
    {0x80000000u, 0},
    {0x80000001u, 1},
    {0x80000002u, 2},
    {0x80000003u, 3},
};

uintptr_t HandleValue(HKEY key) { return reinterpret_cast<uintptr_t>(key); }

// Opened handles are multiples of four below 2^34, apart from the predefined
// values, which are sign-extended 32-bit numbers.
HKEY HandleFromId(uint32_t id) { return reinterpret_cast<HKEY>(static_cast<uintptr_t>(id) << 2); }

bool IdFromHandle(HKEY key, uint32_t& id) {
  uintptr_t value = HandleValue(key);
  if ((value & 3) != 0 || (value >> 2) > 0xFFFFFFFFu) return false;
  id = static_cast<uint32_t>(value >> 2);
  return true;
}

const PredefinedRoot* FindPredefined(HKEY key) {
  for (const auto& root : kPredefinedRoots) {
    if (HandleValue(key) == static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(root.value))))
      return &root;
  }
  return nullptr;
}

}  // namespace

HKEY RegistryState::AddHandle(KeyPath path, REGSAM access) {
  while (FNextId == 0 || FHandles.count(FNextId) != 0) ++FNextId;
  uint32_t id = FNextId++;
  FHandles.emplace(id, OpenKey{std::move(path), access});
  return HandleFromId(id);
}

OpenKey RegistryState::Resolve(HKEY key) const {
  if (const PredefinedRoot* root = FindPredefined(key))
    return OpenKey{{std::u16string(kRootNames[root->rootIndex])}, KEY_ALL_ACCESS};
  uint32_t id = 0;
  if (!IdFromHandle(key, id)) Fail(ERROR_INVALID_HANDLE);
  auto it = FHandles.find(id);
  if (it == FHandles.end()) Fail(ERROR_INVALID_HANDLE);
  return it->second;
}

bool RegistryState::Close(HKEY key) {
  if (FindPredefined(key) != nullptr) return true;
  uint32_t id = 0;
  return IdFromHandle(key, id) && FHandles.erase(id) > 0;
}

RegistryState& State() {
  static RegistryState* state = new RegistryState;
  return *state;
}

}  // namespace zib::registry
