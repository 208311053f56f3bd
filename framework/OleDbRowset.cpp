// The rowset object.
#include "OleDbRowset.h"

#include "OleDbMessages.h"
#include "OleDbProperties.h"
#include "OleDbPropertyCatalog.h"

namespace {

// Answered only while a feature bit is set, in the order they are looked at.
constexpr TOptionalInterface RowsetOptionalInterfaces[] = {
    {&IID_IRowsetLocate, TOleDbRowset::rfBookmarks,
     [](TComObject* o) -> void* {
       // IRowsetLocate is reached through IRowsetScroll, which derives from it in the OLE DB
       // headers, so the cast lands on the one IRowsetLocate sub-object this class has.
       return static_cast<IRowsetLocate*>(static_cast<IRowsetScroll*>(static_cast<TOleDbRowset*>(o)));
     }},
    {&IID_IRowsetChange, TOleDbRowset::rfChange | TOleDbRowset::rfDelete | TOleDbRowset::rfInsert,
     [](TComObject* o) -> void* {
       // IRowsetChange is a base of IRowsetUpdate, so the pointer comes from the IRowsetUpdate
       // sub-object. The entry's mask joins the three change bits.
       return static_cast<IRowsetChange*>(static_cast<IRowsetUpdate*>(static_cast<TOleDbRowset*>(o)));
     }},
    ZIB_OPTIONAL_INTERFACE(TOleDbRowset, IRowsetScroll, TOleDbRowset::rfScroll),
    {&IID_IConnectionPointContainer, TOleDbRowset::rfNotifications,
     [](TComObject* o) -> void* {
       // The container is the separate events object, not the rowset. The first query for it
       // creates that object through Events().
       return static_cast<IConnectionPointContainer*>(&static_cast<TOleDbRowset*>(o)->Events());
     }},
    ZIB_OPTIONAL_INTERFACE(TOleDbRowset, IRowsetUpdate, TOleDbRowset::rfDelayedUpdate),
    ZIB_OPTIONAL_INTERFACE(TOleDbRowset, IRowsetRefresh, TOleDbRowset::rfRefresh),
};

// The rowset properties that follow the features.
struct TFeatureProperty {
  // Property in the rowset set whose boolean value tracks the mask below.
  DBPROPID PropID;
  // Feature bits that turn the property on when any of them is set.
  BYTE Features;
};
// SetFeatures walks every entry, so both DBPROP_IRowsetLocate and DBPROP_BOOKMARKS follow
// rfBookmarks together.
constexpr TFeatureProperty FeatureProperties[] = {
    {DBPROP_IRowsetLocate, TOleDbRowset::rfBookmarks},
    {DBPROP_BOOKMARKS, TOleDbRowset::rfBookmarks},
    {DBPROP_IRowsetChange, TOleDbRowset::rfChange | TOleDbRowset::rfDelete | TOleDbRowset::rfInsert},
    {DBPROP_IRowsetScroll, TOleDbRowset::rfScroll},
    {DBPROP_IConnectionPointContainer, TOleDbRowset::rfNotifications},
    {DBPROP_IRowsetUpdate, TOleDbRowset::rfDelayedUpdate},
    {DBPROP_IRowsetRefresh, TOleDbRowset::rfRefresh},
};

// Property storage keys its values by a variant holding the property ID as a 4-byte integer;
// SetValue and GetValue callers below build their keys here.
TOleVariant PropertyKey(DBPROPID id) { return TOleVariant::FromI4(LONG(id)); }

}  // namespace

TOleDbRowset::TOleDbRowset() = default;

// The engine's owner pointer is cleared before the engine is released, so an engine that outlives
// this reference cannot reach a destroyed rowset. The storages are then reset explicitly in this
// order: events, row handles, columns, accessors.
TOleDbRowset::~TOleDbRowset() {
  if (FRowsetData) {
    FRowsetData->SetOwnerRowset(nullptr);
    FRowsetData->Release();
    FRowsetData = nullptr;
  }
  FEvents.reset();
  FRowHandleStorage.reset();
  FColumnStorage.reset();
  FAccessorStorage.reset();
}

