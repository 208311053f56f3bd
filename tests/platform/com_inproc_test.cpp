// Objects of an in-process server module created through the registry: the
// module is registered in a private registry file and created by its
// programmatic identifier; its failing method leaves an error object that is
// read back here, across the module boundary. This program links only the
// platform library.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <fstream>
#include <string>
#include <thread>

#include "com_test_server.h"
#include "msdadc.h"
#include "registry_test_file.h"
#include "windows.h"
#include "winreg.h"

namespace {

// {5D0C8A11-3B6E-4C2F-8A90-1E7D4F2B6C35}
DEFINE_GUID(CLSID_Unregistered, 0x5D0C8A11, 0x3B6E, 0x4C2F, 0x8A, 0x90, 0x1E, 0x7D, 0x4F, 0x2B, 0x6C, 0x35);
// {5D0C8A12-3B6E-4C2F-8A90-1E7D4F2B6C35}
DEFINE_GUID(CLSID_MissingModule, 0x5D0C8A12, 0x3B6E, 0x4C2F, 0x8A, 0x90, 0x1E, 0x7D, 0x4F, 0x2B, 0x6C, 0x35);
// {5D0C8A13-3B6E-4C2F-8A90-1E7D4F2B6C35}
DEFINE_GUID(CLSID_NoEntryModule, 0x5D0C8A13, 0x3B6E, 0x4C2F, 0x8A, 0x90, 0x1E, 0x7D, 0x4F, 0x2B, 0x6C, 0x35);
// {5D0C8A14-3B6E-4C2F-8A90-1E7D4F2B6C35}
DEFINE_GUID(CLSID_NotAModule, 0x5D0C8A14, 0x3B6E, 0x4C2F, 0x8A, 0x90, 0x1E, 0x7D, 0x4F, 0x2B, 0x6C, 0x35);
// {5D0C8A15-3B6E-4C2F-8A90-1E7D4F2B6C35}
DEFINE_GUID(CLSID_NoServerKey, 0x5D0C8A15, 0x3B6E, 0x4C2F, 0x8A, 0x90, 0x1E, 0x7D, 0x4F, 0x2B, 0x6C, 0x35);

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string ClassKey(REFCLSID clsid) {
  OLECHAR text[CHARS_IN_GUID];
  StringFromGUID2(clsid, text, CHARS_IN_GUID);
  return u"CLSID\\" + std::u16string(text);
}

void SetDefault(const std::u16string& key, const std::u16string& value) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}

HRESULT CallModuleEntry(const char* name) {
  HMODULE module = LoadLibraryA(ZIB_TEST_SERVER);
  if (module == nullptr) return E_FAIL;
  // Through void(*)(): the sanctioned way between unrelated function types.
  auto entry = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  HRESULT hr = entry != nullptr ? entry() : E_FAIL;
  FreeLibrary(module);
  return hr;
}

// An outer unknown that is never called: aggregation is refused before.
struct DummyOuter : IUnknown {
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
};

class InprocServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(CallModuleEntry("DllRegisterServer"), S_OK);
  }
  void TearDown() override { CoUninitialize(); }
  PrivateRegistry registry_;
};

