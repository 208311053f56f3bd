// Framework pieces that no consumer interface reaches yet: the handle map,
// execution parameters of table opens, applying another object's properties,
// the back end's access to single values and the trace log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "OleDbProv.h"
#include "uZIBProvi.h"
#include "zibdebug.h"

namespace {

TEST(HandleMapTest, KeepsHandlesInTheOrderOfTheirDecimalText) {
  int objects[8];
  THandleMap<int> map;
  // Prefixes ("1" < "10" < "100" < "1000000000") sort first.
  const uint32_t handles[] = {9, 10, 100, 2, 4294967295u, 1, 0, 1000000000u};
  for (size_t i = 0; i < std::size(handles); ++i) map.Store(handles[i], &objects[i]);
  std::vector<uint32_t> order;
  for (const auto& [handle, object] : map) order.push_back(handle);
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 10, 100, 1000000000u, 2, 4294967295u, 9}));

  map.Store(10, &objects[4]);  // replaces
  EXPECT_EQ(map.Count(), 8u);
  EXPECT_EQ(map.Find(10), &objects[4]);
  EXPECT_EQ(map.Find(11), nullptr);
  EXPECT_EQ(map.Find(0x1000000009ull), nullptr) << "a value beyond 32 bits is no handle, not handle 9";
  map.Remove(2);
  map.Remove(3);  // absent: nothing
  EXPECT_EQ(map.Count(), 7u);
  map.Clear();
  EXPECT_EQ(map.Count(), 0u);
}

// Look-ups try the entry after the last one found first; any mix of look-ups,
// stores, removals and copies answers as a plain map would.
TEST(HandleMapTest, LookUpsAfterAnyChangesAnswerAsAPlainMap) {
  int objects[64];
  THandleMap<int> map;
  std::map<uint32_t, int*> expected;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int step = 0; step < 20000; ++step) {
    const uint32_t handle = next() % 200;
    switch (next() % 6) {
      case 0:
      case 1: {
        int* object = &objects[next() % 64];
        map.Store(handle, object);
        expected[handle] = object;
        break;
      }
      case 2:
        map.Remove(handle);
        expected.erase(handle);
        break;
      case 3:
        // Walk a few handles in order, as a consumer reads a batch.
        for (uint32_t h = handle; h < handle + 5; ++h) {
          auto it = expected.find(h);
          ASSERT_EQ(map.Find(h), it == expected.end() ? nullptr : it->second) << "step " << step;
        }
        break;
      case 4: {
        THandleMap<int> copy = map;
        map = copy;
        break;
      }
      default: {
        auto it = expected.find(handle);
        ASSERT_EQ(map.Find(handle), it == expected.end() ? nullptr : it->second) << "step " << step;
      }
    }
    ASSERT_EQ(map.Count(), expected.size());
  }
  map.Clear();
  EXPECT_EQ(map.Find(1), nullptr);
}