// Runs before the destructor releases the engine, so the engine still exists while the handles are
// cleared.
void TOleDbRowset::BeforeDestruction() noexcept {
  // Handles go before the engine that listens to them.
  if (FRowHandleStorage) FRowHandleStorage->RowHandles().Clear();
}

// Interfaces this class always answers. The table is built once and chained to TOleDbBase's table.
const TInterfaceTable& TOleDbRowset::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      {&IID_IRowset,
       [](TComObject* o) -> void* { return static_cast<IRowset*>(static_cast<IRowsetScroll*>(static_cast<TOleDbRowset*>(o))); }},
      ZIB_INTERFACE_ENTRY(TOleDbRowset, IRowsetInfo),
      ZIB_INTERFACE_ENTRY(TOleDbRowset, IRowsetIdentity),
      ZIB_INTERFACE_ENTRY(TOleDbRowset, IColumnsInfo),
      ZIB_INTERFACE_ENTRY(TOleDbRowset, IColumnsRowset),
      ZIB_INTERFACE_ENTRY(TOleDbRowset, IConvertType),
      ZIB_INTERFACE_ENTRY(TOleDbRowset, IAccessor),
      ZIB_INTERFACE_ENTRY(TOleDbRowset, IOleDbRowsetInit),
  };
  // The second argument links to the base class's entries, so interfaces not listed here can still
  // be found there.
  static const TInterfaceTable table{entries, &TOleDbBase::ClassInterfaces()};
  return table;
}

// Passes the current feature byte on each query, so the optional interfaces answered change as
// soon as SetFeatures changes FFeatures.
HRESULT TOleDbRowset::ObjQueryInterface(REFIID riid, void** ppv) {
  return QueryInterfaceWithOptions(riid, ppv, RowsetOptionalInterfaces, FFeatures, "Rowset QI Fail: ");
}

// The base is initialised first, and then the three storages are created.
void TOleDbRowset::Initialize() {
  TOleDbBase::Initialize();
  FAccessorStorage =
      std::make_unique<TOleDbAccessorStorage>(std::make_unique<TOleDbAccessors>(), [this] { return AccessorRules(); });
  FColumnStorage = std::make_unique<TOleDbColumnStorage>(std::make_unique<TOleDbColumns>());
  // Columns rowsets get their data from the engine. Data() raises if no engine is attached yet,
  // and a failed GetColumnsRowsetData leaves the returned pointer null.
  FColumnStorage->SetHandler([this](const TOleDbOptionalColumns& columns) -> IOleDbRowsetData* {
    IOleDbRowsetData* data = nullptr;
    Data().GetColumnsRowsetData(columns, data);
    return data;
  });
  FRowHandleStorage = std::make_unique<TOleDbRowHandleStorage>(std::make_unique<TOleDbRowHandles>());
}

// Declares every rowset-group property and then forces DBPROP_IColumnsRowset to true.
// SetValueOrRaise raises if that property cannot be set.
void TOleDbRowset::InitProperties() {
  TOleDbBase::InitProperties();
  TOleDbPropertyStorage& storage = PropertyStorage();
  TOleDbPropertySet* rowset = storage.GetOrAddSet(psRowset);
  for (DBPROPID id : RowsetGroupProperties()) storage.DeclareProperty(rowset, id);
  storage.SetValueOrRaise(psRowset, DBPROP_IColumnsRowset, TOleVariant::FromBool(true));
}

// The base version raises NotImplemented, so a concrete class that reaches OpenRowset must
// override it. TOleDbSchemaRowset instead returns null and relies on AttachData.
IOleDbRowsetData* TOleDbRowset::CreateRowsetData(TOleDbExecParams&) {
  NotImplemented("TOleDbRowset.CreateRowsetData");
}

HRESULT TOleDbRowset::CheckConversion(DBTYPE fromType, DBTYPE toType, DBCONVERTFLAGS flags) {
  return RowsetCanConvert(fromType, toType, flags);
}

