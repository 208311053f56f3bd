// The command object.
#include "OleDbCommand.h"

#include <cstring>
#include <string_view>

#include "OleDbDataConvert.h"
#include "OleDbProperties.h"
#include "OleDbPropertyCatalog.h"
#include "OleDbRowset.h"
#include "zibtypesizes.h"
#include "zibtext.h"

namespace {

// These interfaces are offered through ObjQueryInterface together with the command's Capabilities
// flags.
constexpr TOptionalInterface CommandOptionalInterfaces[] = {
    ZIB_OPTIONAL_INTERFACE(TOleDbCommand, ICommandPrepare, TOleDbCommand::cfPrepare),
    ZIB_OPTIONAL_INTERFACE(TOleDbCommand, ICommandWithParameters, TOleDbCommand::cfParameters),
};

// Texts that begin with one of these words and a space run for their effect.
constexpr std::string_view RowlessStatements[] = {"UPDATE ", "INSERT ", "DELETE ", "CREATE "};

// Every byte up to the space counts as blank, including tabs and line breaks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Example: "  update t\r\n" becomes "UPDATE T".
std::string TrimmedUpper(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return zib::AsciiUpperCase(std::string_view(text).substr(begin, end - begin));
}

// Types of variable length that the conversion tables know.
constexpr DBTYPE VariableTypes[] = {DBTYPE_EMPTY, DBTYPE_NULL, DBTYPE_BYTES, DBTYPE_STR, DBTYPE_WSTR, DBTYPE_UDT};

// A base type the tables know, with at most one of BYREF, ARRAY and VECTOR.
bool IsValidDBType(DBTYPE type) {
  const DBTYPE modifiers = type & (DBTYPE_BYREF | DBTYPE_ARRAY | DBTYPE_VECTOR);
  // This is nonzero when two or more modifier bits are set. For example, DBTYPE_BYREF |
  // DBTYPE_ARRAY is rejected.
  if (modifiers & (modifiers - 1)) return false;
  const DBTYPE base = type & ~(DBTYPE_BYREF | DBTYPE_ARRAY | DBTYPE_VECTOR);
  if (base == DBTYPE_BYREF || base == DBTYPE_ARRAY) return false;
  // Fixed-size base types are valid, and any other base type must be in VariableTypes.
  if (DBTypeFixedSize(base) > 0) return true;
  for (DBTYPE variable : VariableTypes)
    if (base == variable) return true;
  return false;
}

// The consumer's parameter buffer is only promised for the call.
class TUnbindGuard {
 public:
  explicit TUnbindGuard(TOleDbParameterStorage& storage) : FStorage(storage) {}
  // Unbinding in the destructor clears the parameter binding on normal exit and when an exception
  // is thrown alike.
  ~TUnbindGuard() { FStorage.Unbind(); }
  TUnbindGuard(const TUnbindGuard&) = delete;
  TUnbindGuard& operator=(const TUnbindGuard&) = delete;

 private:
  TOleDbParameterStorage& FStorage;
};

}  // namespace

// ---- TOleDbCommandText -------------------------------------------------------------

void TOleDbCommandText::SetText(REFGUID, std::string text) { FText = std::move(text); }

// The dialect always comes back as DBGUID_DEFAULT, since SetText does not keep the one it is
// given.
HRESULT TOleDbCommandText::GetText(GUID& dialect, std::string& text) const {
  dialect = DBGUID_DEFAULT;
  text = FText;
  return S_OK;
}

// ---- TOleDbCommand -----------------------------------------------------------------

TOleDbCommand::TOleDbCommand() = default;

TOleDbCommand::~TOleDbCommand() = default;

const TInterfaceTable& TOleDbCommand::ClassInterfaces() {
  // ICommand is reached through ICommandText. The table is chained to the base class's table.
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY_PATH(TOleDbCommand, ICommand, ICommandText),
      ZIB_INTERFACE_ENTRY(TOleDbCommand, ICommandText),
      ZIB_INTERFACE_ENTRY(TOleDbCommand, ICommandProperties),
      ZIB_INTERFACE_ENTRY(TOleDbCommand, IColumnsInfo),
      ZIB_INTERFACE_ENTRY(TOleDbCommand, IAccessor),
      ZIB_INTERFACE_ENTRY(TOleDbCommand, IConvertType),
  };
  static const TInterfaceTable table{entries, &TOleDbBase::ClassInterfaces()};
  return table;
}

HRESULT TOleDbCommand::ObjQueryInterface(REFIID riid, void** ppv) {
  return QueryInterfaceWithOptions(riid, ppv, CommandOptionalInterfaces, Capabilities, "Command QI Fail: ");
}

