// The InterBase command: procedure calls rewritten and parameter markers
// named (ZIBCommandText), rowless texts run through its own statement
// (ZIBCommandStatement), and texts that return rows handed to the rowset.
#pragma once

#include "OleDbCommand.h"
#include "ZIBCommandStatement.h"
#include "ZIBCommandText.h"

class TIBDatabase;
class TIBTransaction;
class TZIBProvider;

class TZIBCommand : public TOleDbCommand {
 public:
  // Preparation and parameters supported.
  void Initialize() override;
  void StoreCommandText(REFGUID guidDialect, LPCOLESTR pwszCommand) override;
  void ExecuteCommand(TOleDbExecParams& execParams) override;
  void ExecuteRowset(IUnknown* rowset, TOleDbExecParams& execParams) override;
  bool CanBuildParameters() override { return true; }
  void BuildParameters() override;
  // Nothing to do: the statement is prepared at its first execution and kept.
  void PrepareCommand(ULONG) override {}
  void UnprepareCommand() override {}
  // Parameters are derived at binding when the collection is empty.
  TOleDbExecParams CreateRowsetExecParams(DBPARAMS* pParams) override;
  TOleDbExecParams CreateCommandExecParams(DBPARAMS* pParams) override;
  // Parameters the consumer defines are its own: a new text keeps them.
  STDMETHODIMP SetParameterInfo(DB_UPARAMS cParams, const DB_UPARAMS rgParamOrdinals[],
                                const DBPARAMBINDINFO rgParamBindInfo[]) override;

  const TZIBCommandText& ProcessedText() const { return FText; }

 private:
  TIBDatabase& Database();

  void NoteDerivation(DBPARAMS* pParams);

  TZIBCommandText FText;
  TZIBCommandStatement FStatement;
  // Refilled for each execution, so that repeated executions reuse its storage.
  TZIBStatementParameters FParameters;
  // The data source, found at the first execution; it outlives its sessions' commands.
  TZIBProvider* FProvider = nullptr;
  // The parameters were derived from the text, not defined by the consumer:
  // a different text discards them.
  bool FDerivedParameters = false;
};

extern const TOleDbClassInfo TZIBCommandClass;
