/*
 * Gives each suite its own folder under the temp directory. Child processes get an environment
 * that points HOME and the XDG data and cache folders into it, so every run keeps its own registry
 * and files. The sample database is built from SampleScript on first use and kept until the suite
 * ends. CommandsAvailable and SchemaRowsetsAvailable run one probe: it registers the provider in a
 * private registry file, opens a session on an empty embedded database through COM, and records
 * whether commands and schema rowsets can be made. A probe that stops before the session turns
 * into a test failure.
 */
#include "zibsql_fixture.h"

#include <unistd.h>

#include <cstdio>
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
// Both stay empty until Probe has run, which is what the Available functions check before probing.
std::optional<bool> Commands;
std::optional<bool> SchemaRowsets;
// A probe that could not reach the session fails the tests instead of skipping them.
std::string ProbeFailure;

// The rows hold what the output tests need: a comma and quotes, a line break made with
// ascii_char(10), NULLs, a negative and a large numeric, and non-ASCII text in both a varchar and
// a text blob.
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

// Asks a session of the provider, connected to `path`, what a consumer would
// ask; a step before the session's answers that fails is named in the result.
std::string AskSession(const std::string& path) {
  // Builds the message from the failing step and the HRESULT in eight hex digits.
  auto failed = [](const char* step, HRESULT result) {
    char text[32];
    std::snprintf(text, sizeof text, " (0x%08X)", static_cast<unsigned>(result));
    return std::string("the provider probe failed at ") + step + text;
  };
  CLSID clsid{};
  HRESULT result = CLSIDFromProgID(u"ZIBProvider.ZIBProvider", &clsid);
  if (FAILED(result)) return failed("CLSIDFromProgID", result);
  Released<IDBInitialize> datasource;
  result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDBInitialize,
                            reinterpret_cast<void**>(&datasource.Pointer));
  if (FAILED(result)) return failed("CoCreateInstance", result);
  Released<IDBProperties> properties;
  result = datasource.Pointer->QueryInterface(IID_IDBProperties, reinterpret_cast<void**>(&properties.Pointer));
  if (FAILED(result)) return failed("IDBProperties", result);
  // The only property set is the location, DBPROP_INIT_DATASOURCE in the DBINIT set, with the path
  // converted to UTF-16 for the BSTR.
  DBPROP property{};
  property.dwPropertyID = DBPROP_INIT_DATASOURCE;
  property.vValue.vt = VT_BSTR;
  property.vValue.bstrVal = SysAllocString(zib::Utf8ToUtf16(path).c_str());
  DBPROPSET set{&property, 1, DBPROPSET_DBINIT};
  result = properties.Pointer->SetProperties(1, &set);
  // The BSTR is freed right after the call, whether the call succeeded or not.
  VariantClear(&property.vValue);
  if (FAILED(result)) return failed("SetProperties", result);
  result = datasource.Pointer->Initialize();
  if (FAILED(result)) return failed("Initialize", result);
  {
    Released<IDBCreateSession> createSession;
    Released<IUnknown> session;
    result = datasource.Pointer->QueryInterface(IID_IDBCreateSession, reinterpret_cast<void**>(&createSession.Pointer));
    if (SUCCEEDED(result)) result = createSession.Pointer->CreateSession(nullptr, IID_IUnknown, &session.Pointer);
    if (FAILED(result)) {
      datasource.Pointer->Uninitialize();
      return failed("CreateSession", result);
    }
    Released<IDBCreateCommand> createCommand;
    Released<IUnknown> command;
    // A failure here is an answer, not a probe failure: Commands is false when the session has no
    // command creator or cannot create a command with ICommandText.
    Commands = SUCCEEDED(session.Pointer->QueryInterface(IID_IDBCreateCommand,
                                                         reinterpret_cast<void**>(&createCommand.Pointer))) &&
               SUCCEEDED(createCommand.Pointer->CreateCommand(nullptr, IID_ICommandText, &command.Pointer));
    Released<IDBSchemaRowset> schema;
    Released<IUnknown> rowset;
    // SchemaRowsets is true only when a TABLES schema rowset opens with no restrictions.
    SchemaRowsets =
        SUCCEEDED(session.Pointer->QueryInterface(IID_IDBSchemaRowset, reinterpret_cast<void**>(&schema.Pointer))) &&
        SUCCEEDED(
            schema.Pointer->GetRowset(nullptr, DBSCHEMA_TABLES, 0, nullptr, IID_IRowset, 0, nullptr, &rowset.Pointer));
  }
  datasource.Pointer->Uninitialize();
  return {};
}