// Example: features 0x11 (rfBookmarks|rfScroll) passes the check and sets IRowsetLocate, BOOKMARKS
// and IRowsetScroll to true, and every other feature property to false. Features 0x10 alone raises
// before anything changes.
void TOleDbRowset::SetFeatures(BYTE features) {
  if ((features & rfScroll) && !(features & rfBookmarks))
    OleDbError(E_FAIL, OleDbMessage(omScrollingNeedsBookmarks));
  FFeatures = features;
  TOleDbPropertyStorage& storage = PropertyStorage();
  TOleDbPropertySet* rowset = storage.GetOrAddSet(psRowset);
  for (const TFeatureProperty& p : FeatureProperties) {
    const bool on = features & p.Features;
    // A property is declared only when its feature is on. Turned-off features are still written as
    // false below, and the result of SetValue is not checked.
    if (on && !rowset->Find(p.PropID)) storage.DeclareProperty(rowset, p.PropID);
    storage.SetValue(psRowset, PropertyKey(p.PropID), TOleVariant::FromBool(on));
  }
  // Example: rfChange|rfInsert (0x0A) gives DBPROPVAL_UP_CHANGE|DBPROPVAL_UP_INSERT. With none of
  // the three bits set the value written is 0.
  LONG updatability = 0;
  if (features & rfChange) updatability |= DBPROPVAL_UP_CHANGE;
  if (features & rfDelete) updatability |= DBPROPVAL_UP_DELETE;
  if (features & rfInsert) updatability |= DBPROPVAL_UP_INSERT;
  if (updatability && !rowset->Find(DBPROP_UPDATABILITY)) storage.DeclareProperty(rowset, DBPROP_UPDATABILITY);
  storage.SetValue(psRowset, PropertyKey(DBPROP_UPDATABILITY), TOleVariant::FromI4(updatability));
}

// Created lazily, which happens when the connection-point container is first queried or when
// Events() is called directly. OwnerEvents() returns null until then.
TOleDbRowsetEvents& TOleDbRowset::Events() {
  // The container answers with the controlling unknown (the outer one when aggregated).
  if (!FEvents) FEvents = std::make_unique<TOleDbRowsetEvents>(Controller());
  return *FEvents;
}

// Any rowset method called before OpenRowset or AttachData fails here with E_FAIL instead of
// dereferencing a null engine.
IOleDbRowsetData& TOleDbRowset::Data() const {
  if (!FRowsetData) OleDbError(E_FAIL, OleDbMessage(omRowsetDataUnavailable));
  return *FRowsetData;
}

// Each flag is true only when its property is present and holds a non-zero integer. A missing
// property counts as false.
TOleDbAccessorRules TOleDbRowset::AccessorRules() {
  TOleDbAccessorRules rules;
  rules.Rowset = true;
  TOleVariant value;
  rules.Bookmarks = PropertyStorage().GetValue(psRowset, PropertyKey(DBPROP_BOOKMARKS), &value) &&
                    VariantInteger(value) != 0;
  // Clears the variant before it is reused for the second read.
  value.Clear();
  rules.ByRefAccessors = PropertyStorage().GetValue(psRowset, PropertyKey(DBPROP_BYREFACCESSORS), &value) &&
                         VariantInteger(value) != 0;
  return rules;
}

// The owner is set first, so the engine can reach this rowset's storages during its two init
// steps. Columns are copied into the column storage last, after the engine has built them. Data()
// raises if no engine is set.
void TOleDbRowset::InitializeWithData() {
  IOleDbRowsetData& data = Data();
  data.SetOwnerRowset(this);
  data.InitRowsetData();
  data.AfterInitRowsetData();
  FColumnStorage->SetColumns(data.GetColumns());
}

// ---- IOleDbRowsetInit -----------------------------------------------------------------------

HRESULT TOleDbRowset::ApplyPropertySets(ULONG count, DBPROPSET sets[]) {
  return PropertyStorage().SetProperties(count, sets, true);
}

HRESULT TOleDbRowset::ApplyCreatorProperties(TOleDbPropertySets& sets) {
  return PropertyStorage().ApplyProperties(sets, true);
}

// The new engine is made before the old one is released. Its returned reference is taken over
// without an AddRef, unlike AttachData. A null result (as from TOleDbSchemaRowset) makes
// InitializeWithData raise. Open runs only after initialisation.
void TOleDbRowset::OpenRowset(TOleDbExecParams& execParams) {
  IOleDbRowsetData* data = CreateRowsetData(execParams);
  if (FRowsetData) FRowsetData->Release();
  FRowsetData = data;
  InitializeWithData();
  FRowsetData->Open(execParams);
}

