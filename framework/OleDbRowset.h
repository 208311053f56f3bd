// The rowset object: the OLE DB rowset interfaces over a rowset data engine,
// with optional interfaces chosen by a feature byte.
#pragma once

#include <memory>

#include "OleDbAccessors.h"
#include "OleDbBase.h"
#include "OleDbColumnStorage.h"
#include "OleDbDatasource.h"
#include "OleDbExecParams.h"
#include "OleDbRowHandles.h"
#include "OleDbRowsetDataModel.h"
#include "OleDbRowsetEvents.h"

class TOleDbPropertySets;

DEFINE_GUID(IID_IOleDbRowsetInit, 0x9D3C1B27, 0x41E8, 0x4F0A, 0x8B, 0x5D, 0x72, 0xC6, 0x0E, 0x94, 0x3A, 0x18);

// How sessions and commands set a rowset up. In-process only: failures raise.
struct IOleDbRowsetInit : IUnknown {
  // The property sets given at creation; returns DB_S_ERRORSOCCURRED or S_OK.
  virtual HRESULT ApplyPropertySets(ULONG count, DBPROPSET sets[]) = 0;
  // The creator's properties, taken over where this rowset has them.
  virtual HRESULT ApplyCreatorProperties(TOleDbPropertySets& sets) = 0;
  // Makes the rowset data, initialises, then opens it.
  virtual void OpenRowset(TOleDbExecParams& execParams) = 0;
  // Takes rowset data made elsewhere (schema and metadata rowsets), then initialises.
  virtual void AttachData(IOleDbRowsetData* data) = 0;
};

