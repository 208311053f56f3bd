/*
 * Registers or unregisters the provider by loading its module, the one in lib beside the program's
 * bin directory, and calling its self-registration entry point; failures become ToolErrors.
 * RegisteredModule reads back the module path the registry holds under the CLSID of the ProgID.
 * EnsureProviderRegistered uses that path to register only when the file is missing.
 */
#include "Registration.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "ToolError.h"
#include "objbase.h"
#include "winbase.h"
#include "winreg.h"
#include "zibregistry.h"
#include "zibtext.h"

namespace zibsql {

namespace {

using EntryPoint = HRESULT (*)();

std::optional<std::u16string> ReadDefaultValue(const std::u16string& keyName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
  // Starts with 1024 bytes and retries once at the size that ERROR_MORE_DATA reports.
  std::vector<BYTE> data(1024);
  DWORD size = static_cast<DWORD>(data.size());
  DWORD type = REG_NONE;
  LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type, data.data(), &size);
  if (status == ERROR_MORE_DATA) {
    data.resize(size);
    status = RegQueryValueExW(key, nullptr, nullptr, &type, data.data(), &size);
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  std::u16string text(size / 2, u'\0');
  // The value is UTF-16 little-endian: bytes pair up into code units, and the text is cut at the
  // first NUL because the stored size may count the terminator.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  if (auto end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
  return text;
}

void CallModule(const char* entryPointName) {
  std::string path = ProviderModulePath();
  if (!std::filesystem::exists(path)) throw ToolError("the provider module " + path + " does not exist");
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) throw ToolError("cannot load the provider module " + path);
  auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module, entryPointName)));
  // The module is freed before either throw below, and the entry point is called only while the
  // module is loaded.
  HRESULT result = entry ? entry() : E_FAIL;
  FreeLibrary(module);
  if (!entry) throw ToolError(path + " has no " + entryPointName);
  Check(result, std::string(entryPointName) + " of " + path + " (registry " + RegistryFilePath() + ")");
}

}  // namespace

std::string ProviderModulePath() {
  std::error_code error;
  // The error is not checked; /usr/local/bin/zibsql gives /usr/local/lib/libzibprovider.so.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  std::filesystem::path module = self.parent_path().parent_path() / "lib" / "libzibprovider.so";
  return module.lexically_normal().string();
}

std::string RegistryFilePath() {
  // Called first with no buffer to learn the length, then into a buffer one longer for the
  // terminator, which resize then drops.
  DWORD length = zibRegistryGetFile(nullptr, 0);
  std::string path(length + 1, '\0');
  zibRegistryGetFile(path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path;
}

std::optional<std::string> RegisteredModule() {
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(ProviderProgID, &clsid))) return std::nullopt;
  OLECHAR text[CHARS_IN_GUID];
  StringFromGUID2(clsid, text, CHARS_IN_GUID);
  auto path = ReadDefaultValue(u"CLSID\\" + std::u16string(text) + u"\\InprocServer32");
  if (!path) return std::nullopt;
  return zib::Utf16ToUtf8(*path);
}

void RegisterProvider() { CallModule("DllRegisterServer"); }

void UnregisterProvider() { CallModule("DllUnregisterServer"); }

bool EnsureProviderRegistered() {
  std::optional<std::string> module = RegisteredModule();
  // An entry naming a file that no longer exists counts as unregistered.
  if (module && std::filesystem::exists(*module)) return false;
  RegisterProvider();
  return true;
}

}  // namespace zibsql