// AddRef comes before Release, so attaching the engine that is already held does not free it in
// between.
void TOleDbRowset::AttachData(IOleDbRowsetData* data) {
  if (data) data->AddRef();
  if (FRowsetData) FRowsetData->Release();
  FRowsetData = data;
  InitializeWithData();
}

// ---- IRowset ----------------------------------------------------------------------------------

STDMETHODIMP TOleDbRowset::AddRefRows(DBCOUNTITEM cRows, const HROW rghRows[], DBREFCOUNT rgRefCounts[],
                                      DBROWSTATUS rgRowStatus[]) {
  // Row reference counts go to the row-handle storage, not to the engine.
  return SafeCall([&] { OleDbCheckResult(FRowHandleStorage->AddRefRows(cRows, rghRows, rgRefCounts, rgRowStatus)); });
}

STDMETHODIMP TOleDbRowset::GetData(HROW hRow, HACCESSOR hAccessor, void* pData) {
  return SafeCall([&] { OleDbCheckResult(Data().GetData(hRow, hAccessor, pData)); });
}

STDMETHODIMP TOleDbRowset::GetNextRows(HCHAPTER, DBROWOFFSET lRowsOffset, DBROWCOUNT cRows,
                                       DBCOUNTITEM* pcRowsObtained, HROW** prghRows) {
  // The chapter argument is ignored here and in the other methods that take one.
  return SafeCall(
      [&] { OleDbCheckResult(Data().GetNextRows(lRowsOffset, cRows, pcRowsObtained, prghRows)); });
}

STDMETHODIMP TOleDbRowset::ReleaseRows(DBCOUNTITEM cRows, const HROW rghRows[], DBROWOPTIONS[],
                                       DBREFCOUNT rgRefCounts[], DBROWSTATUS rgRowStatus[]) {
  // The row options are not forwarded; only counts and statuses are.
  return SafeCall(
      [&] { OleDbCheckResult(FRowHandleStorage->ReleaseRows(cRows, rghRows, rgRefCounts, rgRowStatus)); });
}

STDMETHODIMP TOleDbRowset::RestartPosition(HCHAPTER) {
  return SafeCall([&] { Data().RestartPosition(); });
}

// ---- IRowsetLocate, IRowsetScroll ---------------------------------------------------------------

STDMETHODIMP TOleDbRowset::Compare(HCHAPTER, DBBKMARK cbBookmark1, const BYTE* pBookmark1, DBBKMARK cbBookmark2,
                                   const BYTE* pBookmark2, DBCOMPARE* pComparison) {
  return SafeCall([&] {
    // The output pointer is checked before the engine is asked to compare.
    if (!pComparison) OleDbError(E_INVALIDARG);
    *pComparison = Data().Compare(cbBookmark1, pBookmark1, cbBookmark2, pBookmark2);
  });
}

STDMETHODIMP TOleDbRowset::GetRowsAt(HWATCHREGION, HCHAPTER, DBBKMARK cbBookmark, const BYTE* pBookmark,
                                     DBROWOFFSET lRowsOffset, DBROWCOUNT cRows, DBCOUNTITEM* pcRowsObtained,
                                     HROW** prghRows) {
  return SafeCall([&] {
    OleDbCheckResult(Data().GetRowsAt(cbBookmark, pBookmark, lRowsOffset, cRows, pcRowsObtained, prghRows));
  });
}

STDMETHODIMP TOleDbRowset::GetRowsByBookmark(HCHAPTER, DBCOUNTITEM cRows, const DBBKMARK rgcbBookmarks[],
                                             const BYTE* rgpBookmarks[], HROW rghRows[], DBROWSTATUS rgRowStatus[]) {
  return SafeCall([&] {
    OleDbCheckResult(Data().GetRowsByBookmark(cRows, rgcbBookmarks, rgpBookmarks, rghRows, rgRowStatus));
  });
}

STDMETHODIMP TOleDbRowset::Hash(HCHAPTER, DBBKMARK cBookmarks, const DBBKMARK rgcbBookmarks[],
                                const BYTE* rgpBookmarks[], DBHASHVALUE rgHashedValues[],
                                DBROWSTATUS rgBookmarkStatus[]) {
  return SafeCall([&] {
    OleDbCheckResult(Data().Hash(cBookmarks, rgcbBookmarks, rgpBookmarks, rgHashedValues, rgBookmarkStatus));
  });
}

