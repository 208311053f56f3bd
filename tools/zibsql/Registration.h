// The provider's registration in the user's registry file, done as
// regsvr32 does it: the module is loaded and its DllRegisterServer or
// DllUnregisterServer called.
#pragma once

#include <optional>
#include <string>

namespace zibsql {

inline constexpr char16_t ProviderProgID[] = u"ZIBProvider.ZIBProvider";

// The provider module that belongs with this program: ../lib beside bin/.
std::string ProviderModulePath();
// The registry file in use.
std::string RegistryFilePath();
// The module file the registry names for the provider, when it is registered.
std::optional<std::string> RegisteredModule();
void RegisterProvider();
void UnregisterProvider();
// Registers the provider when it is not registered or its module file is
// gone; true when it did.
bool EnsureProviderRegistered();

}  // namespace zibsql
