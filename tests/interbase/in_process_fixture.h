// Data sources made in this process from the back end's own classes (not
// through the module), so that a test can reach the connection behind them:
// where no OLE DB interface can change data yet, the test writes through the
// data source's own connection and transaction with the client layer's
// statement class.
#pragma once

#include <string>

#include "connection_fixture.h"

class TIBDatabase;
class TZIBProvider;

class InProcessTest : public ConnectionTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // A new data source of the back end's class, made by a factory of this process.
  static void CreateInProcess(Ptr<IDBInitialize>& datasource);
  static TZIBProvider& ProviderOf(IUnknown* datasource);
  // The data source's connection; null before Initialize.
  static TIBDatabase* DatabaseOf(IUnknown* datasource);
  // Runs one statement on the data source's connection, inside its default
  // transaction (which must be active).
  static void ExecuteInDatasource(IUnknown* datasource, const std::string& sql);
};