// This is null when there is no class information or it has no rowset class.
TComClass TOleDbCommand::GetRowsetClass() const {
  const TOleDbClassInfo* info = OleDbClass();
  return info && info->RowsetClass ? info->RowsetClass() : nullptr;
}

// The base class initializes first. The parameter storage gets callbacks into this command to
// decide whether it can build parameters and to build them, and the text object comes from the
// overridable CreateCommandText.
void TOleDbCommand::Initialize() {
  TOleDbBase::Initialize();
  FAccessorStorage = std::make_unique<TOleDbAccessorStorage>(std::make_unique<TOleDbAccessors>());
  FColumnStorage = std::make_unique<TOleDbColumnStorage>(std::make_unique<TOleDbColumns>());
  FParameterStorage = std::make_unique<TOleDbParameterStorage>(
      std::make_unique<TOleDbParameters>(), [this] { return CanBuildParameters(); }, [this] { BuildParameters(); });
  FCommandText = CreateCommandText();
}

void TOleDbCommand::InitProperties() {
  TOleDbBase::InitProperties();
  TOleDbPropertyStorage& storage = PropertyStorage();
  TOleDbPropertySet* rowset = storage.GetOrAddSet(psRowset);
  // The rowset-group properties are declared on the command, so they can be set before Execute and
  // then applied to the rowset through ApplyCreatorProperties.
  for (DBPROPID id : RowsetGroupProperties()) storage.DeclareProperty(rowset, id);
}

void TOleDbCommand::CheckNoOpenRowset() {
  // This raises only while child objects exist and the last call was an Execute.
  if (HasChildren() && FState == stExecuted) OleDbError(DB_E_OBJECTOPEN);
}

// Null text is stored as empty. The state becomes unprepared either way, so even empty text leaves
// the no-command state.
void TOleDbCommand::StoreCommandText(REFGUID guidDialect, LPCOLESTR pwszCommand) {
  CheckNoOpenRowset();
  FCommandText->SetText(guidDialect, pwszCommand ? zib::Utf16ToUtf8(pwszCommand) : std::string());
  FState = stUnprepared;
}

// Example: "  insert into t ..." gives false. "SELECT ..." gives true, and so does a bare "UPDATE"
// with no following space.
bool TOleDbCommand::ReturnsRowset() {
  const std::string text = TrimmedUpper(FCommandText->Text());
  for (std::string_view word : RowlessStatements)
    if (text.starts_with(word)) return false;
  return true;
}

void TOleDbCommand::ExecuteCommand(TOleDbExecParams&) {
  // A command that runs without a rowset needs this overridden. The raised message carries the
  // command text.
  NotImplemented("TOleDbCommand.ExecuteCommand\r\"" + FCommandText->Text() + "\"");
}

void TOleDbCommand::ExecuteRowset(IUnknown* rowset, TOleDbExecParams& execParams) {
  IOleDbRowsetInit* init = nullptr;
  OleDbCheck(rowset->QueryInterface(IID_IOleDbRowsetInit, reinterpret_cast<void**>(&init)));
  // The init interface is the object's own; the rowset reference keeps it alive.
  init->Release();
  // OpenRowset fills execParams, from which ExecuteIntoRowset reads RowsAffected.
  init->OpenRowset(execParams);
}

void TOleDbCommand::PrepareCommand(ULONG) { NotImplemented("TOleDbCommand.PrepareCommand"); }

void TOleDbCommand::UnprepareCommand() { NotImplemented("TOleDbCommand.UnprepareCommand"); }

std::unique_ptr<TOleDbCommandText> TOleDbCommand::CreateCommandText() { return std::make_unique<TOleDbCommandText>(); }

HRESULT TOleDbCommand::CheckConversion(DBTYPE wFromType, DBTYPE wToType, DBCONVERTFLAGS dwConvertFlags) {
  // The checks run in this order: type validity, the parameter flag against the cfParameters
  // capability, then the from-variant rule, before any converter is consulted.
  if (!IsValidDBType(wFromType) || !IsValidDBType(wToType)) OleDbError(E_INVALIDARG);
  if ((dwConvertFlags & DBCONVERTFLAGS_PARAMETER) && !(Capabilities & cfParameters)) OleDbError(DB_E_BADCONVERTFLAG);
  // Any request from a variant, as on rowsets.
  if ((dwConvertFlags & DBCONVERTFLAGS_FROMVARIANT) && wFromType != DBTYPE_VARIANT) OleDbError(DB_E_BADTYPE);
  IDataConvert* converter = OleDbDataConvert();
  if (!converter) NotImplemented("TOleDbRowsetData.ConvertData");
  // Any result from CanConvert other than S_OK becomes S_FALSE.
  return converter->CanConvert(wFromType, wToType) == S_OK ? S_OK : S_FALSE;
}

