// The session object.
#include "OleDbSession.h"

#include "OleDbProperties.h"
#include "OleDbRowset.h"
#include "zibtext.h"

namespace {

constexpr TOptionalInterface SessionOptionalInterfaces[] = {
    ZIB_OPTIONAL_INTERFACE(TOleDbSession, IDBCreateCommand, TOleDbSession::sfCommands),
    ZIB_OPTIONAL_INTERFACE(TOleDbSession, IDBSchemaRowset, TOleDbSession::sfSchemaRowsets),
};

bool IsNameKind(DBKIND kind) { return kind == DBKIND_GUID_NAME || kind == DBKIND_NAME || kind == DBKIND_PGUID_NAME; }

std::string DBIDName(const DBID* id) {
  if (!id || !IsNameKind(id->eKind) || !id->uName.pwszName) return std::string();
  return zib::Utf16ToUtf8(id->uName.pwszName);
}

}  // namespace

TOleDbSession::TOleDbSession() = default;

TOleDbSession::~TOleDbSession() { FSchemaStorage.reset(); }

const TInterfaceTable& TOleDbSession::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY(TOleDbSession, IOpenRowset),
      ZIB_INTERFACE_ENTRY(TOleDbSession, IGetDataSource),
      ZIB_INTERFACE_ENTRY(TOleDbSession, ISessionProperties),
  };
  static const TInterfaceTable table{entries, &TOleDbBase::ClassInterfaces()};
  return table;
}

HRESULT TOleDbSession::ObjQueryInterface(REFIID riid, void** ppv) {
  return QueryInterfaceWithOptions(riid, ppv, SessionOptionalInterfaces, SessionFeatures, "Session QI Fail: ");
}

void TOleDbSession::Initialize() {
  TOleDbBase::Initialize();
  CreateSchemaStorage();
  if (!FSchemaStorage->Handler()) {
    FSchemaStorage->SetHandler([this](const TOleDbSchema& schema, const std::vector<TOleVariant>& restrictions,
                                      IOleDbRowsetData*& data) { BuildSchema(schema, restrictions, data); });
  }
}

void TOleDbSession::InitProperties() {
  TOleDbBase::InitProperties();
  TOleDbPropertyStorage& storage = PropertyStorage();
  storage.DeclareProperty(storage.GetOrAddSet(psSession), DBPROP_SESS_AUTOCOMMITISOLEVELS);
}

TComClass TOleDbSession::GetRowsetClass() const {
  const TOleDbClassInfo* info = OleDbClass();
  return info && info->RowsetClass ? info->RowsetClass() : nullptr;
}

TComClass TOleDbSession::GetCommmandClass() const {
  const TOleDbClassInfo* info = OleDbClass();
  return info && info->CommandClass ? info->CommandClass() : nullptr;
}

void TOleDbSession::BuildSchema(const TOleDbSchema&, const std::vector<TOleVariant>&, IOleDbRowsetData*&) {}

void TOleDbSession::CreateSchemaStorage() {
  FSchemaStorage = std::make_unique<TOleDbSchemaStorage>(std::make_unique<TOleDbSchemas>());
}

IUnknown* TOleDbSession::CreateRowset(IUnknown* pUnkOuter, REFIID riid, TOleDbExecParams&) {
  TComClass rowsetClass = GetRowsetClass();
  if (!rowsetClass) NotImplemented("TOleDbSession.GetRowsetClass");
  IUnknown* rowset = nullptr;
  CreateObjectFromClass(rowsetClass, pUnkOuter, riid, reinterpret_cast<void**>(&rowset));
  return rowset;
}

TOleDbExecParams TOleDbSession::CreateTableExecParams(const DBID* pTableID, const DBID* pIndexID) {
  if (!pTableID && !pIndexID) OleDbError(E_INVALIDARG);
  if (pTableID && IsNameKind(pTableID->eKind) && !pTableID->uName.pwszName) OleDbError(DB_E_NOTABLE);
  if (pIndexID && IsNameKind(pIndexID->eKind) && !pIndexID->uName.pwszName) OleDbError(DB_E_NOINDEX);
  return TOleDbExecParams::ForTable(DBIDName(pTableID), DBIDName(pIndexID));
}

STDMETHODIMP TOleDbSession::OpenRowset(IUnknown* pUnkOuter, DBID* pTableID, DBID* pIndexID, REFIID riid,
                                       ULONG cPropertySets, DBPROPSET rgPropertySets[], IUnknown** ppRowset) {
  return SafeCall([&] {
    if (!ppRowset) OleDbError(E_INVALIDARG);
    *ppRowset = nullptr;
    CheckAggregation(pUnkOuter, riid);
    TOleDbExecParams execParams = CreateTableExecParams(pTableID, pIndexID);
    // The property sets are checked where they are applied, after the IDs.
    if (cPropertySets && !rgPropertySets) OleDbError(E_INVALIDARG);
    // Made as IUnknown: the interfaces a rowset answers depend on its data.
    IUnknown* rowset = CreateRowset(pUnkOuter, IID_IUnknown, execParams);
    HRESULT hr;
    try {
      hr = SetUpRowset(rowset, this, cPropertySets, rgPropertySets, &execParams, nullptr);
    } catch (...) {
      rowset->Release();
      throw;
    }
    *ppRowset = HandOutRowset(rowset, pUnkOuter, riid);
    OleDbCheckResult(hr);
  });
}

STDMETHODIMP TOleDbSession::GetDataSource(REFIID riid, IUnknown** ppDataSource) {
  return SafeCall([&] {
    if (ppDataSource) *ppDataSource = nullptr;
    if (!ppDataSource) OleDbError(E_INVALIDARG);
    IOleDbParentClass* parent = GetParent();
    if (!parent) OleDbError(E_UNEXPECTED);
    OleDbCheck(parent->QueryInterface(riid, reinterpret_cast<void**>(ppDataSource)));
  });
}

STDMETHODIMP TOleDbSession::CreateCommand(IUnknown* pUnkOuter, REFIID riid, IUnknown** ppCommand) {
  return SafeCall([&] {
    if (ppCommand) *ppCommand = nullptr;
    if (!ppCommand) OleDbError(E_INVALIDARG);
    TComClass commandClass = GetCommmandClass();
    if (!commandClass) NotImplemented("TOleDbSession.GetCommmandClass");
    *ppCommand = CreateChild(commandClass, pUnkOuter, riid);
  });
}

STDMETHODIMP TOleDbSession::GetRowset(IUnknown* pUnkOuter, REFGUID rguidSchema, ULONG cRestrictions,
                                      const VARIANT rgRestrictions[], REFIID riid, ULONG cPropertySets,
                                      DBPROPSET rgPropertySets[], IUnknown** ppRowset) {
  return SafeCall([&] {
    OleDbCheckResult(FSchemaStorage->GetRowset(this, pUnkOuter, rguidSchema, cRestrictions, rgRestrictions, riid,
                                               cPropertySets, rgPropertySets, ppRowset));
  });
}

STDMETHODIMP TOleDbSession::GetSchemas(ULONG* pcSchemas, GUID** prgSchemas, ULONG** prgRestrictionSupport) {
  return SafeCall([&] { FSchemaStorage->GetSchemas(pcSchemas, prgSchemas, prgRestrictionSupport); });
}
