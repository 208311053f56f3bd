// The InterBase session.
#include "ZIBSession.h"

#include "IBDatabase.h"
#include "ZIBCommand.h"
#include "ZIBProvider.h"
#include "ZIBRowset.h"
#include "ZIBSchemas.h"
#include "ZIBTraceLog.h"

namespace {

TComClass RowsetClass() { return &TZIBRowsetClass; }
TComClass CommandClass() { return &TZIBCommandClass; }

}  // namespace

const TOleDbClassInfo TZIBSessionClass{{"TZIBSession", &NewComObject<TZIBSession>}, nullptr, &RowsetClass, &CommandClass};

const TInterfaceTable& TZIBSession::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY(TZIBSession, ITransactionLocal),
      ZIB_INTERFACE_ENTRY_PATH(TZIBSession, ITransaction, ITransactionLocal),
      ZIB_INTERFACE_ENTRY(TZIBSession, ITransactionOptions),
  };
  static const TInterfaceTable table{entries, &TOleDbSession::ClassInterfaces()};
  return table;
}

void TZIBSession::Initialize() {
  TOleDbSession::Initialize();
  SessionFeatures |= sfCommands | sfSchemaRowsets;
}

void TZIBSession::BuildSchema(const TOleDbSchema& schema, const std::vector<TOleVariant>& restrictions,
                              IOleDbRowsetData*& data) {
  auto* datasource = dynamic_cast<TZIBProvider*>(GetDatasource());
  TIBDatabase* database = datasource ? datasource->Database() : nullptr;
  if (!database) OleDbError(E_UNEXPECTED);
  data = BuildZIBSchema(*database, schema.Index, restrictions);
}

void TZIBSession::WriteTrace(const std::string& line) { AddTraceLine(line); }

void TZIBSession::BeforeDestruction() noexcept {
  if (auto* datasource = dynamic_cast<TZIBProvider*>(GetDatasource())) datasource->AbandonConsumerTransaction(this);
  TOleDbSession::BeforeDestruction();
}

TZIBProvider& TZIBSession::Provider() {
  auto* datasource = dynamic_cast<TZIBProvider*>(GetDatasource());
  if (!datasource) OleDbError(E_UNEXPECTED);
  return *datasource;
}

TIBTransaction& TZIBSession::DefaultTransaction() {
  TIBDatabase* database = Provider().Database();
  TIBTransaction* transaction = database ? database->DefaultTransaction() : nullptr;
  if (!transaction) OleDbError(E_UNEXPECTED);
  return *transaction;
}
