// Registration writes the class keys and the "OLE DB Provider" key, and
// unregistration removes every one of them.
#include <cstdio>
#include <cstring>

#include "provider_fixture.h"
#include "winreg.h"
#include "zibtext.h"

namespace {

// The provider's class identifier in registry key form. It is also compared with what
// CLSIDFromProgID resolves.
constexpr char ProviderClassText[] = "{1DEF917F-0539-4FF3-BB3F-B25B7FFBF919}";

// Only whether the key opens for reading under HKEY_CLASSES_ROOT matters. The handle is closed at
// once.
bool KeyExists(const std::string& key) {
  HKEY handle = nullptr;
  std::u16string wide = zib::Utf8ToUtf16(key);
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, wide.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

// The value as text (REG_SZ) or as "dword:XXXXXXXX"; "<missing>" when absent.
std::string ReadValue(const std::string& key, const char16_t* name) {
  HKEY handle = nullptr;
  std::u16string wide = zib::Utf8ToUtf16(key);
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, wide.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "<missing>";
  // A value larger than 2048 bytes makes the query fail, and it then reads as "<missing>".
  BYTE data[2048];
  DWORD size = sizeof data, type = 0;
  LSTATUS status = RegQueryValueExW(handle, name, nullptr, &type, data, &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) return "<missing>";
  if (type == REG_DWORD) {
    char text[32];
    DWORD value;
    std::memcpy(&value, data, sizeof value);
    // The byte size after the slash lets "dword:FFFFFFFF/4" check both the value and that it is
    // exactly four bytes.
    std::snprintf(text, sizeof text, "dword:%08X/%u", value, static_cast<unsigned>(size));
    return text;
  }
  // Text values are UTF-16, so the byte size halved gives code units. Trailing terminators are
  // trimmed before conversion.
  std::u16string_view text(reinterpret_cast<const char16_t*>(data), size / 2);
  while (!text.empty() && text.back() == 0) text.remove_suffix(1);
  return zib::Utf16ToUtf8(text);
}

struct RegistryCase {
  std::string Key;
  const char16_t* Name;  // null: the default value
  std::string Expected;
};

// One list drives both tests: every entry must be written by registration, and every key must be
// gone after unregistration.
std::vector<RegistryCase> ExpectedEntries(const std::string& modulePath) {
  std::string classKey = std::string("CLSID\\") + ProviderClassText;
  return {
      {classKey, nullptr, "ZIBProvider"},
      {classKey + "\\InprocServer32", nullptr, modulePath},
      {classKey + "\\InprocServer32", u"ThreadingModel", "Apartment"},
      {classKey + "\\ProgID", nullptr, "ZIBProvider.ZIBProvider"},
      {classKey + "\\OLE DB Provider", nullptr, "ZIBProvider"},
      {classKey + "\\OLE DB Provider", u"OLEDB_SERVICES", "dword:FFFFFFFF/4"},
      {"ZIBProvider.ZIBProvider", nullptr, "ZIBProvider"},
      {"ZIBProvider.ZIBProvider\\Clsid", nullptr, ProviderClassText},
  };
}

using RegistrationTest = ProviderTest;

TEST_F(RegistrationTest, WritesClassProgIdAndProviderKeys) {
  EXPECT_EQ(GUIDToString(ProviderClassID()), ProviderClassText);
  for (const RegistryCase& c : ExpectedEntries(ModulePath())) {
    SCOPED_TRACE(c.Key + (c.Name ? " " + zib::Utf16ToUtf8(c.Name) : std::string(" (default)")));
    EXPECT_EQ(ReadValue(c.Key, c.Name), c.Expected);
  }
}

TEST_F(RegistrationTest, UnregisterLeavesNoKeyAndRegisterRestoresThem) {
  // The suite shares one registry file, so this test removes the keys and then restores them for
  // later tests.
  ASSERT_EQ(CallModule("DllUnregisterServer"), S_OK);
  for (const RegistryCase& c : ExpectedEntries(ModulePath())) {
    SCOPED_TRACE(c.Key);
    EXPECT_FALSE(KeyExists(c.Key));
  }
  CLSID clsid{};
  // With the ProgID key gone, the identifier no longer resolves.
  EXPECT_NE(CLSIDFromProgID(u"ZIBProvider.ZIBProvider", &clsid), S_OK);

  // After registering again, creating a data source proves the restored keys work end to end.
  ASSERT_EQ(CallModule("DllRegisterServer"), S_OK);
  Ptr<IDBInitialize> datasource;
  CreateDatasource(datasource);
}

TEST_F(RegistrationTest, ModuleAnswersOnlyItsProviderClass) {
  Ptr<IClassFactory> factory;
  EXPECT_EQ(CoGetClassObject(ProviderClassID(), CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.OutVoid()),
            S_OK);
  Ptr<IUnknown> object;
  // An outer unknown may only ask for IUnknown.
  IUnknown* outer = reinterpret_cast<IUnknown*>(factory.Get());
  EXPECT_EQ(factory->CreateInstance(outer, IID_IDBInitialize, object.OutVoid()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object.Get(), nullptr);

  // This raises the module's load count. The FreeLibrary at the end balances it and leaves the
  // suite's handle loaded.
  HMODULE module = LoadLibraryA(ModulePath().c_str());
  auto getClassObject =
      reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(
          reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  ASSERT_NE(getClassObject, nullptr);
  void* other = reinterpret_cast<void*>(1);
  // IID_IUnknown is passed as a class identifier the module does not serve. The out pointer,
  // preset to 1, must come back null.
  EXPECT_EQ(getClassObject(IID_IUnknown, IID_IClassFactory, &other), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(other, nullptr);
  FreeLibrary(module);
}

}  // namespace
