#include "IBClientLibrary.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "IBErrors.h"

namespace {

// The client library's file name on this platform (Firebird's libfbclient).
constexpr const char* DefaultLibraryName = "libfbclient.so.2";

template <auto Member>
using TEntryType = std::remove_reference_t<decltype(std::declval<TIBEntryPoints&>().*Member)>;

template <auto Member>
void AssignEntry(TIBEntryPoints& Entries, FARPROC Address) {
  // Through void(*)(), the generic function pointer type, to the entry's own.
  Entries.*Member = reinterpret_cast<TEntryType<Member>>(reinterpret_cast<void (*)()>(Address));
}

// A name fixed at compile time, so that each substitute is its own function.
template <size_t N>
struct TFixedName {
  constexpr TFixedName(const char (&Text)[N]) { std::copy_n(Text, N, this->Text); }
  char Text[N];
};

template <TFixedName Name, typename F>
struct TSubstitute;

template <TFixedName Name, typename R, typename... A>
struct TSubstitute<Name, R (*)(A...)> {
  [[noreturn]] static R Call(A...) { RaiseClientError(ceIB60Feature, {Name.Text}); }
};

template <auto Member, TFixedName Name>
void InstallSubstitute(TIBEntryPoints& Entries) {
  Entries.*Member = &TSubstitute<Name, TEntryType<Member>>::Call;
}

struct TRequiredEntry {
  const char* Name;
  void (*Assign)(TIBEntryPoints&, FARPROC);
};

struct TVersion6Entry {
  const char* Name;
  void (*Assign)(TIBEntryPoints&, FARPROC);
  void (*Substitute)(TIBEntryPoints&);
};

#define ZIB_REQUIRED(name) {#name, &AssignEntry<&TIBEntryPoints::name>},
#define ZIB_VERSION6(name, reported) \
  {#name, &AssignEntry<&TIBEntryPoints::name>, &InstallSubstitute<&TIBEntryPoints::name, reported>},

constexpr TRequiredEntry RequiredEntries[] = {ZIB_IB_REQUIRED_ENTRIES(ZIB_REQUIRED)};

// The first entry decides the version.
constexpr TVersion6Entry Version6Entries[] = {ZIB_IB_VERSION6_ENTRIES(ZIB_VERSION6)};

#undef ZIB_REQUIRED
#undef ZIB_VERSION6

struct TBinding {
  std::mutex Lock;  // only one thread loads
  std::atomic<bool> Loaded{false};
  HMODULE Handle = nullptr;
  int Version = 0;
  char Path[4096] = {};  // empty: DefaultLibraryName
  TIBEntryPoints Entries;
};
// Nothing to destroy: at process exit the module's unload function frees the
// library after static destructors have run, and must still find the binding.
static_assert(std::is_trivially_destructible_v<TBinding>);

TBinding& Binding() {
  static TBinding binding;
  return binding;
}

bool HandleIsValid(HMODULE Handle) { return reinterpret_cast<uintptr_t>(Handle) > 32; }

// The runtime's message for the last operating-system error: the system's
// text without its trailing line break and full stop.
[[noreturn]] void RaiseLastOSError() {
  DWORD code = GetLastError();
  char text[512] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (static_cast<unsigned char>(text[length - 1]) <= ' ' || text[length - 1] == '.')) --length;
  throw EOSError(code, FormatText("Win32 Error.  Code: %d.\n%s",
                                  {static_cast<int64_t>(code), std::string_view(text, length)}));
}

void Unload(TBinding& Bound) {
  Bound.Loaded = false;
  if (HandleIsValid(Bound.Handle)) FreeLibrary(Bound.Handle);
  Bound.Handle = nullptr;
  Bound.Version = 0;
  Bound.Entries = TIBEntryPoints();
}

FARPROC Resolve(TBinding& Bound, const char* Name) {
  FARPROC address = GetProcAddress(Bound.Handle, Name);
  if (!address) {
    DWORD code = GetLastError();
    Unload(Bound);
    SetLastError(code);
    RaiseLastOSError();
  }
  return address;
}

// A load that stops at a missing entry point frees the library again, so a
// half-bound table is never used and the next attempt loads from scratch.
void Load(TBinding& Bound) {
  Bound.Handle = LoadLibraryA(Bound.Path[0] != '\0' ? Bound.Path : DefaultLibraryName);
  if (!HandleIsValid(Bound.Handle)) {
    Bound.Handle = nullptr;
    return;
  }
  for (const auto& entry : RequiredEntries) entry.Assign(Bound.Entries, Resolve(Bound, entry.Name));
  Bound.Version = 6;
  if (GetProcAddress(Bound.Handle, Version6Entries[0].Name)) {
    for (const auto& entry : Version6Entries) entry.Assign(Bound.Entries, Resolve(Bound, entry.Name));
  } else {
    Bound.Version = 5;
    for (const auto& entry : Version6Entries) entry.Substitute(Bound.Entries);
  }
  Bound.Loaded = true;
}

}  // namespace

void EnsureClientLibrary() {
  TBinding& b = Binding();
  if (b.Loaded) return;
  {
    std::lock_guard<std::mutex> guard(b.Lock);
    if (!b.Loaded) Load(b);
  }
  if (!b.Loaded) RaiseClientError(ceLibraryNotFound, {""});
}

int ClientVersion() {
  EnsureClientLibrary();
  return Binding().Version;
}

const TIBEntryPoints& ClientLibrary() {
  EnsureClientLibrary();
  return Binding().Entries;
}

void SetClientLibraryPath(const std::string& Path) {
  TBinding& b = Binding();
  std::lock_guard<std::mutex> guard(b.Lock);
  if (Path.size() >= sizeof b.Path) throw std::length_error("client library path too long");
  Unload(b);
  Path.copy(b.Path, Path.size());
  b.Path[Path.size()] = '\0';
}

void FreeClientLibrary() {
  TBinding& b = Binding();
  std::lock_guard<std::mutex> guard(b.Lock);
  Unload(b);
}
