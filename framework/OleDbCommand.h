// The command object: command text, states, accessors, columns, parameters
// and command properties; execution into a rowset or a rows-affected count
// through hooks that a back end overrides.
#pragma once

#include <memory>
#include <string>

#include "OleDbAccessors.h"
#include "OleDbColumnStorage.h"
#include "OleDbDatasource.h"
#include "OleDbExecParams.h"
#include "OleDbParameters.h"

// The text of a command.
class TOleDbCommandText {
 public:
  virtual ~TOleDbCommandText() = default;
  // The dialect is not kept.
  virtual void SetText(REFGUID dialect, std::string text);
  // DBGUID_DEFAULT and the text; S_OK.
  virtual HRESULT GetText(GUID& dialect, std::string& text) const;
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
};

class TOleDbCommand : public TOleDbBase,
                      public ICommandText,
                      public ICommandProperties,
                      public IColumnsInfo,
                      public ICommandPrepare,
                      public ICommandWithParameters,
                      public TOleDbAccessorMethods<TOleDbCommand>,
                      public TOleDbConvertTypeMethods<TOleDbCommand> {
 public:
  // Capability bits: ICommandPrepare and ICommandWithParameters are answered
  // only when the back end sets them.
  static constexpr BYTE cfPrepare = 0x1;
  static constexpr BYTE cfParameters = 0x2;
  enum TState : BYTE { stNoCommand = 0, stUnprepared = 1, stPrepared = 2, stExecuted = 3 };

  TOleDbCommand();
  ~TOleDbCommand() override;
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  HRESULT ObjQueryInterface(REFIID riid, void** ppv) override;

  BYTE Capabilities = 0;
  TState State() const { return FState; }
  TOleDbAccessorStorage& AccessorStorage() const { return *FAccessorStorage; }
  TOleDbColumnStorage& ColumnStorage() const { return *FColumnStorage; }
  TOleDbParameterStorage& ParameterStorage() const { return *FParameterStorage; }
  TOleDbCommandText& CommandText() const { return *FCommandText; }
  // The rowset class of this command's class; none: commands cannot make rowsets.
  TComClass GetRowsetClass() const;

  // ---- Hooks ----
  // Creates the storages and the command text.
  void Initialize() override;
  // Command properties are rowset properties.
  void InitProperties() override;
  // ICommandText::SetCommandText's work; a back end extends it.
  virtual void StoreCommandText(REFGUID guidDialect, LPCOLESTR pwszCommand);
  // False for texts that begin with "UPDATE ", "INSERT ", "DELETE " or "CREATE ".
  virtual bool ReturnsRowset();
  // Runs a command that returns no rowset; sets RowsAffected.
  virtual void ExecuteCommand(TOleDbExecParams& execParams);
  // Opens the new rowset with the execution parameters.
  virtual void ExecuteRowset(IUnknown* rowset, TOleDbExecParams& execParams);
  virtual bool CanBuildParameters() { return false; }
  virtual void BuildParameters() {}
  virtual void PrepareCommand(ULONG cExpectedRuns);
  virtual void UnprepareCommand();
  virtual std::unique_ptr<TOleDbCommandText> CreateCommandText();
  virtual void CancelCommand() {}
  // IConvertType::CanConvert's answer.
  virtual HRESULT CheckConversion(DBTYPE wFromType, DBTYPE wToType, DBCONVERTFLAGS dwConvertFlags);
  // A rowset of GetRowsetClass, aggregated by pUnkOuter, as its riid interface.
  virtual IUnknown* CreateRowset(IUnknown* pUnkOuter, REFIID riid, TOleDbExecParams& execParams);
  virtual TOleDbExecParams CreateRowsetExecParams(DBPARAMS* pParams);
  virtual TOleDbExecParams CreateCommandExecParams(DBPARAMS* pParams);

  // ICommand
  STDMETHODIMP Cancel() override;
  STDMETHODIMP Execute(IUnknown* pUnkOuter, REFIID riid, DBPARAMS* pParams, DBROWCOUNT* pcRowsAffected,
                       IUnknown** ppRowset) override;
  STDMETHODIMP GetDBSession(REFIID riid, IUnknown** ppSession) override;
  // ICommandText
  STDMETHODIMP GetCommandText(GUID* pguidDialect, LPOLESTR* ppwszCommand) override;
  STDMETHODIMP SetCommandText(REFGUID rguidDialect, LPCOLESTR pwszCommand) override;
  // ICommandProperties
  STDMETHODIMP GetProperties(const ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[], ULONG* pcPropertySets,
                             DBPROPSET** prgPropertySets) override;
  STDMETHODIMP SetProperties(ULONG cPropertySets, DBPROPSET rgPropertySets[]) override;
  // IColumnsInfo
  STDMETHODIMP GetColumnInfo(DBORDINAL* pcColumns, DBCOLUMNINFO** prgInfo, OLECHAR** ppStringsBuffer) override;
  STDMETHODIMP MapColumnIDs(DBORDINAL cColumnIDs, const DBID rgColumnIDs[], DBORDINAL rgColumns[]) override;
  // ICommandPrepare (answered only with cfPrepare)
  STDMETHODIMP Prepare(ULONG cExpectedRuns) override;
  STDMETHODIMP Unprepare() override;
  // ICommandWithParameters (answered only with cfParameters)
  STDMETHODIMP GetParameterInfo(DB_UPARAMS* pcParams, DBPARAMINFO** prgParamInfo, OLECHAR** ppNamesBuffer) override;
  STDMETHODIMP MapParameterNames(DB_UPARAMS cParamNames, const OLECHAR* rgParamNames[],
                                 DB_LPARAMS rgParamOrdinals[]) override;
  STDMETHODIMP SetParameterInfo(DB_UPARAMS cParams, const DB_UPARAMS rgParamOrdinals[],
                                const DBPARAMBINDINFO rgParamBindInfo[]) override;

 protected:
  void SetState(TState state) { FState = state; }

 private:
  // DB_E_OBJECTOPEN while a rowset this command made by executing still lives.
  void CheckNoOpenRowset();
  // The checks before parameter information that nobody has defined.
  void CheckParameterInfoState();
  // Binds the parameters of pParams and hands the storages to execParams.
  void BindParameters(DBPARAMS* pParams, TOleDbExecParams& execParams);
  HRESULT ExecuteIntoRowset(IUnknown* pUnkOuter, REFIID riid, DBPARAMS* pParams, LONG& rowsAffected,
                            IUnknown*& rowset);

  TState FState = stNoCommand;
  // Freed in the reverse order: accessors, columns, parameters, text.
  std::unique_ptr<TOleDbCommandText> FCommandText;
  std::unique_ptr<TOleDbParameterStorage> FParameterStorage;
  std::unique_ptr<TOleDbColumnStorage> FColumnStorage;
  std::unique_ptr<TOleDbAccessorStorage> FAccessorStorage;
};