STDMETHODIMP TOleDbRowset::GetApproximatePosition(HCHAPTER, DBBKMARK cbBookmark, const BYTE* pBookmark,
                                                  DBCOUNTITEM* pulPosition, DBCOUNTITEM* pcRows) {
  // The engine's call is made directly, with no result check around it.
  return SafeCall([&] { Data().GetApproximatePosition(cbBookmark, pBookmark, pulPosition, pcRows); });
}

STDMETHODIMP TOleDbRowset::GetRowsAtRatio(HWATCHREGION, HCHAPTER, DBCOUNTITEM ulNumerator, DBCOUNTITEM ulDenominator,
                                          DBROWCOUNT cRows, DBCOUNTITEM* pcRowsObtained, HROW** prghRows) {
  return SafeCall([&] {
    OleDbCheckResult(Data().GetRowsAtRatio(ulNumerator, ulDenominator, cRows, pcRowsObtained, prghRows));
  });
}

// ---- IRowsetInfo, IRowsetIdentity ------------------------------------------------------------------

STDMETHODIMP TOleDbRowset::GetProperties(const ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[],
                                         ULONG* pcPropertySets, DBPROPSET** prgPropertySets) {
  return SafeCall([&] {
    OleDbCheckResult(
        PropertyStorage().GetProperties(cPropertyIDSets, rgPropertyIDSets, pcPropertySets, prgPropertySets));
  });
}

// Always fails with DB_E_NOTAREFERENCECOLUMN, after nulling the output when one is given.
STDMETHODIMP TOleDbRowset::GetReferencedRowset(DBORDINAL, REFIID, IUnknown** ppReferencedRowset) {
  return SafeCall([&] {
    if (ppReferencedRowset) *ppReferencedRowset = nullptr;
    OleDbError(DB_E_NOTAREFERENCECOLUMN);
  });
}

// The output is nulled before any lookup. A rowset without a parent gives S_FALSE to
// OleDbCheckResult with the output left null; otherwise the parent is queried for the requested
// interface.
STDMETHODIMP TOleDbRowset::GetSpecification(REFIID riid, IUnknown** ppSpecification) {
  return SafeCall([&] {
    if (!ppSpecification) OleDbError(E_INVALIDARG);
    *ppSpecification = nullptr;
    IOleDbParentClass* creator = GetParent();
    if (!creator) OleDbCheckResult(S_FALSE);
    OleDbCheck(creator->QueryInterface(riid, reinterpret_cast<void**>(ppSpecification)));
  });
}

STDMETHODIMP TOleDbRowset::IsSameRow(HROW hThisRow, HROW hThatRow) {
  // The engine's boolean is mapped to S_OK when the rows match and S_FALSE when they do not.
  return SafeCall([&] { OleDbCheckResult(Data().IsSameRowHandle(hThisRow, hThatRow) ? S_OK : S_FALSE); });
}

// ---- IColumnsInfo, IColumnsRowset ----------------------------------------------------------------------

STDMETHODIMP TOleDbRowset::GetColumnInfo(DBORDINAL* pcColumns, DBCOLUMNINFO** prgInfo, OLECHAR** ppStringsBuffer) {
  // Column metadata comes from the column storage that InitializeWithData filled, not from the
  // engine directly.
  return SafeCall([&] { FColumnStorage->GetColumnInfo(pcColumns, prgInfo, ppStringsBuffer); });
}

STDMETHODIMP TOleDbRowset::MapColumnIDs(DBORDINAL cColumnIDs, const DBID rgColumnIDs[], DBORDINAL rgColumns[]) {
  return SafeCall([&] { OleDbCheckResult(FColumnStorage->MapColumnIDs(cColumnIDs, rgColumnIDs, rgColumns)); });
}