TEST(ExecParamsTest, TableOpensDropALeadingSelectAllFrom) {
  struct Case {
    std::string Given, TableName;
  };
  const Case cases[] = {
      {"COUNTRY", "COUNTRY"},
      {"select * from country", "country"},
      {"SELECT * FROM EMPLOYEE", "EMPLOYEE"},
      {"SELECT *  FROM X", "SELECT *  FROM X"},
      {"SELECT * FROM", "SELECT * FROM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    TOleDbExecParams params = TOleDbExecParams::ForTable(c.Given, "IDX");
    EXPECT_FALSE(params.IsCommand);
    EXPECT_EQ(params.TableName, c.TableName);
    EXPECT_EQ(params.CommandText, c.Given);
    EXPECT_EQ(params.IndexName, "IDX");
  }
  TOleDbExecParams command = TOleDbExecParams::ForCommand("SELECT 1 FROM RDB$DATABASE");
  EXPECT_TRUE(command.IsCommand);
  EXPECT_EQ(command.TableName, command.CommandText);
}

std::unique_ptr<TOleDbPropertyStorage> NewStorage() {
  return std::make_unique<TOleDbPropertyStorage>(std::make_unique<TOleDbPropertySets>());
}

TEST(PropertyStorageTest, ApplyingAnotherObjectsSetsRecordsThePropertiesInError) {
  // The creator carries two rowset properties and one the new object lacks.
  auto source = NewStorage();
  TOleDbPropertySet* rowset = source->GetOrAddSet(psRowset);
  source->DeclareProperty(rowset, DBPROP_IRowsetLocate)->Value = TOleVariant::FromBool(true);
  source->DeclareProperty(rowset, DBPROP_BOOKMARKS)->Value = TOleVariant::FromBool(true);
  source->DeclareProperty(rowset, DBPROP_MAXROWS)->Value = TOleVariant::FromI4(10);
  // The new object: bookmarks read-only and off, no maximum rows.
  auto target = NewStorage();
  TOleDbPropertySet* targetRowset = target->GetOrAddSet(psRowset);
  target->DeclareProperty(targetRowset, DBPROP_IRowsetLocate);
  target->DeclareProperty(targetRowset, DBPROP_BOOKMARKS)->Flags &= ~static_cast<DBPROPFLAGS>(DBPROPFLAGS_WRITE);

  EXPECT_EQ(target->ApplyProperties(source->Sets(), false), DB_S_ERRORSOCCURRED);
  TOleVariant locate = target->GetValueOrRaise(psRowset, DBPROP_IRowsetLocate);
  EXPECT_EQ(locate.vt, VT_BOOL);
  EXPECT_EQ(locate.boolVal, VARIANT_TRUE);

  DBPROPIDSET inError{nullptr, 0, DBPROPSET_PROPERTIESINERROR};
  ULONG count = 0;
  DBPROPSET* sets = nullptr;
  ASSERT_EQ(source->GetProperties(1, &inError, &count, &sets), S_OK);
  ASSERT_EQ(count, 1u);
  ASSERT_EQ(sets[0].cProperties, 2u);
  EXPECT_EQ(sets[0].rgProperties[0].dwPropertyID, static_cast<DBPROPID>(DBPROP_BOOKMARKS));
  EXPECT_EQ(sets[0].rgProperties[0].dwStatus, static_cast<DBPROPSTATUS>(DBPROPSTATUS_NOTSETTABLE));
  EXPECT_EQ(sets[0].rgProperties[1].dwPropertyID, static_cast<DBPROPID>(DBPROP_MAXROWS));
  EXPECT_EQ(sets[0].rgProperties[1].dwStatus, static_cast<DBPROPSTATUS>(DBPROPSTATUS_NOTSUPPORTED));
  FreePropertySets(count, sets);

  // A failed required property fails the whole application when asked to.
  rowset->Find(DBPROP_MAXROWS)->Options = DBPROPOPTIONS_REQUIRED;
  EXPECT_EQ(target->ApplyProperties(source->Sets(), true), DB_E_ERRORSOCCURRED);
}

TEST(PropertyStorageTest, DeclaringAPropertyOutsideTheCatalogueFails) {
  auto storage = NewStorage();
  try {
    storage->DeclareProperty(storage->GetOrAddSet(psRowset), DBPROP_INDEX_UNIQUE);
    FAIL() << "declared";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.ErrorCode, E_FAIL);
    EXPECT_EQ(e.Message, "Property default information must be defined. PropID=39");
  }
  EXPECT_THROW(TOleDbPropertyStorage(nullptr), EOleException);
}

