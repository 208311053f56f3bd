#include "ZIBCommand.h"

#include "IBDatabase.h"
#include "IBTransaction.h"
#include "OleDbProperties.h"
#include "ZIBProvider.h"

namespace {

// Rowsets of commands join with the back end's rowset class.
TComClass RowsetClass() { return nullptr; }

// Parameters without a direction (derived at binding) are inputs too.
bool IsInput(const TOleDbParameter& parameter) {
  return (parameter.Flags & DBPARAMFLAGS_ISINPUT) || !(parameter.Flags & DBPARAMFLAGS_ISOUTPUT);
}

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
  if (pParams && ParameterStorage().Parameters().Count() == 0) FDerivedParameters = true;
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
  auto* provider = dynamic_cast<TZIBProvider*>(GetDatasource());
  TIBDatabase* database = provider ? provider->Database() : nullptr;
  if (!database || !database->DefaultTransaction()) OleDbError(E_UNEXPECTED);
  return *database;
}

void TZIBCommand::ExecuteCommand(TOleDbExecParams& execParams) {
  const std::string text = FText.StartCommandExecution();
  TIBDatabase& database = Database();
  std::vector<const TOleDbParameter*> inputs;
  std::vector<std::string> inputNames;
  if (execParams.Parameters && execParams.ParameterStorage)
    for (size_t i = 0; i < execParams.Parameters->Count(); ++i) {
      const TOleDbParameter* parameter = execParams.Parameters->Item(i);
      if (!IsInput(*parameter)) continue;
      inputs.push_back(parameter);
      inputNames.push_back(parameter->Name);
    }
  TOleDbParameterStorage* storage = execParams.ParameterStorage;
  TZIBStatementResult result = FStatement.Execute(
      database, *database.DefaultTransaction(), text, inputNames,
      [&](size_t i) { return storage->GetValue(*inputs[i]); },
      [&](const std::string& name, const VARIANT& value) {
        // An output that no parameter bound for output is named after is skipped.
        const TOleDbParameter* parameter = execParams.Parameters ? execParams.Parameters->ByName(name) : nullptr;
        if (parameter && (parameter->Flags & DBPARAMFLAGS_ISOUTPUT)) storage->SetValue(*parameter, value);
      });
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