STDMETHODIMP TOleDbRowset::GetAvailableColumns(DBORDINAL* pcOptColumns, DBID** prgOptColumns) {
  // The outputs are cleared before validation, so the consumer sees zero and null even when the
  // call fails. An empty column list succeeds with exactly those values.
  return SafeCall([&] {
    if (pcOptColumns) *pcOptColumns = 0;
    if (prgOptColumns) *prgOptColumns = nullptr;
    if (!pcOptColumns || !prgOptColumns) OleDbError(E_INVALIDARG);
    TOleDbOptionalColumns columns;
    Data().GetAvailableColumns(columns);
    if (columns.empty()) return;
    // The array is in task memory, so the consumer frees it.
    DBID* ids = OleDbTaskMemAllocArray<DBID>(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
      // Names and GUIDs are copied into task memory the consumer frees.
      TOleDbDBID copy;
      copy.SetDBID(columns[i]);
      copy.GetDBID(ids[i]);
    }
    *prgOptColumns = ids;
    *pcOptColumns = columns.size();
  });
}

STDMETHODIMP TOleDbRowset::GetColumnsRowset(IUnknown* pUnkOuter, DBORDINAL cOptColumns, const DBID rgOptColumns[],
                                            REFIID riid, ULONG cPropertySets, DBPROPSET rgPropertySets[],
                                            IUnknown** ppColRowset) {
  return SafeCall([&] {
    // Passes this rowset as the source that the columns rowset describes.
    FColumnStorage->GetColumnsRowset(this, pUnkOuter, cOptColumns, rgOptColumns, riid, cPropertySets,
                                     rgPropertySets, ppColRowset);
  });
}

// ---- IRowsetChange, IRowsetUpdate, IRowsetRefresh ------------------------------------------------------

STDMETHODIMP TOleDbRowset::DeleteRows(HCHAPTER, DBCOUNTITEM cRows, const HROW rghRows[], DBROWSTATUS rgRowStatus[]) {
  return SafeCall([&] {
    // The changing methods check their own feature bit. For example, features rfChange alone
    // answers IRowsetChange, yet DeleteRows and InsertRow still fail with DB_E_NOTSUPPORTED.
    if (!(FFeatures & rfDelete)) OleDbError(DB_E_NOTSUPPORTED);
    OleDbCheckResult(Data().DeleteRows(cRows, rghRows, rgRowStatus));
  });
}

STDMETHODIMP TOleDbRowset::SetData(HROW hRow, HACCESSOR hAccessor, void* pData) {
  return SafeCall([&] {
    if (!(FFeatures & rfChange)) OleDbError(DB_E_NOTSUPPORTED);
    OleDbCheckResult(Data().SetData(hRow, hAccessor, pData));
  });
}

STDMETHODIMP TOleDbRowset::InsertRow(HCHAPTER, HACCESSOR hAccessor, void* pData, HROW* phRow) {
  return SafeCall([&] {
    if (!(FFeatures & rfInsert)) OleDbError(DB_E_NOTSUPPORTED);
    OleDbCheckResult(Data().InsertNewRow(hAccessor, pData, phRow));
  });
}

STDMETHODIMP TOleDbRowset::GetOriginalData(HROW hRow, HACCESSOR hAccessor, void* pData) {
  // The delayed-update and refresh methods have no feature check here and pass straight to the
  // engine.
  return SafeCall([&] { OleDbCheckResult(Data().GetOriginalData(hRow, hAccessor, pData)); });
}

STDMETHODIMP TOleDbRowset::GetPendingRows(HCHAPTER, DBPENDINGSTATUS dwRowStatus, DBCOUNTITEM* pcPendingRows,
                                          HROW** prgPendingRows, DBPENDINGSTATUS** prgPendingStatus) {
  return SafeCall([&] {
    OleDbCheckResult(Data().GetPendingRows(dwRowStatus, pcPendingRows, prgPendingRows, prgPendingStatus));
  });
}

STDMETHODIMP TOleDbRowset::GetRowStatus(HCHAPTER, DBCOUNTITEM cRows, const HROW rghRows[],
                                        DBPENDINGSTATUS rgPendingStatus[]) {
  return SafeCall([&] { OleDbCheckResult(Data().GetRowStatus(cRows, rghRows, rgPendingStatus)); });
}