class TOleDbRowset : public TOleDbBase,
                     public TOleDbRowsetOwner,
                     public IRowsetScroll,
                     public IRowsetInfo,
                     public IRowsetIdentity,
                     public IColumnsInfo,
                     public IColumnsRowset,
                     public TOleDbAccessorMethods<TOleDbRowset>,
                     public TOleDbConvertTypeMethods<TOleDbRowset>,
                     public IRowsetUpdate,
                     public IRowsetRefresh,
                     public IOleDbRowsetInit {
 public:
  // Feature bits.
  static constexpr BYTE rfBookmarks = 0x01;  // and IRowsetLocate
  static constexpr BYTE rfChange = 0x02;
  static constexpr BYTE rfDelete = 0x04;
  static constexpr BYTE rfInsert = 0x08;
  static constexpr BYTE rfScroll = 0x10;
  static constexpr BYTE rfNotifications = 0x20;
  static constexpr BYTE rfDelayedUpdate = 0x40;
  static constexpr BYTE rfRefresh = 0x80;

  TOleDbRowset();
  ~TOleDbRowset() override;
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  void Initialize() override;
  void InitProperties() override;
  HRESULT ObjQueryInterface(REFIID riid, void** ppv) override;
  void BeforeDestruction() noexcept override;

  // Makes the engine from the execution parameters; every concrete rowset class does.
  virtual IOleDbRowsetData* CreateRowsetData(TOleDbExecParams& execParams);
  // IConvertType::CanConvert.
  virtual HRESULT CheckConversion(DBTYPE fromType, DBTYPE toType, DBCONVERTFLAGS flags);

  BYTE Features() const { return FFeatures; }
  // E_FAIL "Bookmark support is required for scrolling" for scrolling
  // without bookmarks; the rowset properties follow the features.
  void SetFeatures(BYTE features);
  IOleDbRowsetData* RowsetData() const { return FRowsetData; }
  TOleDbAccessorStorage& AccessorStorage() { return *FAccessorStorage; }
  TOleDbColumnStorage& ColumnStorage() { return *FColumnStorage; }
  TOleDbRowHandleStorage& RowHandleStorage() { return *FRowHandleStorage; }
  // Created on first use.
  TOleDbRowsetEvents& Events();

  // ---- TOleDbRowsetOwner ----
  TOleDbPropertyStorage& OwnerProperties() override { return PropertyStorage(); }
  TOleDbAccessorStorage& OwnerAccessors() override { return *FAccessorStorage; }
  TOleDbRowHandleStorage& OwnerRowHandles() override { return *FRowHandleStorage; }
  TOleDbRowsetEvents* OwnerEvents() override { return FEvents.get(); }
  IRowset* OwnerRowset() override { return static_cast<IRowsetScroll*>(this); }
  bool DelayedUpdate() override { return FFeatures & rfDelayedUpdate; }

  // ---- IRowset ----
  STDMETHODIMP AddRefRows(DBCOUNTITEM cRows, const HROW rghRows[], DBREFCOUNT rgRefCounts[],
                          DBROWSTATUS rgRowStatus[]) override;
  STDMETHODIMP GetData(HROW hRow, HACCESSOR hAccessor, void* pData) override;
  STDMETHODIMP GetNextRows(HCHAPTER hReserved, DBROWOFFSET lRowsOffset, DBROWCOUNT cRows, DBCOUNTITEM* pcRowsObtained,
                           HROW** prghRows) override;
  STDMETHODIMP ReleaseRows(DBCOUNTITEM cRows, const HROW rghRows[], DBROWOPTIONS rgRowOptions[],
                           DBREFCOUNT rgRefCounts[], DBROWSTATUS rgRowStatus[]) override;
  STDMETHODIMP RestartPosition(HCHAPTER hReserved) override;
  // ---- IRowsetLocate ----
  STDMETHODIMP Compare(HCHAPTER hReserved, DBBKMARK cbBookmark1, const BYTE* pBookmark1, DBBKMARK cbBookmark2,
                       const BYTE* pBookmark2, DBCOMPARE* pComparison) override;
  STDMETHODIMP GetRowsAt(HWATCHREGION hReserved1, HCHAPTER hReserved2, DBBKMARK cbBookmark, const BYTE* pBookmark,
                         DBROWOFFSET lRowsOffset, DBROWCOUNT cRows, DBCOUNTITEM* pcRowsObtained,
                         HROW** prghRows) override;
  STDMETHODIMP GetRowsByBookmark(HCHAPTER hReserved, DBCOUNTITEM cRows, const DBBKMARK rgcbBookmarks[],
                                 const BYTE* rgpBookmarks[], HROW rghRows[], DBROWSTATUS rgRowStatus[]) override;
  STDMETHODIMP Hash(HCHAPTER hReserved, DBBKMARK cBookmarks, const DBBKMARK rgcbBookmarks[],
                    const BYTE* rgpBookmarks[], DBHASHVALUE rgHashedValues[], DBROWSTATUS rgBookmarkStatus[]) override;
  // ---- IRowsetScroll ----
  STDMETHODIMP GetApproximatePosition(HCHAPTER hReserved, DBBKMARK cbBookmark, const BYTE* pBookmark,
                                      DBCOUNTITEM* pulPosition, DBCOUNTITEM* pcRows) override;
  STDMETHODIMP GetRowsAtRatio(HWATCHREGION hReserved1, HCHAPTER hReserved2, DBCOUNTITEM ulNumerator,
                              DBCOUNTITEM ulDenominator, DBROWCOUNT cRows, DBCOUNTITEM* pcRowsObtained,
                              HROW** prghRows) override;
  // ---- IRowsetInfo ----
  STDMETHODIMP GetProperties(const ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[], ULONG* pcPropertySets,
                             DBPROPSET** prgPropertySets) override;
  STDMETHODIMP GetReferencedRowset(DBORDINAL iOrdinal, REFIID riid, IUnknown** ppReferencedRowset) override;
  STDMETHODIMP GetSpecification(REFIID riid, IUnknown** ppSpecification) override;
  // ---- IRowsetIdentity ----
  STDMETHODIMP IsSameRow(HROW hThisRow, HROW hThatRow) override;
  // ---- IColumnsInfo ----
  STDMETHODIMP GetColumnInfo(DBORDINAL* pcColumns, DBCOLUMNINFO** prgInfo, OLECHAR** ppStringsBuffer) override;
  STDMETHODIMP MapColumnIDs(DBORDINAL cColumnIDs, const DBID rgColumnIDs[], DBORDINAL rgColumns[]) override;
  // ---- IColumnsRowset ----
  STDMETHODIMP GetAvailableColumns(DBORDINAL* pcOptColumns, DBID** prgOptColumns) override;
  STDMETHODIMP GetColumnsRowset(IUnknown* pUnkOuter, DBORDINAL cOptColumns, const DBID rgOptColumns[], REFIID riid,
                                ULONG cPropertySets, DBPROPSET rgPropertySets[], IUnknown** ppColRowset) override;
  // ---- IRowsetChange, IRowsetUpdate ----
  STDMETHODIMP DeleteRows(HCHAPTER hReserved, DBCOUNTITEM cRows, const HROW rghRows[],
                          DBROWSTATUS rgRowStatus[]) override;
  STDMETHODIMP SetData(HROW hRow, HACCESSOR hAccessor, void* pData) override;
  STDMETHODIMP InsertRow(HCHAPTER hReserved, HACCESSOR hAccessor, void* pData, HROW* phRow) override;
  STDMETHODIMP GetOriginalData(HROW hRow, HACCESSOR hAccessor, void* pData) override;
  STDMETHODIMP GetPendingRows(HCHAPTER hReserved, DBPENDINGSTATUS dwRowStatus, DBCOUNTITEM* pcPendingRows,
                              HROW** prgPendingRows, DBPENDINGSTATUS** prgPendingStatus) override;
  STDMETHODIMP GetRowStatus(HCHAPTER hReserved, DBCOUNTITEM cRows, const HROW rghRows[],
                            DBPENDINGSTATUS rgPendingStatus[]) override;
  STDMETHODIMP Undo(HCHAPTER hReserved, DBCOUNTITEM cRows, const HROW rghRows[], DBCOUNTITEM* pcRowsUndone,
                    HROW** prgRowsUndone, DBROWSTATUS** prgRowStatus) override;
  STDMETHODIMP Update(HCHAPTER hReserved, DBCOUNTITEM cRows, const HROW rghRows[], DBCOUNTITEM* pcRows,
                      HROW** prgRows, DBROWSTATUS** prgRowStatus) override;
  // ---- IRowsetRefresh ----
  STDMETHODIMP RefreshVisibleData(HCHAPTER hChapter, DBCOUNTITEM cRows, const HROW rghRows[], BOOL fOverWrite,
                                  DBCOUNTITEM* pcRowsRefreshed, HROW** prghRowsRefreshed,
                                  DBROWSTATUS** prgRowStatus) override;
  STDMETHODIMP GetLastVisibleData(HROW hRow, HACCESSOR hAccessor, void* pData) override;
  // ---- IOleDbRowsetInit ----
  HRESULT ApplyPropertySets(ULONG count, DBPROPSET sets[]) override;
  HRESULT ApplyCreatorProperties(TOleDbPropertySets& sets) override;
  void OpenRowset(TOleDbExecParams& execParams) override;
  void AttachData(IOleDbRowsetData* data) override;

 protected:
  // The engine's part of initialising: owner, its two steps, its columns.
  void InitializeWithData();
  IOleDbRowsetData& Data() const;
  // The accessor rules from the rowset properties.
  TOleDbAccessorRules AccessorRules();

 private:
  std::unique_ptr<TOleDbAccessorStorage> FAccessorStorage;
  std::unique_ptr<TOleDbColumnStorage> FColumnStorage;
  std::unique_ptr<TOleDbRowHandleStorage> FRowHandleStorage;
  IOleDbRowsetData* FRowsetData = nullptr;
  BYTE FFeatures = 0;
  std::unique_ptr<TOleDbRowsetEvents> FEvents;
};

// Schema and column-metadata rowsets: their data is attached from outside.
class TOleDbSchemaRowset : public TOleDbRowset {
 public:
  IOleDbRowsetData* CreateRowsetData(TOleDbExecParams& execParams) override;
};

extern const TOleDbClassInfo TOleDbSchemaRowsetClass;

// Sets a new child rowset up: its parent, the consumer's property sets (a
// failure raises), then data opened from the parameters or attached; returns
// the property result (S_OK or DB_S_ERRORSOCCURRED). The rowset is the
// object's IUnknown, counted; on failure the caller still releases it.
HRESULT SetUpRowset(IUnknown* rowset, TOleDbBase* parent, ULONG cPropertySets, DBPROPSET rgPropertySets[],
                    TOleDbExecParams* execParams, IOleDbRowsetData* data);
// The requested interface of a set-up rowset for the consumer: the rowset
// itself when aggregated (its inner unknown), else a query; releases the rowset.
IUnknown* HandOutRowset(IUnknown* rowset, IUnknown* outer, REFIID riid);