TEST_F(InprocServerTest, CreatedByProgIdReportsErrorObjectAcrossTheModule) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kZibTestWidgetProgID, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ZibTestWidget);
  CLSID viaString{};
  EXPECT_EQ(CLSIDFromString(kZibTestWidgetProgID, &viaString), S_OK);
  EXPECT_EQ(viaString, CLSID_ZibTestWidget);
  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(clsid, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), kZibTestWidgetProgID);
  CoTaskMemFree(progId);

  IZibTestWidget* widget = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZibTestWidget,
                             reinterpret_cast<void**>(&widget)),
            S_OK);
  LONG sum = 0;
  EXPECT_EQ(widget->Add(40, 2, &sum), S_OK);
  EXPECT_EQ(sum, 42);

  const HRESULT failure = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x0E22);
  EXPECT_EQ(widget->Fail(failure), failure);
  ISupportErrorInfo* support = nullptr;
  ASSERT_EQ(widget->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZibTestWidget), S_OK);
  support->Release();

  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  GUID guid{};
  BSTR description = nullptr, source = nullptr, helpFile = nullptr;
  DWORD context = 0;
  EXPECT_EQ(info->GetGUID(&guid), S_OK);
  EXPECT_EQ(guid, IID_IZibTestWidget);
  ASSERT_EQ(info->GetDescription(&description), S_OK);
  EXPECT_EQ(std::u16string(description, SysStringLen(description)), kZibTestWidgetError);
  ASSERT_EQ(info->GetSource(&source), S_OK);
  EXPECT_EQ(std::u16string(source), kZibTestWidgetProgID);
  ASSERT_EQ(info->GetHelpFile(&helpFile), S_OK);
  EXPECT_EQ(std::u16string(helpFile), kZibTestWidgetHelpFile);
  EXPECT_EQ(info->GetHelpContext(&context), S_OK);
  EXPECT_EQ(context, kZibTestWidgetHelpContext);
  SysFreeString(description);
  SysFreeString(source);
  SysFreeString(helpFile);
  info->Release();
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);  // taken by the first read

  widget->Release();

  // The module stays loaded once nothing of it is alive.
  auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(dlopen(ZIB_TEST_SERVER, RTLD_NOLOAD | RTLD_NOW),
                                                        "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);
  void* stillLoaded = dlopen(ZIB_TEST_SERVER, RTLD_NOLOAD | RTLD_NOW);
  EXPECT_NE(stillLoaded, nullptr);
}