STDMETHODIMP TOleDbRowset::Undo(HCHAPTER, DBCOUNTITEM cRows, const HROW rghRows[], DBCOUNTITEM* pcRowsUndone,
                                HROW** prgRowsUndone, DBROWSTATUS** prgRowStatus) {
  return SafeCall(
      [&] { OleDbCheckResult(Data().Undo(cRows, rghRows, pcRowsUndone, prgRowsUndone, prgRowStatus)); });
}

STDMETHODIMP TOleDbRowset::Update(HCHAPTER, DBCOUNTITEM cRows, const HROW rghRows[], DBCOUNTITEM* pcRows,
                                  HROW** prgRows, DBROWSTATUS** prgRowStatus) {
  return SafeCall([&] { OleDbCheckResult(Data().Update(cRows, rghRows, pcRows, prgRows, prgRowStatus)); });
}

STDMETHODIMP TOleDbRowset::RefreshVisibleData(HCHAPTER, DBCOUNTITEM cRows, const HROW rghRows[], BOOL fOverWrite,
                                              DBCOUNTITEM* pcRowsRefreshed, HROW** prghRowsRefreshed,
                                              DBROWSTATUS** prgRowStatus) {
  return SafeCall([&] {
    // The BOOL argument is converted to bool, so any non-zero value counts as overwrite.
    OleDbCheckResult(Data().RefreshVisibleData(cRows, rghRows, fOverWrite != 0, pcRowsRefreshed, prghRowsRefreshed,
                                               prgRowStatus));
  });
}

STDMETHODIMP TOleDbRowset::GetLastVisibleData(HROW hRow, HACCESSOR hAccessor, void* pData) {
  return SafeCall([&] { OleDbCheckResult(Data().GetLastVisibleData(hRow, hAccessor, pData)); });
}

// ---- TOleDbSchemaRowset ---------------------------------------------------------------------------------

IOleDbRowsetData* TOleDbSchemaRowset::CreateRowsetData(TOleDbExecParams&) { return nullptr; }

// Registers the schema rowset's class name and factory; the other three class-info fields are
// null.
const TOleDbClassInfo TOleDbSchemaRowsetClass{{"TOleDbSchemaRowset", &NewComObject<TOleDbSchemaRowset>}, nullptr,
                                              nullptr, nullptr};

HRESULT SetUpRowset(IUnknown* rowset, TOleDbBase* parent, ULONG cPropertySets, DBPROPSET rgPropertySets[],
                    TOleDbExecParams* execParams, IOleDbRowsetData* data) {
  // The parent is set through the child interface, and that interface reference is released right
  // away.
  IOleDbChildClass* child = nullptr;
  OleDbCheck(rowset->QueryInterface(IID_IOleDbChildClass, reinterpret_cast<void**>(&child)));
  child->SetParent(static_cast<IOleDbParentClass*>(parent));
  child->Release();
  IOleDbRowsetInit* init = nullptr;
  OleDbCheck(rowset->QueryInterface(IID_IOleDbRowsetInit, reinterpret_cast<void**>(&init)));
  // The init interface is the object's own; the rowset reference keeps it alive.
  init->Release();
  // With attached data the engine is initialised before the properties are applied. Otherwise the
  // properties come first, so CreateRowsetData and Open see them. The rowset is opened only when
  // the properties succeed and parameters are given. With neither data nor parameters, the rowset
  // is left with no engine.
  HRESULT hr = S_OK;
  if (data) {
    init->AttachData(data);
    hr = init->ApplyPropertySets(cPropertySets, rgPropertySets);
  } else {
    hr = init->ApplyPropertySets(cPropertySets, rgPropertySets);
    if (SUCCEEDED(hr) && execParams) init->OpenRowset(*execParams);
  }
  // DB_S_ERRORSOCCURRED is a success code, so it passes the check and is returned to the caller.
  OleDbCheck(hr);
  return hr;
}

// When aggregated, the counted rowset reference itself passes to the caller. Otherwise the rowset
// reference is released before the result is checked, so on a failed query nothing is left for the
// caller to release.
IUnknown* HandOutRowset(IUnknown* rowset, IUnknown* outer, REFIID riid) {
  if (outer) return rowset;
  IUnknown* answer = nullptr;
  const HRESULT hr = rowset->QueryInterface(riid, reinterpret_cast<void**>(&answer));
  rowset->Release();
  OleDbCheck(hr);
  return answer;
}
