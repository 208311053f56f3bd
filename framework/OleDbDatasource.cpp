// The data source object.
#include "OleDbDatasource.h"

#include "OleDbProperties.h"
#include "OleDbPropertyCatalog.h"

namespace {

struct TDeclaration {
  BYTE SetIndex;
  DBPROPID PropID;
  bool KeepDefault;
};

constexpr TDeclaration DatasourceProperties[] = {
    {psDBInit, DBPROP_AUTH_PASSWORD, false},
    {psDBInit, DBPROP_AUTH_USERID, false},
    {psDBInit, DBPROP_INIT_DATASOURCE, false},
    {psDBInit, DBPROP_INIT_LOCATION, false},
    {psDBInit, DBPROP_INIT_MODE, true},
    {psDBInit, DBPROP_INIT_PROMPT, false},
    {psDBInit, DBPROP_INIT_PROVIDERSTRING, false},
    {psDBInit, DBPROP_INIT_TIMEOUT, false},
    {psDBInit, DBPROP_INIT_HWND, false},
    {psDatasource, DBPROP_CURRENTCATALOG, false},
    {psDatasourceInfo, DBPROP_ACTIVESESSIONS, false},
    {psDatasourceInfo, DBPROP_DATASOURCEREADONLY, false},
    {psDatasourceInfo, DBPROP_PROVIDEROLEDBVER, false},
    {psDatasourceInfo, DBPROP_DSOTHREADMODEL, false},
    {psDatasourceInfo, DBPROP_BYREFACCESSORS, false},
    {psDatasourceInfo, DBPROP_DBMSNAME, false},
    {psDatasourceInfo, DBPROP_PROVIDERNAME, false},
    {psDatasourceInfo, DBPROP_OLEOBJECTS, false},
    {psDatasourceInfo, DBPROP_STRUCTUREDSTORAGE, false},
};

std::string FileNameOnly(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---- TOleDbDatasource ---------------------------------------------------------------

TOleDbDatasource::TOleDbDatasource() = default;

const TInterfaceTable& TOleDbDatasource::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      {&IID_IDBInitialize,
       [](TComObject* o) -> void* {
         return static_cast<IDBInitialize*>(&static_cast<TOleDbDatasource*>(o)->FDBInitialize);
       }},
      ZIB_INTERFACE_ENTRY(TOleDbDatasource, IDBProperties),
      ZIB_INTERFACE_ENTRY(TOleDbDatasource, IDBCreateSession),
      ZIB_INTERFACE_ENTRY(TOleDbDatasource, IPersist),
  };
  static const TInterfaceTable table{entries, &TOleDbBase::ClassInterfaces()};
  return table;
}

HRESULT TOleDbDatasource::ObjQueryInterface(REFIID riid, void** ppv) {
  return QueryInterfaceWithOptions(riid, ppv, {}, 0, "Datasource QI Fail: ");
}

void TOleDbDatasource::Initialize() {
  TOleDbBase::Initialize();
  SetInitState(FInitState);
}

void TOleDbDatasource::InitProperties() {
  TOleDbBase::InitProperties();
  TOleDbPropertyStorage& storage = PropertyStorage();
  for (const TDeclaration& d : DatasourceProperties)
    storage.DeclareProperty(storage.GetOrAddSet(d.SetIndex), d.PropID, d.KeepDefault);
  TOleDbPropertySet* rowset = storage.GetOrAddSet(psRowset);
  for (DBPROPID id : RowsetGroupProperties()) storage.DeclareProperty(rowset, id);
  std::string moduleName = Factory() ? FileNameOnly(Factory()->ComServer()->ServerFileName()) : std::string();
  storage.SetValueOrRaise(psDatasourceInfo, DBPROP_PROVIDERNAME, TOleVariant::FromUtf8(moduleName));
}

void TOleDbDatasource::SetInitState(LONG state) {
  FInitState = state;
  TOleDbPropertyStorage& storage = PropertyStorage();
  if (state == dsInitialized) {
    storage.SetAllStates(ssReadOnly);
    if (TOleDbPropertySet* set = storage.FindSet(psDatasource)) set->SetState = ssAvailable;
  } else {
    storage.SetAllStates(ssNotAvailable);
    if (TOleDbPropertySet* set = storage.FindSet(psDBInit)) set->SetState = ssAvailable;
  }
}

TComClass TOleDbDatasource::GetSessionClass() const {
  const TOleDbClassInfo* info = OleDbClass();
  TComClass sessionClass = info && info->SessionClass ? info->SessionClass() : nullptr;
  if (!sessionClass) NotImplemented("TOleDbDatasource.GetSessionClass");
  return sessionClass;
}

void TOleDbDatasource::Uninitialize() {
  if (FInitState == dsUninitialized) return;
  if (HasChildren()) OleDbError(DB_E_OBJECTOPEN);
  Disconnect();
  SetInitState(dsUninitialized);
}

void TOleDbDatasource::BeforeDestruction() noexcept {
  SetChildCount(0);
  try {
    if (HasPropertyStorage()) Uninitialize();
  } catch (...) {
    // A destructor has nobody to report a failed disconnect to.
  }
}

HRESULT TOleDbDatasource::DBInitialize() {
  return SafeCall([&] {
    if (FInitState == dsInitialized) OleDbError(DB_E_ALREADYINITIALIZED);
    Connect();
    SetInitState(dsInitialized);
  });
}

HRESULT TOleDbDatasource::DBUninitialize() {
  return SafeCall([&] { Uninitialize(); });
}

STDMETHODIMP TOleDbDatasource::GetPropertyInfo(ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[],
                                               ULONG* pcPropertyInfoSets, DBPROPINFOSET** prgPropertyInfoSets,
                                               OLECHAR** ppDescBuffer) {
  return SafeCall([&] {
    OleDbCheckResult(PropertyStorage().GetPropertyInfo(cPropertyIDSets, rgPropertyIDSets, pcPropertyInfoSets,
                                                       prgPropertyInfoSets, ppDescBuffer));
  });
}

STDMETHODIMP TOleDbDatasource::CreateSession(IUnknown* pUnkOuter, REFIID riid, IUnknown** ppDBSession) {
  return SafeCall([&] {
    if (ppDBSession) *ppDBSession = nullptr;
    if (!ppDBSession) OleDbError(E_INVALIDARG);
    if (FInitState == dsUninitialized) OleDbError(E_UNEXPECTED);
    CheckAggregation(pUnkOuter, riid);
    LONG limit = VariantInteger(PropertyStorage().GetValueOrRaise(psDatasourceInfo, DBPROP_ACTIVESESSIONS));
    if (limit > 0 && ChildCount() >= limit) OleDbError(DB_E_OBJECTCREATIONLIMITREACHED);
    *ppDBSession = CreateChild(GetSessionClass(), pUnkOuter, riid);
  });
}

STDMETHODIMP TOleDbDatasource::GetClassID(CLSID* pClassID) {
  return SafeCall([&] {
    if (!pClassID) OleDbError(E_FAIL);
    *pClassID = Factory() ? Factory()->ClassID() : CLSID_NULL;
  });
}