TEST_F(InprocServerTest, CreationErrors) {
  SetDefault(ClassKey(CLSID_MissingModule) + u"\\InprocServer32",
             Wide((registry_.dir() / "gone" / "libmissing.so").string()));
  SetDefault(ClassKey(CLSID_NoEntryModule) + u"\\InprocServer32", Wide(ZIB_TEST_NOENTRY));
  std::string notAModule = (registry_.dir() / "notamodule.so").string();
  std::ofstream(notAModule) << "not a shared object\n";
  SetDefault(ClassKey(CLSID_NotAModule) + u"\\InprocServer32", Wide(notAModule));
  SetDefault(ClassKey(CLSID_NoServerKey), u"a class without a module");

  DummyOuter outer;
  struct Case {
    const char* label;
    const CLSID& clsid;
    IUnknown* outer;
    DWORD context;
    const IID& iid;
    HRESULT expected;
  } cases[] = {
      {"unregistered class", CLSID_Unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"class key without a module", CLSID_NoServerKey, nullptr, CLSCTX_ALL, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"module file missing", CLSID_MissingModule, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, CO_E_DLLNOTFOUND},
      {"module without DllGetClassObject", CLSID_NoEntryModule, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
       CO_E_ERRORINDLL},
      {"file that is not a module", CLSID_NotAModule, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, CO_E_ERRORINDLL},
      {"aggregation with another IID", CLSID_ZibTestWidget, &outer, CLSCTX_INPROC_SERVER, IID_IZibTestWidget,
       CLASS_E_NOAGGREGATION},
      {"aggregation refused by the class", CLSID_ZibTestWidget, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
       CLASS_E_NOAGGREGATION},
      {"local server only", CLSID_ZibTestWidget, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"interface not offered", CLSID_ZibTestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, E_NOINTERFACE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    void* object = &outer;
    EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, c.context, c.iid, &object), c.expected);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(CoCreateInstance(CLSID_ZibTestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(CoGetClassObject(CLSID_ZibTestWidget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr),
            E_INVALIDARG);
}

TEST_F(InprocServerTest, ExpandableModulePathIsExpanded) {
  std::string server = ZIB_TEST_SERVER;
  size_t slash = server.rfind('/');
  ASSERT_EQ(setenv("ZIB_TEST_MODULE_DIR", server.substr(0, slash).c_str(), 1), 0);
  std::u16string path = u"%ZIB_TEST_MODULE_DIR%" + Wide(server.substr(slash));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, (ClassKey(CLSID_ZibTestWidget) + u"\\InprocServer32").c_str(), 0,
                          KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>((path.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  IUnknown* widget = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ZibTestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&widget)),
            S_OK);
  widget->Release();
  unsetenv("ZIB_TEST_MODULE_DIR");
}

TEST_F(InprocServerTest, ProgIdErrors) {
  SetDefault(u"ZibTest.BadClsid\\CLSID", u"{not a class id}");
  CLSID clsid = CLSID_ZibTestWidget;
  EXPECT_EQ(CLSIDFromProgID(u"ZibTest.Nobody", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(clsid, GUID_NULL);
  EXPECT_EQ(CLSIDFromProgID(u"ZibTest.BadClsid", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"CLSID\\x", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromProgID(kZibTestWidgetProgID, nullptr), E_INVALIDARG);
  LPOLESTR progId = reinterpret_cast<LPOLESTR>(&clsid);
  EXPECT_EQ(ProgIDFromCLSID(CLSID_Unregistered, &progId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(progId, nullptr);
  EXPECT_EQ(ProgIDFromCLSID(CLSID_Unregistered, nullptr), E_INVALIDARG);
}

TEST_F(InprocServerTest, UnregisteredServerIsGone) {
  ASSERT_EQ(CallModuleEntry("DllUnregisterServer"), S_OK);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(kZibTestWidgetProgID, &clsid), CO_E_CLASSSTRING);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ZibTestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
}

TEST_F(InprocServerTest, DamagedRegistryIsReported) {
  registry_.Write("ZIB registry 1\nkey \"HKEY_CLASSES_ROOT\" \"A\"\n");  // no end line
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ZibTestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_READREGDB);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(kZibTestWidgetProgID, &clsid), REGDB_E_READREGDB);
}

// Built-in classes come from the runtime itself: no registry entry is read,
// so an empty registry stays empty (no file is written).
TEST(BuiltinClassTest, CreatedWithoutTheRegistry) {
  PrivateRegistry registry;
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  IUnknown* library = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_OLEDB_CONVERSIONLIBRARY, nullptr, CLSCTX_INPROC_SERVER, IID_IDataConvert,
                             reinterpret_cast<void**>(&library)),
            S_OK);
  library->Release();

  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_OLEDB_CONVERSIONLIBRARY, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  DummyOuter outer;
  void* object = &outer;
  EXPECT_EQ(factory->CreateInstance(&outer, IID_IDataConvert, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDataConvert, nullptr), E_POINTER);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IZibTestWidget, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  factory->Release();
  CoUninitialize();
  EXPECT_FALSE(std::filesystem::exists(registry.path()));
}

// As on the platform: a thread gets objects only while it has the runtime
// initialised, whatever the class.
TEST(BuiltinClassTest, NoObjectsBeforeTheThreadInitialisesTheRuntime) {
  PrivateRegistry registry;
  auto create = [] {
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    HRESULT hr = CoCreateInstance(CLSID_OLEDB_CONVERSIONLIBRARY, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&object));
    if (object && object != reinterpret_cast<IUnknown*>(1)) object->Release();
    EXPECT_NE(object, reinterpret_cast<IUnknown*>(1)) << "the out-parameter is always written";
    return hr;
  };
  auto classObject = [] {
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(CLSID_OLEDB_CONVERSIONLIBRARY, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (factory) factory->Release();
    return hr;
  };
  EXPECT_EQ(create(), CO_E_NOTINITIALIZED);
  EXPECT_EQ(classObject(), CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(create(), S_OK);
  EXPECT_EQ(classObject(), S_OK);
  HRESULT elsewhere = S_OK;
  std::thread([&] { elsewhere = create(); }).join();
  EXPECT_EQ(elsewhere, CO_E_NOTINITIALIZED) << "initialisation is per thread";
  CoUninitialize();
  EXPECT_EQ(create(), CO_E_NOTINITIALIZED);
}

}  // namespace