TEST(PropertyStorageTest, BackEndFindsValuesByIdentifierOrDescription) {
  auto storage = NewStorage();
  TOleDbPropertySet* init = storage->GetOrAddSet(psDBInit);
  storage->DeclareCustomProperty(init, 0x2FFF, u"CHARACTER SET", 0x610, DBPROPOPTIONS_OPTIONAL, VT_BSTR, TOleVariant(),
                                 TOleVariant::FromText(u"WIN1252"));
  EXPECT_EQ(VariantText(storage->GetValueOrRaise(psDBInit, u"character set")), u"WIN1252");
  EXPECT_EQ(VariantText(storage->GetValueOrRaise(psDBInit, DBPROPID{0x2FFF})), u"WIN1252");
  TOleVariant unused;
  EXPECT_FALSE(storage->GetValue(psDBInit, TOleVariant::FromBool(true), &unused)) << "other key types find nothing";
  try {
    storage->GetValueOrRaise(psDBInit, u"ROLE");
    FAIL() << "found";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message, "Esta propriedade não é suportada* PropID=ROLE");
  }
}

TEST(SchemaTest, RestrictionSupportClearsBitsMarkedZero) {
  struct Case {
    GUID Schema;
    std::string Support;
    ULONG Mask;
  };
  const Case cases[] = {
      {DBSCHEMA_TABLES, "", 0xF},
      {DBSCHEMA_TABLES, "0010", 0x4},
      {DBSCHEMA_TABLES, "0", 0xE},
      {DBSCHEMA_PROVIDER_TYPES, "111111", 0x3},
      {DBSCHEMA_SQL_LANGUAGES, "", 0x0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Support);
    EXPECT_EQ(TOleDbSchema(c.Schema, c.Support).RestrictionMask(), c.Mask);
  }
  EXPECT_EQ(TOleDbSchema(DBSCHEMA_INDEXES).Index, 29);
  EXPECT_EQ(TOleDbSchema(GUID_NULL).Index, 0);
}

}  // namespace

namespace {

TEST(TraceLogTest, SavesEveryLineInOrderReplacingTheFile) {
  std::string path = std::filesystem::temp_directory_path() / ("zib-trace-" + std::to_string(getpid()) + ".log");
  {
    std::ofstream old(path);
    old << "an earlier log\n";
  }
  TZIBSession::WriteTrace("dropped: no log yet");
  CreateTraceLog();
  TZIBSession::WriteTrace("TZIBData.Open = SELECT * FROM COUNTRY");
  TZIBSession::WriteTrace("Pós TZIBCommand.SetCommandText = select 1 from rdb$database");
  SaveAndFreeTraceLog(path);
  EXPECT_EQ(TraceLog, nullptr);
  std::ifstream saved(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "TZIBData.Open = SELECT * FROM COUNTRY\r\n"
            "Pós TZIBCommand.SetCommandText = select 1 from rdb$database\r\n");
  std::filesystem::remove(path);
}

}  // namespace

