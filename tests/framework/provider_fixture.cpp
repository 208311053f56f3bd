// The shared fixture of the provider tests.
#include "provider_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "TestDatabase.h"
#include "oaidl.h"
#include "zibregistry.h"
#include "zibtext.h"

namespace {

// Suite-wide state, shared by the static set-up and tear-down and by DatabasePath.
std::filesystem::path RegistryDirectory;
HMODULE Module = nullptr;
// Created lazily by DatabasePath and destroyed at the start of TearDownTestSuite.
std::unique_ptr<zib::test::TestDatabase> Database;

}  // namespace

std::string Utf8(const OLECHAR* text) { return zib::Utf16ToUtf8(text); }

std::string ProviderTest::ModulePath() { return ZIB_PROVIDER_MODULE; }

void ProviderTest::SetUpTestSuite() {
  // The name holds the process ID and the suite name, so each suite and each concurrent run gets
  // its own registry file, for example zib-framework-1234-RegistrationTest.
  RegistryDirectory = std::filesystem::temp_directory_path() /
                      ("zib-framework-" + std::to_string(getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_suite()->name());
  std::filesystem::create_directories(RegistryDirectory);
  // The registry file is selected before the module loads, so DllRegisterServer and every later
  // registry lookup use it.
  ASSERT_EQ(zibRegistrySetFile((RegistryDirectory / "registry").c_str()), ERROR_SUCCESS);
  Module = LoadLibraryA(ModulePath().c_str());
  ASSERT_NE(Module, nullptr);
  // Registration happens once per suite. ProviderClassID and CreateDatasource depend on the keys
  // it writes.
  ASSERT_EQ(CallModule("DllRegisterServer"), S_OK);
}

void ProviderTest::TearDownTestSuite() {
  Database.reset();
  if (Module) FreeLibrary(Module);
  Module = nullptr;
  // The registry file is released before its directory is removed.
  zibRegistrySetFile(nullptr);
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing during tear-down.
  std::filesystem::remove_all(RegistryDirectory, ignored);
}

HRESULT ProviderTest::CallModule(const char* entryPoint) {
  // The cast through void* turns the looked-up address into a no-argument function returning
  // HRESULT.
  auto call = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(Module, entryPoint)));
  // A missing entry point gives E_FAIL instead of a call through null.
  return call ? call() : E_FAIL;
}

// Each test initialises COM as apartment-threaded on its own thread and uninitialises it in
// TearDown.
void ProviderTest::SetUp() { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }

void ProviderTest::TearDown() { CoUninitialize(); }

// The class is resolved through the ProgID key. EXPECT rather than ASSERT means a failure returns
// a zero CLSID and the test goes on.
CLSID ProviderTest::ProviderClassID() {
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"ZIBProvider.ZIBProvider", &clsid), S_OK);
  return clsid;
}

void ProviderTest::CreateDatasource(Ptr<IDBInitialize>& datasource) {
  // An ASSERT inside a void helper returns only from the helper, so on failure the caller goes on
  // with an empty pointer.
  ASSERT_EQ(CoCreateInstance(ProviderClassID(), nullptr, CLSCTX_INPROC_SERVER, IID_IDBInitialize,
                             datasource.OutVoid()),
            S_OK);
}

std::u16string ProviderTest::DatabasePath() {
  // One embedded database serves every test of the suite.
  if (!Database) Database = std::make_unique<zib::test::TestDatabase>(zib::test::TestDatabase::CreateEmbedded());
  return zib::Utf8ToUtf16(Database->Path());
}

void ProviderTest::CreateInitialized(Ptr<IDBInitialize>& datasource) {
  CreateDatasource(datasource);
  VARIANT path;
  // The allocated BSTR is handed to WriteProperty, which frees it.
  Variant::Text(&path, DatabasePath().c_str());
  ASSERT_EQ(WriteProperty(datasource.Get(), DBPROPSET_DBINIT, DBPROP_INIT_DATASOURCE, path).Result, S_OK);
  // The thread's error description is printed only when Initialize fails.
  ASSERT_EQ(datasource->Initialize(), S_OK) << TakeErrorDescription();
}