IUnknown* TOleDbCommand::CreateRowset(IUnknown* pUnkOuter, REFIID riid, TOleDbExecParams&) {
  TComClass rowsetClass = GetRowsetClass();
  // Without a rowset class this raises before anything is created.
  if (!rowsetClass) NotImplemented("TOleDbCommand.GetRowsetClass");
  IUnknown* rowset = nullptr;
  CreateObjectFromClass(rowsetClass, pUnkOuter, riid, reinterpret_cast<void**>(&rowset));
  return rowset;
}

TOleDbExecParams TOleDbCommand::CreateRowsetExecParams(DBPARAMS*) {
  // Both builders start from the current text only, and the DBPARAMS argument is not used here.
  return TOleDbExecParams::ForCommand(FCommandText->Text());
}

TOleDbExecParams TOleDbCommand::CreateCommandExecParams(DBPARAMS*) {
  return TOleDbExecParams::ForCommand(FCommandText->Text());
}

// With parameters, the accessor must be a parameter accessor; the binding is then exposed through
// execParams. The property storage is attached even when there are no parameters.
void TOleDbCommand::BindParameters(DBPARAMS* pParams, TOleDbExecParams& execParams) {
  if (pParams) {
    TOleDbAccessor& accessor = FAccessorStorage->Accessor(pParams->hAccessor);
    if (!(accessor.Flags() & DBACCESSOR_PARAMETERDATA)) OleDbError(DB_E_BADACCESSORTYPE);
    FParameterStorage->Bind(*pParams, &accessor, FCommandText->Text());
    execParams.Parameters = &FParameterStorage->Parameters();
    execParams.ParameterStorage = FParameterStorage.get();
  }
  execParams.Properties = &PropertyStorage();
}

// ---- ICommand ----------------------------------------------------------------------

STDMETHODIMP TOleDbCommand::Cancel() {
  return SafeCall([&] {
    CancelCommand();
    // A command without text stays without one.
    if (FState != stNoCommand) FState = stUnprepared;
  });
}

STDMETHODIMP TOleDbCommand::Execute(IUnknown* pUnkOuter, REFIID riid, DBPARAMS* pParams, DBROWCOUNT* pcRowsAffected,
                                    IUnknown** ppRowset) {
  return SafeCall([&] {
    // The rowset output is cleared before the no-command check, so it is null on that error too.
    if (ppRowset) *ppRowset = nullptr;
    if (FState == stNoCommand) OleDbError(DB_E_NOCOMMAND);
    LONG rowsAffected = 0;
    HRESULT propertyStatus = S_OK;
    // IID_NULL asks for the effect alone: the command runs and no rowset is made.
    if (riid != IID_NULL && ReturnsRowset()) {
      // A rowset is required only when one will be made. A rowless statement accepts a null
      // ppRowset.
      if (!ppRowset) OleDbError(E_INVALIDARG);
      IUnknown* rowset = nullptr;
      propertyStatus = ExecuteIntoRowset(pUnkOuter, riid, pParams, rowsAffected, rowset);
      *ppRowset = rowset;
    } else {
      TOleDbExecParams execParams = CreateCommandExecParams(pParams);
      // The command is asked to count rows only when the caller wants the count.
      execParams.CountRows = pcRowsAffected != nullptr;
      // The guard unbinds after ExecuteCommand, including when it raises.
      TUnbindGuard unbind(*FParameterStorage);
      BindParameters(pParams, execParams);
      ExecuteCommand(execParams);
      rowsAffected = execParams.RowsAffected;
    }
    // The state and count are set only after a successful run. The property status is passed on
    // last, once the outputs are in place.
    FState = stExecuted;
    if (pcRowsAffected) *pcRowsAffected = rowsAffected;
    OleDbCheckResult(propertyStatus);
  });
}