namespace {

// A framework session without feature bits, under a data source that allows
// one session at a time.
class TLimitedSession : public TOleDbSession {};
const TOleDbClassInfo TLimitedSessionClass{{"TLimitedSession", &NewComObject<TLimitedSession>}, nullptr, nullptr,
                                           nullptr};
TComClass LimitedSessionClass() { return &TLimitedSessionClass; }

class TLimitedDatasource : public TOleDbDatasource {
 public:
  void InitProperties() override {
    TOleDbDatasource::InitProperties();
    PropertyStorage().SetValueOrRaise(psDatasourceInfo, DBPROP_ACTIVESESSIONS, TOleVariant::FromI4(1));
  }
};
const TOleDbClassInfo TLimitedDatasourceClass{
    {"TLimitedDatasource", &NewComObject<TLimitedDatasource>}, &LimitedSessionClass, nullptr, nullptr};

DEFINE_GUID(CLSID_LimitedDatasource, 0x5A0C1E11, 0x3D2B, 0x4F60, 0x9E, 0x71, 0x2C, 0x44, 0x10, 0x8B, 0x6D, 0x01);

// A factory whose own construction fails after the runtime's part has listed
// it with the server, as a data source factory does when it cannot register
// its internal classes.
DEFINE_GUID(CLSID_FailingFactory, 0x5A0C1E11, 0x3D2B, 0x4F60, 0x9E, 0x71, 0x2C, 0x44, 0x10, 0x8B, 0x6D, 0x02);
class TFailingFactory : public TComObjectFactory {
 public:
  explicit TFailingFactory(TComServer* server)
      : TComObjectFactory(server, &TLimitedSessionClass, CLSID_FailingFactory, "Failing", "Failing",
                          ciMultiInstance) {
    OleDbError(E_FAIL);
  }
};

TEST(FrameworkObjectsTest, AFactoryThatFailsToConstructLeavesNothingInTheServer) {
  TComServer server("Test", nullptr);
  EXPECT_THROW(new TFailingFactory(&server), EOleDbException);
  EXPECT_TRUE(server.Factories().empty());
  void* factory = reinterpret_cast<void*>(1);
  EXPECT_EQ(server.GetClassObject(CLSID_FailingFactory, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
}

TEST(FrameworkObjectsTest, SessionLimitParentChainAndFeatureBits) {
  TComServer server("Test", nullptr);
  auto* factory = new TOleDbDatasourceFactory(&server, &TLimitedDatasourceClass, CLSID_LimitedDatasource,
                                              "TLimitedDatasource", "Limited", tmFree);
  EXPECT_EQ(factory->ThreadingModel(), tmApartment) << "only single and apartment are registered";
  EXPECT_EQ(factory->Instancing(), ciMultiInstance);
  TComObjectFactory* internal = server.FindFactory(&TLimitedSessionClass);
  ASSERT_NE(internal, nullptr);
  EXPECT_EQ(internal->Instancing(), ciInternal);
  EXPECT_EQ(internal->ProgID(), "Test.TLimitedSession");

  IDBInitialize* datasource = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDBInitialize, reinterpret_cast<void**>(&datasource)), S_OK);
  ASSERT_EQ(datasource->Initialize(), S_OK);
  IDBCreateSession* create = nullptr;
  ASSERT_EQ(datasource->QueryInterface(IID_IDBCreateSession, reinterpret_cast<void**>(&create)), S_OK);
  IUnknown* first = nullptr;
  IUnknown* second = reinterpret_cast<IUnknown*>(1);
  ASSERT_EQ(create->CreateSession(nullptr, IID_IUnknown, &first), S_OK);
  EXPECT_EQ(create->CreateSession(nullptr, IID_IUnknown, &second), DB_E_OBJECTCREATIONLIMITREACHED);
  EXPECT_EQ(second, nullptr);

  // The session reaches its data source through the parent chain.
  IOleDbClass* sessionClass = nullptr;
  ASSERT_EQ(first->QueryInterface(IID_IOleDbClass, reinterpret_cast<void**>(&sessionClass)), S_OK);
  TOleDbBase* session = sessionClass->GetObject();
  IOleDbClass* datasourceClass = nullptr;
  ASSERT_EQ(datasource->QueryInterface(IID_IOleDbClass, reinterpret_cast<void**>(&datasourceClass)), S_OK);
  EXPECT_EQ(session->GetDatasource(), datasourceClass->GetObject());
  EXPECT_EQ(datasourceClass->GetObject()->GetDatasource(), nullptr);
  EXPECT_EQ(datasourceClass->GetObject()->ChildCount(), 1);
  session->RemoveChild();
  EXPECT_EQ(session->ChildCount(), 0) << "never below zero";

  // Without feature bits the optional interfaces are refused without a trace.
  {
    zib::DebugCapture debug;
    void* command = reinterpret_cast<void*>(1);
    EXPECT_EQ(first->QueryInterface(IID_IDBCreateCommand, &command), E_NOINTERFACE);
    EXPECT_EQ(command, nullptr);
    EXPECT_TRUE(debug.Lines().empty());
  }
  datasourceClass->Release();
  sessionClass->Release();

  first->Release();
  EXPECT_EQ(create->CreateSession(nullptr, IID_IUnknown, &second), S_OK) << "the limit counts live sessions";
  second->Release();
  create->Release();
  EXPECT_EQ(server.CanUnloadNow(), S_FALSE);
  datasource->Release();
  EXPECT_EQ(server.CanUnloadNow(), S_OK);
}

}  // namespace
