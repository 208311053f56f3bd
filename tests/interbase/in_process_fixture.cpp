/*
 * Builds data sources inside this process. Each test suite creates a TComServer holding a factory
 * registered under the provider's class identifier, and CreateInProcess asks that factory for an
 * IDBInitialize. ProviderOf, DatabaseOf and ExecuteInDatasource reach back from that interface to
 * the back end's object, its connection, and a statement run in the connection's default
 * transaction.
 */
#include "in_process_fixture.h"

#include "IBSQL.h"
#include "IBTransaction.h"
#include "uZIBProvi.h"

namespace {

TComServer* Server = nullptr;

}  // namespace

// The module is not loaded here: its objects are not the ones under test.
void InProcessTest::SetUpTestSuite() {
  Server = new TComServer("ZIBProviderInProcess", reinterpret_cast<const void*>(&InProcessTest::SetUpTestSuite));
  new TOleDbDatasourceFactory(Server, &TZIBProviderClass, CLSID_ZIBProvider, "ZIBProvider", "ZIBProvider",
                              tmApartment);
}

void InProcessTest::TearDownTestSuite() {
  // Server is set back to null so no later code reaches the deleted object.
  delete Server;
  Server = nullptr;
}

void InProcessTest::CreateInProcess(Ptr<IDBInitialize>& datasource) {
  TComObjectFactory* factory = Server->FindFactory(CLSID_ZIBProvider);
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDBInitialize, datasource.OutVoid()), S_OK);
}

TZIBProvider& InProcessTest::ProviderOf(IUnknown* datasource) {
  Ptr<IDBProperties> properties;
  EXPECT_EQ(datasource->QueryInterface(IID_IDBProperties, properties.OutVoid()), S_OK);
  // The IDBProperties pointer is taken as the TOleDbDatasource object itself and cast down to
  // TZIBProvider, which holds for data sources made by CreateInProcess.
  return *dynamic_cast<TZIBProvider*>(static_cast<TOleDbDatasource*>(properties.Get()));
}

TIBDatabase* InProcessTest::DatabaseOf(IUnknown* datasource) { return ProviderOf(datasource).Database(); }

void InProcessTest::ExecuteInDatasource(IUnknown* datasource, const std::string& sql) {
  TIBDatabase* database = DatabaseOf(datasource);
  ASSERT_NE(database, nullptr);
  // Nothing here starts or commits the default transaction, so the caller must have started it,
  // and the row stays uncommitted until that transaction ends.
  TIBSQL statement;
  statement.SetDatabase(database);
  statement.SetTransaction(database->DefaultTransaction());
  statement.SQL().Add(sql);
  statement.ExecQuery();
}
