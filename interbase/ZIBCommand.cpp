#include "ZIBCommand.h"

#include "IBDatabase.h"
#include "IBTransaction.h"
#include "OleDbProperties.h"
#include "ZIBProvider.h"
#include "ZIBRowset.h"

namespace {

TComClass RowsetClass() { return &TZIBRowsetClass; }

}  // namespace

const TOleDbClassInfo TZIBCommandClass{{"TZIBCommand", &NewComObject<TZIBCommand>}, nullptr, &RowsetClass, nullptr};

void TZIBCommand::Initialize() {
  TOleDbCommand::Initialize();
  Capabilities |= cfPrepare | cfParameters;
}

void TZIBCommand::StoreCommandText(REFGUID guidDialect, LPCOLESTR pwszCommand) {
  const std::string previous = FText.SQLText();
  TOleDbCommand::StoreCommandText(guidDialect, pwszCommand);
  CommandText().SetText(guidDialect, FText.SetCommandText(CommandText().Text()));
  if (FDerivedParameters && FText.SQLText() != previous) {
    // Cleared as the consumer clears them: the next request derives again.
    ParameterStorage().SetParameterInfo(0, nullptr, nullptr);
    FDerivedParameters = false;
  }
}

void TZIBCommand::NoteDerivation(DBPARAMS* pParams) {
  if (!pParams || ParameterStorage().Parameters().Count() != 0) return;
  // Values given for a text whose parameters nobody asked for: derived here
  // from both kinds of marker (the binding's own derivation knows only "?").
  if (CountParameterMarkers(CommandText().Text()) > 0) BuildParameters();
  FDerivedParameters = true;
}

TOleDbExecParams TZIBCommand::CreateRowsetExecParams(DBPARAMS* pParams) {
  NoteDerivation(pParams);
  return TOleDbCommand::CreateRowsetExecParams(pParams);
}

TOleDbExecParams TZIBCommand::CreateCommandExecParams(DBPARAMS* pParams) {
  NoteDerivation(pParams);
  return TOleDbCommand::CreateCommandExecParams(pParams);
}

STDMETHODIMP TZIBCommand::SetParameterInfo(DB_UPARAMS cParams, const DB_UPARAMS rgParamOrdinals[],
                                           const DBPARAMBINDINFO rgParamBindInfo[]) {
  const HRESULT result = TOleDbCommand::SetParameterInfo(cParams, rgParamOrdinals, rgParamBindInfo);
  if (SUCCEEDED(result)) FDerivedParameters = false;
  return result;
}

void TZIBCommand::BuildParameters() {
  FDerivedParameters = true;
  TOleDbParameters& parameters = ParameterStorage().Parameters();
  for (const std::string& name : FText.BuildParameters(CommandText().Text()))
    parameters.Add(name, DBTYPE_VARIANT, 0, 0, DBPARAMFLAGS_ISINPUT | DBPARAMFLAGS_ISNULLABLE, 16);
  CommandText().SetText(DBGUID_DEFAULT, FText.SQLText());
}

TIBDatabase& TZIBCommand::Database() {
  if (!FProvider) FProvider = dynamic_cast<TZIBProvider*>(GetDatasource());
  TIBDatabase* database = FProvider ? FProvider->Database() : nullptr;
  if (!database || !database->DefaultTransaction()) OleDbError(E_UNEXPECTED);
  return *database;
}

void TZIBCommand::ExecuteCommand(TOleDbExecParams& execParams) {
  const std::string text = FText.StartCommandExecution();
  TIBDatabase& database = Database();
  FParameters.Collect(execParams);
  TZIBStatementResult result = FStatement.Execute(database, *database.DefaultTransaction(), text,
                                                  FParameters.InputNames(), FParameters.InputValue(),
                                                  FParameters.OutputValue(), execParams.CountRows);
  if (result.ProcedureOutputs && execParams.Properties)
    if (TOleDbPropertySet* rowset = execParams.Properties->FindSet(psRowset))
      if (TOleDbProperty* updatability = rowset->Find(DBPROP_UPDATABILITY))
        execParams.Properties->SetPropertyValue(updatability, TOleVariant::FromI4(0));
  execParams.RowsAffected = result.RowsAffected;
}

void TZIBCommand::ExecuteRowset(IUnknown* rowset, TOleDbExecParams& execParams) {
  execParams.CommandText = FText.StartRowsetExecution();
  TOleDbCommand::ExecuteRowset(rowset, execParams);
}
