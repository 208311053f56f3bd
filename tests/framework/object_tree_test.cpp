// Provider objects made by their factories inside a server: a factory that
// fails to construct, the session limit, the parent chain and feature bits.
#include <gtest/gtest.h>

#include "OleDbProv.h"
#include "zibdebug.h"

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
