#include "ZibsqlFixture.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "objbase.h"
#include "oleauto.h"
#include "oledb.h"
#include "windows.h"
#include "zibregistry.h"
#include "zibtext.h"

namespace zibsql::test {

namespace {

namespace fs = std::filesystem;

fs::path SuiteFolder;
std::unique_ptr<zib::test::TestDatabase> SampleDatabase;
std::optional<bool> Commands;
std::optional<bool> SchemaRowsets;

constexpr const char* SampleScript = R"(
create table SAMPLE (ID integer not null primary key, NAME varchar(40), PRICE numeric(12,2),
  SEEN timestamp, NOTE blob sub_type text);
insert into SAMPLE values (1, 'plain', 12.50, '2024-01-15 10:30:00', 'short note');
insert into SAMPLE values (2, 'comma, "quote"', -0.05, '2024-02-29 23:59:59', null);
insert into SAMPLE values (3, 'two' || ascii_char(10) || 'lines', null, null, 'São Paulo, 東京');
insert into SAMPLE values (4, 'Chloé', 1234567890.12, '2000-01-01 00:00:01', 'ok');
)";

template <class T>
struct Released {
  T* Pointer = nullptr;
  ~Released() {
    if (Pointer) Pointer->Release();
  }
};

// Connects to a small database of its own through the provider, registered in
// a private registry file, and asks the session what a consumer would ask.
void Probe() {
  Commands = false;
  SchemaRowsets = false;
  fs::path registry = SuiteFolder / "probe-registry";
  zibRegistrySetFile(registry.c_str());
  HMODULE module = LoadLibraryA(ZIB_PROVIDER_MODULE);
  if (!module) return;
  auto registerServer =
      reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
  if (!registerServer || FAILED(registerServer())) return;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
  {
    auto database = zib::test::TestDatabase::CreateEmbedded();
    CLSID clsid{};
    Released<IDBInitialize> datasource;
    Released<IDBProperties> properties;
    Released<IDBCreateSession> createSession;
    Released<IUnknown> session;
    if (SUCCEEDED(CLSIDFromProgID(u"ZIBProvider.ZIBProvider", &clsid)) &&
        SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDBInitialize,
                                   reinterpret_cast<void**>(&datasource.Pointer))) &&
        SUCCEEDED(
            datasource.Pointer->QueryInterface(IID_IDBProperties, reinterpret_cast<void**>(&properties.Pointer)))) {
      DBPROP property{};
      property.dwPropertyID = DBPROP_INIT_DATASOURCE;
      property.vValue.vt = VT_BSTR;
      property.vValue.bstrVal = SysAllocString(zib::Utf8ToUtf16(database.Path()).c_str());
      DBPROPSET set{&property, 1, DBPROPSET_DBINIT};
      HRESULT result = properties.Pointer->SetProperties(1, &set);
      VariantClear(&property.vValue);
      if (SUCCEEDED(result) && SUCCEEDED(datasource.Pointer->Initialize())) {
        if (SUCCEEDED(datasource.Pointer->QueryInterface(IID_IDBCreateSession,
                                                         reinterpret_cast<void**>(&createSession.Pointer))) &&
            SUCCEEDED(createSession.Pointer->CreateSession(nullptr, IID_IUnknown, &session.Pointer))) {
          Released<IDBCreateCommand> createCommand;
          Released<IUnknown> command;
          Commands = SUCCEEDED(session.Pointer->QueryInterface(IID_IDBCreateCommand,
                                                               reinterpret_cast<void**>(&createCommand.Pointer))) &&
                     SUCCEEDED(createCommand.Pointer->CreateCommand(nullptr, IID_ICommandText, &command.Pointer));
          Released<IDBSchemaRowset> schema;
          Released<IUnknown> rowset;
          SchemaRowsets = SUCCEEDED(session.Pointer->QueryInterface(IID_IDBSchemaRowset,
                                                                    reinterpret_cast<void**>(&schema.Pointer))) &&
                          SUCCEEDED(schema.Pointer->GetRowset(nullptr, DBSCHEMA_TABLES, 0, nullptr, IID_IRowset, 0,
                                                              nullptr, &rowset.Pointer));
        }
        if (session.Pointer) session.Pointer->Release();
        session.Pointer = nullptr;
        datasource.Pointer->Uninitialize();
      }
    }
    // Error objects the probe left behind are not the tests' business.
    SetErrorInfo(0, nullptr);
  }
  CoUninitialize();
  FreeLibrary(module);
  zibRegistrySetFile(nullptr);
}

}  // namespace

void ZibsqlTest::SetUpTestSuite() {
  SuiteFolder = fs::temp_directory_path() / ("zibsql-test-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_suite()->name());
  fs::remove_all(SuiteFolder);
  for (const char* sub : {"home", "data", "cache"}) fs::create_directories(SuiteFolder / sub);
}

void ZibsqlTest::TearDownTestSuite() {
  SampleDatabase.reset();
  std::error_code ignored;
  fs::remove_all(SuiteFolder, ignored);
}

std::string ZibsqlTest::Folder() { return SuiteFolder.string(); }

Environment ZibsqlTest::ChildEnvironment() {
  return {{"HOME", (SuiteFolder / "home").string()},
          {"XDG_DATA_HOME", (SuiteFolder / "data").string()},
          {"XDG_CACHE_HOME", (SuiteFolder / "cache").string()},
          {"ZIB_PASSWORD", ""}};
}

std::string ZibsqlTest::RegistryFile() { return (SuiteFolder / "data" / "zibplatform" / "registry").string(); }

ProcessResult ZibsqlTest::Zibsql(const std::vector<std::string>& args, const std::string& input,
                                 const Environment& extra) {
  Environment environment = ChildEnvironment();
  environment.insert(environment.end(), extra.begin(), extra.end());
  return RunProgram(ZIBSQL_PROGRAM, args, environment, input);
}

const zib::test::TestDatabase& ZibsqlTest::Sample() {
  if (!SampleDatabase) {
    zib::test::DatabaseOptions options;
    options.charset = "UTF8";
    SampleDatabase =
        std::make_unique<zib::test::TestDatabase>(zib::test::TestDatabase::CreateEmbedded(SampleScript, options));
  }
  return *SampleDatabase;
}

bool ZibsqlTest::CommandsAvailable() {
  if (!Commands) Probe();
  return *Commands;
}

bool ZibsqlTest::SchemaRowsetsAvailable() {
  if (!SchemaRowsets) Probe();
  return *SchemaRowsets;
}

}  // namespace zibsql::test