HRESULT TOleDbCommand::ExecuteIntoRowset(IUnknown* pUnkOuter, REFIID riid, DBPARAMS* pParams, LONG& rowsAffected,
                                         IUnknown*& result) {
  // Aggregation is checked before the parameters are bound or any object is created.
  CheckAggregation(pUnkOuter, riid);
  TOleDbExecParams execParams = CreateRowsetExecParams(pParams);
  // The parameters stay bound until this method returns, which is after ExecuteRowset and
  // HandOutRowset.
  TUnbindGuard unbind(*FParameterStorage);
  BindParameters(pParams, execParams);
  // Made as IUnknown: the interfaces a rowset answers depend on its data.
  IUnknown* rowset = CreateRowset(pUnkOuter, IID_IUnknown, execParams);
  HRESULT propertyStatus = S_OK;
  try {
    IOleDbChildClass* child = nullptr;
    OleDbCheck(rowset->QueryInterface(IID_IOleDbChildClass, reinterpret_cast<void**>(&child)));
    // The rowset becomes a child of this command, which is what CheckNoOpenRowset later looks at.
    child->SetParent(static_cast<IOleDbParentClass*>(this));
    auto* rowsetObject = dynamic_cast<TOleDbRowset*>(child->GetObject());
    child->Release();
    // Only rowsets based on TOleDbRowset are accepted, because property and accessor transfer
    // below need that class.
    if (!rowsetObject) OleDbError(E_NOINTERFACE);
    propertyStatus = rowsetObject->ApplyCreatorProperties(PropertyStorage().Sets());
    // A failing status raises and releases the rowset below, so only a non-failure status is
    // returned.
    OleDbCheck(propertyStatus);
    // Row accessors made on the command work on the rowset under the same handles.
    TOleDbAccessors& commandAccessors = FAccessorStorage->Accessors();
    TOleDbAccessors& rowsetAccessors = rowsetObject->AccessorStorage().Accessors();
    // Only row-data accessors are copied. Parameter accessors stay with the command.
    for (const auto& [handle, accessor] : commandAccessors.Items())
      if (accessor->Flags() & DBACCESSOR_ROWDATA) rowsetAccessors.CreateCopy(*accessor);
    ExecuteRowset(rowset, execParams);
    rowsAffected = execParams.RowsAffected;
  } catch (...) {
    // Any failure after creation releases the rowset, so the caller gets nothing.
    rowset->Release();
    throw;
  }
  result = HandOutRowset(rowset, pUnkOuter, riid);
  return propertyStatus;
}

STDMETHODIMP TOleDbCommand::GetDBSession(REFIID riid, IUnknown** ppSession) {
  return SafeCall([&] {
    if (ppSession) *ppSession = nullptr;
    if (!ppSession) OleDbError(E_INVALIDARG);
    IOleDbParentClass* parent = GetParent();
    // With no parent the call reports S_FALSE, and the session output stays null.
    if (!parent) OleDbError(S_FALSE);
    OleDbCheck(parent->QueryInterface(riid, reinterpret_cast<void**>(ppSession)));
  });
}

// ---- ICommandText ------------------------------------------------------------------

STDMETHODIMP TOleDbCommand::GetCommandText(GUID* pguidDialect, LPOLESTR* ppwszCommand) {
  return SafeCall([&] {
    if (ppwszCommand) *ppwszCommand = nullptr;
    // The no-command check comes before the argument check, so a command without text reports
    // DB_E_NOCOMMAND even when ppwszCommand is null.
    if (FState == stNoCommand) OleDbError(DB_E_NOCOMMAND);
    if (!ppwszCommand) OleDbError(E_INVALIDARG);
    GUID dialect = DBGUID_DEFAULT;
    std::string text;
    const HRESULT result = FCommandText->GetText(dialect, text);
    if (pguidDialect) *pguidDialect = dialect;
    const std::u16string wide = zib::Utf8ToUtf16(text);
    // One more unit than the characters is allocated for the terminator. The copy is returned as
    // task memory.
    auto* copy = OleDbTaskMemAllocArray<OLECHAR>(wide.size() + 1);
    std::memcpy(copy, wide.data(), wide.size() * sizeof(OLECHAR));
    *ppwszCommand = copy;
    // The status from GetText is passed on only after the output has been filled.
    OleDbCheckResult(result);
  });
}

STDMETHODIMP TOleDbCommand::SetCommandText(REFGUID rguidDialect, LPCOLESTR pwszCommand) {
  return SafeCall([&] { StoreCommandText(rguidDialect, pwszCommand); });
}

// ---- ICommandProperties ------------------------------------------------------------

STDMETHODIMP TOleDbCommand::GetProperties(const ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[],
                                          ULONG* pcPropertySets, DBPROPSET** prgPropertySets) {
  return GetStoredProperties(cPropertyIDSets, rgPropertyIDSets, pcPropertySets, prgPropertySets);
}