// Connects to a small database of its own through the provider, registered in
// a private registry file, as a consumer would.
void Probe() {
  // Both answers start false, so any failure below leaves them set, and the Available functions do
  // not probe again.
  Commands = false;
  SchemaRowsets = false;
  fs::path registry = SuiteFolder / "probe-registry";
  // DllRegisterServer writes into this file, and zibRegistrySetFile(nullptr) at the end clears the
  // setting.
  zibRegistrySetFile(registry.c_str());
  HMODULE module = LoadLibraryA(ZIB_PROVIDER_MODULE);
  if (!module) {
    ProbeFailure = "the provider probe could not load " ZIB_PROVIDER_MODULE;
  } else {
    auto registerServer =
        reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    // Each step runs only if the one before it succeeded; the first failure is stored in
    // ProbeFailure and the steps after it are skipped.
    if (!registerServer || FAILED(registerServer())) {
      ProbeFailure = "the provider probe could not register the provider";
    } else if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
      ProbeFailure = "the provider probe could not initialise COM";
    } else {
      {
        // The block ends the database's life before CoUninitialize runs.
        auto database = zib::test::TestDatabase::CreateEmbedded();
        ProbeFailure = AskSession(database.Path());
        // Error objects the probe left behind are not the tests' business.
        SetErrorInfo(0, nullptr);
      }
      CoUninitialize();
    }
    FreeLibrary(module);
  }
  zibRegistrySetFile(nullptr);
}

}  // namespace

void ZibsqlTest::SetUpTestSuite() {
  // The folder name holds the process id and the suite name, so separate runs and suites never
  // share a folder, and anything left with the same name is removed first.
  SuiteFolder = fs::temp_directory_path() / ("zibsql-test-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_suite()->name());
  fs::remove_all(SuiteFolder);
  for (const char* sub : {"home", "data", "cache"}) fs::create_directories(SuiteFolder / sub);
}

void ZibsqlTest::TearDownTestSuite() {
  // The sample database is released first, and removal errors are ignored so that tear-down never
  // throws.
  SampleDatabase.reset();
  std::error_code ignored;
  fs::remove_all(SuiteFolder, ignored);
}

std::string ZibsqlTest::Folder() { return SuiteFolder.string(); }

Environment ZibsqlTest::ChildEnvironment() {
  // ZIB_PASSWORD has an empty value and is therefore unset in the child, so no password comes in
  // from the test's own environment.
  return {{"HOME", (SuiteFolder / "home").string()},
          {"XDG_DATA_HOME", (SuiteFolder / "data").string()},
          {"XDG_CACHE_HOME", (SuiteFolder / "cache").string()},
          {"ZIB_PASSWORD", ""}};
}

// Built from the same data folder that ChildEnvironment gives as XDG_DATA_HOME.
std::string ZibsqlTest::RegistryFile() { return (SuiteFolder / "data" / "zibplatform" / "registry").string(); }

ProcessResult ZibsqlTest::Zibsql(const std::vector<std::string>& args, const std::string& input,
                                 const Environment& extra) {
  Environment environment = ChildEnvironment();
  // Extra entries are applied after the defaults, so they can override or unset them.
  environment.insert(environment.end(), extra.begin(), extra.end());
  return RunProgram(ZIBSQL_PROGRAM, args, environment, input);
}

const zib::test::TestDatabase& ZibsqlTest::Sample() {
  // Created on the first call with a UTF8 character set, and shared by every test of the suite
  // until TearDownTestSuite.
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
  // Each call adds the failure again while ProbeFailure is set, so every test that asks is marked
  // failed instead of skipped.
  if (!ProbeFailure.empty()) ADD_FAILURE() << ProbeFailure;
  return *Commands;
}

bool ZibsqlTest::SchemaRowsetsAvailable() {
  if (!SchemaRowsets) Probe();
  if (!ProbeFailure.empty()) ADD_FAILURE() << ProbeFailure;
  return *SchemaRowsets;
}

}  // namespace zibsql::test