void ProviderTest::CreateSession(IDBInitialize* datasource, Ptr<IOpenRowset>& session) {
  Ptr<IDBCreateSession> create;
  ASSERT_EQ(datasource->QueryInterface(IID_IDBCreateSession, create.OutVoid()), S_OK);
  ASSERT_EQ(create->CreateSession(nullptr, IID_IOpenRowset, session.OutUnknown()), S_OK);
}

// Each property's value is cleared, then each property array, then the outer array. With a count
// of 0, only CoTaskMemFree on sets runs, and it accepts null.
void FreeConsumerPropertySets(ULONG count, DBPROPSET* sets) {
  for (ULONG i = 0; i < count; ++i) {
    for (ULONG j = 0; j < sets[i].cProperties; ++j) VariantClear(&sets[i].rgProperties[j].vValue);
    CoTaskMemFree(sets[i].rgProperties);
  }
  CoTaskMemFree(sets);
}

void FreePropertyInfoSets(ULONG count, DBPROPINFOSET* sets) {
  for (ULONG i = 0; i < count; ++i) {
    for (ULONG j = 0; j < sets[i].cPropertyInfos; ++j) VariantClear(&sets[i].rgPropertyInfos[j].vValues);
    CoTaskMemFree(sets[i].rgPropertyInfos);
  }
  CoTaskMemFree(sets);
}

namespace {

// IDBProperties on a data source, ISessionProperties on a session.
HRESULT GetProps(IUnknown* object, ULONG count, const DBPROPIDSET* idSets, ULONG* setCount, DBPROPSET** sets) {
  // An object with IDBProperties is treated as a data source. Anything else must answer
  // ISessionProperties.
  Ptr<IDBProperties> dbProperties;
  if (object->QueryInterface(IID_IDBProperties, dbProperties.OutVoid()) == S_OK)
    return dbProperties->GetProperties(count, idSets, setCount, sets);
  Ptr<ISessionProperties> sessionProperties;
  EXPECT_EQ(object->QueryInterface(IID_ISessionProperties, sessionProperties.OutVoid()), S_OK);
  return sessionProperties->GetProperties(count, idSets, setCount, sets);
}

HRESULT SetProps(IUnknown* object, ULONG count, DBPROPSET* sets) {
  Ptr<IDBProperties> dbProperties;
  if (object->QueryInterface(IID_IDBProperties, dbProperties.OutVoid()) == S_OK)
    return dbProperties->SetProperties(count, sets);
  Ptr<ISessionProperties> sessionProperties;
  EXPECT_EQ(object->QueryInterface(IID_ISessionProperties, sessionProperties.OutVoid()), S_OK);
  return sessionProperties->SetProperties(count, sets);
}

}  // namespace

void ReadProperty(IUnknown* object, REFGUID set, DBPROPID id, PropertyRead& read) {
  DBPROPIDSET idSet{&id, 1, set};
  ULONG count = 0;
  DBPROPSET* sets = nullptr;
  read.Result = GetProps(object, 1, &idSet, &count, &sets);
  // 0xFFFF stays as the status when the answer does not hold exactly one set with one property.
  read.Status = 0xFFFF;
  // Any value from an earlier read is cleared, so one PropertyRead can be reused.
  VariantClear(&read.Value);
  if (count == 1 && sets[0].cProperties == 1) {
    read.Status = sets[0].rgProperties[0].dwStatus;
    // VariantCopy makes a deep copy, so the value outlives the sets freed on the next line.
    VariantCopy(&read.Value, &sets[0].rgProperties[0].vValue);
  }
  FreeConsumerPropertySets(count, sets);
}

PropertyWrite WriteProperty(IUnknown* object, REFGUID set, DBPROPID id, VARIANT value, DBPROPOPTIONS options) {
  DBPROP prop{};
  prop.dwPropertyID = id;
  prop.dwOptions = options;
  // The VARIANT is copied shallowly and cleared after the call, which is how the caller's value is
  // taken over.
  prop.vValue = value;
  DBPROPSET propSet{&prop, 1, set};
  PropertyWrite write;
  write.Result = SetProps(object, 1, &propSet);
  // The provider writes each property's status back into the DBPROP it was given, so it is read
  // from there after the call.
  write.Status = prop.dwStatus;
  VariantClear(&prop.vValue);
  return write;
}

std::string TakeErrorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "<none>";
  BSTR description = nullptr;
  info->GetDescription(&description);
  std::string text = Utf8(description);
  SysFreeString(description);
  info->Release();
  return text;
}