STDMETHODIMP TOleDbCommand::SetProperties(ULONG cPropertySets, DBPROPSET rgPropertySets[]) {
  return SafeCall([&] {
    // Properties can't change while a rowset from an executed command is open.
    CheckNoOpenRowset();
    OleDbCheckResult(PropertyStorage().SetProperties(cPropertySets, rgPropertySets, false));
  });
}

// ---- IColumnsInfo ------------------------------------------------------------------

STDMETHODIMP TOleDbCommand::GetColumnInfo(DBORDINAL* pcColumns, DBCOLUMNINFO** prgInfo, OLECHAR** ppStringsBuffer) {
  return SafeCall([&] {
    if (pcColumns) *pcColumns = 0;
    if (prgInfo) *prgInfo = nullptr;
    if (ppStringsBuffer) *ppStringsBuffer = nullptr;
    if (FState == stNoCommand) OleDbError(DB_E_NOCOMMAND);
    // With cfPrepare, column information is only given after Prepare. A command that has since
    // been executed counts as unprepared here. Without cfPrepare, any command with text answers.
    if ((Capabilities & cfPrepare) && (FState == stUnprepared || FState == stExecuted)) OleDbError(DB_E_NOTPREPARED);
    FColumnStorage->GetColumnInfo(pcColumns, prgInfo, ppStringsBuffer);
  });
}

STDMETHODIMP TOleDbCommand::MapColumnIDs(DBORDINAL cColumnIDs, const DBID rgColumnIDs[], DBORDINAL rgColumns[]) {
  return SafeCall([&] {
    if (FState == stNoCommand) OleDbError(DB_E_NOCOMMAND);
    if ((Capabilities & cfPrepare) && (FState == stUnprepared || FState == stExecuted)) OleDbError(DB_E_NOTPREPARED);
    // The storage's S_OK, DB_S_ERRORSOCCURRED or DB_E_ERRORSOCCURRED is passed on as the call's
    // result.
    OleDbCheckResult(FColumnStorage->MapColumnIDs(cColumnIDs, rgColumnIDs, rgColumns));
  });
}

// ---- ICommandPrepare ---------------------------------------------------------------

STDMETHODIMP TOleDbCommand::Prepare(ULONG cExpectedRuns) {
  return SafeCall([&] {
    if (FState == stNoCommand) OleDbError(DB_E_NOCOMMAND);
    CheckNoOpenRowset();
    PrepareCommand(cExpectedRuns);
    // The state becomes prepared only if PrepareCommand returns normally.
    FState = stPrepared;
  });
}

STDMETHODIMP TOleDbCommand::Unprepare() {
  return SafeCall([&] {
    CheckNoOpenRowset();
    UnprepareCommand();
    // The no-command and unprepared states stay as they are.
    if (FState == stPrepared || FState == stExecuted) FState = stUnprepared;
  });
}

// ---- ICommandWithParameters --------------------------------------------------------

void TOleDbCommand::CheckParameterInfoState() {
  // Parameter information already defined through SetParameterInfo skips the state checks.
  if (FParameterStorage->InfoState() == TOleDbParameterStorage::isDefined) return;
  if (FState == stNoCommand) OleDbError(DB_E_NOCOMMAND);
  // Unlike the column information calls, an executed command is accepted here.
  if ((Capabilities & cfPrepare) && FState == stUnprepared) OleDbError(DB_E_NOTPREPARED);
}

STDMETHODIMP TOleDbCommand::GetParameterInfo(DB_UPARAMS* pcParams, DBPARAMINFO** prgParamInfo,
                                             OLECHAR** ppNamesBuffer) {
  return SafeCall([&] {
    CheckParameterInfoState();
    FParameterStorage->GetParameterInfo(pcParams, prgParamInfo, ppNamesBuffer);
  });
}

STDMETHODIMP TOleDbCommand::MapParameterNames(DB_UPARAMS cParamNames, const OLECHAR* rgParamNames[],
                                              DB_LPARAMS rgParamOrdinals[]) {
  return SafeCall([&] {
    CheckParameterInfoState();
    OleDbCheckResult(FParameterStorage->MapParameterNames(cParamNames, rgParamNames, rgParamOrdinals));
  });
}

STDMETHODIMP TOleDbCommand::SetParameterInfo(DB_UPARAMS cParams, const DB_UPARAMS rgParamOrdinals[],
                                             const DBPARAMBINDINFO rgParamBindInfo[]) {
  return SafeCall([&] {
    // Parameter information can't change while a rowset from an executed command is open.
    CheckNoOpenRowset();
    OleDbCheckResult(FParameterStorage->SetParameterInfo(cParams, rgParamOrdinals, rgParamBindInfo));
  });
}
