// The rowset data model: TOleDbRowsetData, the engine behind every rowset
// object, and IOleDbRowsetData, the interface by which rowsets use it. The
// storage of rows is left to subclasses (the buffered rowset data).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OleDbAccessors.h"
#include "OleDbColumnStorage.h"
#include "OleDbColumns.h"
#include "OleDbPendingRows.h"
#include "OleDbRowHandles.h"
#include "comobj.h"
#include "objidl.h"
#include "oledb.h"

class TOleDbExecParams;
class TOleDbPropertyStorage;
class TOleDbRowsetData;
class TOleDbRowsetEvents;

// What the rowset data reaches through the rowset object that owns it.
class TOleDbRowsetOwner {
 public:
  virtual TOleDbPropertyStorage& OwnerProperties() = 0;
  virtual TOleDbAccessorStorage& OwnerAccessors() = 0;
  virtual TOleDbRowHandleStorage& OwnerRowHandles() = 0;
  // Null while no listener container was made.
  virtual TOleDbRowsetEvents* OwnerEvents() = 0;
  // The rowset as IRowset, passed to listeners; not counted.
  virtual IRowset* OwnerRowset() = 0;
  // Every change also records a pending state.
  virtual bool DelayedUpdate() = 0;

 protected:
  ~TOleDbRowsetOwner() = default;
};

// Which data of a row a transfer reads.
enum TOleDbTransferKind : BYTE {
  tkCurrent = 0,    // GetData
  tkOriginal = 1,   // GetOriginalData: the data as first fetched
  tkLastSeen = 2,   // GetLastVisibleData
};

enum TOleDbCursorMove : BYTE {
  cmNone = 0,  // only report the state
  cmForward = 1,
  cmBackward = 2,
  cmBeforeFirst = 3,
  cmAfterLast = 4,
};

enum TOleDbCursorState : BYTE {
  csOnRow = 0,
  csBOF = 1,
  csEOF = 2,
};

enum TOleDbFetchDirection : BYTE {
  fdForward = 0,
  fdBackward = 1,
  fdNone = 2,
};

// What SetColumnState makes of a column. Value marks a column written with a
// value, so a storage can clear its null indicator.
enum TOleDbColumnState : BYTE {
  cstValue = 0,
  cstNull = 1,
  cstDefault = 2,
};

// Events that move a row's pending state.
enum TOleDbPendingEvent : BYTE {
  peUndo = 0,
  peUpdate = 1,
  peInsert = 2,
  peDelete = 3,
  peSetData = 4,
  peRefresh = 5,
};

// Operations of ProcessPendingRows.
enum TOleDbPendingProcess : BYTE {
  ppUndo = 0,
  ppUpdate = 1,
  ppRefresh = 5,
};

// A long column value read or written as bytes.
class TOleDbStream {
 public:
  virtual ~TOleDbStream() = default;
  // Each returns the number of bytes moved.
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual uint64_t Size() const = 0;
};

// Where a column's value lies in a row.
struct TOleDbColumnBuffer {
  void* Data = nullptr;
  ULONG Size = 0;
  bool IsNull = false;
};

DEFINE_GUID(IID_IOleDbRowsetData, 0x5B0E3F4A, 0x8C21, 0x4D7E, 0x9A, 0x63, 0x1F, 0x52, 0xC8, 0x0B, 0x77, 0xE4);

// The rowset object's view of its engine. In-process only: failures raise,
// success codes (DB_S_ENDOFROWSET, DB_S_ERRORSOCCURRED, S_FALSE) are returned.
struct IOleDbRowsetData : IUnknown {
  virtual TOleDbRowsetOwner* GetOwnerRowset() = 0;
  // Stores the owner and registers the row handle listener with its handles;
  // null unregisters it (the owner calls that before it goes).
  virtual void SetOwnerRowset(TOleDbRowsetOwner* owner) = 0;
  virtual TOleDbColumns* GetColumns() = 0;
  virtual void InitRowsetData() = 0;
  virtual void AfterInitRowsetData() = 0;
  // DB_E_BADROWHANDLE when either is unknown.
  virtual bool IsSameRowHandle(HROW thisRow, HROW thatRow) = 0;
  virtual HRESULT GetNextRows(DBROWOFFSET offset, DBROWCOUNT count, DBCOUNTITEM* obtained, HROW** rows) = 0;
  virtual void RestartPosition() = 0;
  virtual HRESULT GetData(HROW row, HACCESSOR accessor, void* data) = 0;
  virtual void Open(TOleDbExecParams& execParams) = 0;
  virtual DBCOMPARE Compare(DBBKMARK length1, const BYTE* bookmark1, DBBKMARK length2, const BYTE* bookmark2) = 0;
  virtual HRESULT GetRowsAt(DBBKMARK length, const BYTE* bookmark, DBROWOFFSET offset, DBROWCOUNT count,
                            DBCOUNTITEM* obtained, HROW** rows) = 0;
  virtual HRESULT GetRowsByBookmark(DBCOUNTITEM count, const DBBKMARK lengths[], const BYTE* bookmarks[],
                                    HROW rows[], DBROWSTATUS statuses[]) = 0;
  virtual HRESULT Hash(DBBKMARK count, const DBBKMARK lengths[], const BYTE* bookmarks[], DBHASHVALUE hashes[],
                       DBROWSTATUS statuses[]) = 0;
  virtual HRESULT DeleteRows(DBCOUNTITEM count, const HROW rows[], DBROWSTATUS statuses[]) = 0;
  virtual HRESULT SetData(HROW row, HACCESSOR accessor, void* data) = 0;
  virtual HRESULT InsertNewRow(HACCESSOR accessor, void* data, HROW* row) = 0;
  virtual void GetApproximatePosition(DBBKMARK length, const BYTE* bookmark, DBCOUNTITEM* position,
                                      DBCOUNTITEM* rowCount) = 0;
  virtual HRESULT GetRowsAtRatio(DBCOUNTITEM numerator, DBCOUNTITEM denominator, DBROWCOUNT count,
                                 DBCOUNTITEM* obtained, HROW** rows) = 0;
  virtual HRESULT GetOriginalData(HROW row, HACCESSOR accessor, void* data) = 0;
  virtual HRESULT GetPendingRows(DBPENDINGSTATUS filter, DBCOUNTITEM* count, HROW** rows,
                                 DBPENDINGSTATUS** statuses) = 0;
  virtual HRESULT GetRowStatus(DBCOUNTITEM count, const HROW rows[], DBPENDINGSTATUS statuses[]) = 0;
  virtual HRESULT Undo(DBCOUNTITEM count, const HROW rows[], DBCOUNTITEM* done, HROW** doneRows,
                       DBROWSTATUS** statuses) = 0;
  virtual HRESULT Update(DBCOUNTITEM count, const HROW rows[], DBCOUNTITEM* done, HROW** doneRows,
                         DBROWSTATUS** statuses) = 0;
  virtual HRESULT GetLastVisibleData(HROW row, HACCESSOR accessor, void* data) = 0;
  virtual HRESULT RefreshVisibleData(DBCOUNTITEM count, const HROW rows[], bool overwrite, DBCOUNTITEM* done,
                                     HROW** doneRows, DBROWSTATUS** statuses) = 0;
  virtual void GetAvailableColumns(TOleDbOptionalColumns& columns) = 0;
  virtual void GetColumnsRowsetData(const TOleDbOptionalColumns& requested, IOleDbRowsetData*& data) = 0;
};

// The listener every engine registers with its rowset's row handles.
class TRDRowHandleEvents : public TOleDbRowHandleEventsListener {
 public:
  explicit TRDRowHandleEvents(TOleDbRowsetData* owner) : FOwner(owner) {}
  void RowHandleChanged(TOleDbRowHandle* handle, bool active) override;
  // Keeps a handle whose row has a pending change.
  void CanFreeRowHandle(TOleDbRowHandle* handle, bool& keep) override;

 private:
  TOleDbRowsetData* FOwner;
};

class TOleDbRowsetData : public TComObject, public IOleDbRowsetData {
 public:
  TOleDbRowsetData();
  ~TOleDbRowsetData() override;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return TComObject::QueryInterface(riid, ppv); }
  STDMETHODIMP_(ULONG) AddRef() override { return TComObject::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return TComObject::Release(); }
  ZIB_DECLARE_INTERFACES()

  TOleDbColumns& Columns() const { return *FColumns; }
  TOleDbRowsetOwner* Owner() const { return FOwner; }
  // Created on first use.
  TOleDbPendingRows& PendingRows();
  bool HasPendingList() const { return FPendingRows != nullptr; }
  bool RestartFlag() const { return FRestart; }
  TOleDbFetchDirection LastDirection() const { return FLastDirection; }

  // ---- Virtual operations, in slot order ----
  // 1. Locates a column's value in a row.
  virtual void GetColumnBuffer(TOleDbTransferKind kind, uint32_t rowData, TOleDbColumnBuffer& buffer,
                               const TOleDbColumn& column) = 0;
  // 2.
  virtual void* GetCurrentColumnBuffer(uint32_t rowData, const TOleDbColumn& column);
  // 3.
  virtual TOleDbCursorState MoveCursor(TOleDbCursorMove move, DBROWCOUNT count) = 0;
  // 4. When on a row, stores the row's data value in the handle.
  virtual TOleDbCursorState GetCurrentRow(TOleDbRowHandle& handle) = 0;
  // 5. Empty; a back end runs its statement here.
  void Open(TOleDbExecParams& execParams) override;
  // 6. to 11. Bookmarks.
  virtual const BYTE* GetBookmark();
  virtual void GotoBookmark(const BYTE* bookmark);
  virtual void FreeBookmark(const BYTE* bookmark);
  virtual void GetBookmarkRow(const BYTE* bookmark, uint32_t& rowData, DBROWSTATUS& status);
  virtual DBCOMPARE CompareBookmarks(const BYTE* a, const BYTE* b);
  virtual void HashBookmark(const BYTE* bookmark, DBHASHVALUE& hash, DBROWSTATUS& status);
  // 12. Creates a row and stores its data value in the handle.
  virtual void InsertRow(TOleDbRowHandle& handle);
  // 13.
  virtual void DeleteRow(uint32_t rowData, DBROWSTATUS& status);
  // 14. Empty in the base.
  virtual void SetColumnState(uint32_t rowData, const TOleDbColumn& column, DBSTATUS& status, TOleDbColumnState state);
  // 15. Makes the row current; empty in the base.
  virtual void PositionOnRow(uint32_t rowData);
  // 16. to 18.
  virtual DBCOUNTITEM GetRowCount();
  virtual DBCOUNTITEM GetBookmarkRowIndex(const BYTE* bookmark);
  virtual void SetRowIndex(DBCOUNTITEM index);
  // 19. to 22. Pending rows.
  virtual void UndoRow(uint32_t rowData, DBROWSTATUS& status);
  virtual void UpdateRow(uint32_t rowData, DBROWSTATUS& status);
  virtual void RefreshRow(uint32_t rowData, bool overwrite, DBROWSTATUS& status);
  virtual void AfterRefresh();
  // 23. Told when a handle's count leaves 0 (active) and when it is freed.
  virtual void RowHandleChanged(TOleDbRowHandle* handle, bool active);
  // 24.
  virtual bool IsSameRow(const TOleDbRowHandle& a, const TOleDbRowHandle& b);
  // 25., 26. None by default: the default column-metadata builder is used.
  void GetAvailableColumns(TOleDbOptionalColumns& columns) override;
  void GetColumnsRowsetData(const TOleDbOptionalColumns& requested, IOleDbRowsetData*& data) override;
  // 27. False when there is nothing to move.
  virtual bool ValidateRowAccess(TOleDbRowHandle* handle, TOleDbAccessor* accessor, const void* buffer);
  // 28.
  virtual void ValidateFetch(DBROWOFFSET offset, DBROWCOUNT count);
  // 29. One conversion through the shared converter. Per-value failures
  // (DB_E_ERRORSOCCURRED, DB_E_UNSUPPORTEDCONVERSION) come back in status;
  // anything else raises.
  virtual void ConvertData(DBTYPE sourceType, DBTYPE destinationType, DBLENGTH sourceLength, DBLENGTH& destinationLength,
                           const void* source, void* destination, DBLENGTH destinationMaxLength, DBSTATUS& status,
                           BYTE precision, BYTE scale);
  // 30.
  virtual void Reset();
  // 31. Called when the rowset initialises; empty.
  virtual void InitializeData();
  // 32. Fetches |count| rows in the sign's direction into the list.
  virtual HRESULT FetchRows(DBROWCOUNT count, std::vector<TOleDbRowHandle*>& rows);
  // 33. to 36. Moving values between rows and consumer buffers. The single
  // transfers return false when the binding failed.
  virtual bool SetColumnFromBinding(uint32_t rowData, void* buffer, const DBBINDING& binding,
                                    const TOleDbColumn& column);
  virtual HRESULT SetRowFromAccessor(uint32_t rowData, void* buffer, const TOleDbAccessor& accessor);
  virtual bool GetColumnToBinding(TOleDbTransferKind kind, uint32_t rowData, void* buffer, const DBBINDING& binding,
                                  const TOleDbColumn& column);
  virtual HRESULT GetRowToAccessor(TOleDbTransferKind kind, uint32_t rowData, void* buffer,
                                   const TOleDbAccessor& accessor);
  // 37.
  HRESULT DeleteRows(DBCOUNTITEM count, const HROW rows[], DBROWSTATUS statuses[]) override;
  // 38. An existing handle for the current row, so that fetching reuses it; none.
  virtual TOleDbRowHandle* FindRowHandle();
  // 39. to 44. Notifications; each raises DB_E_CANCELED on a veto, except the
  // row deletion's, which sets the row's status.
  virtual void NotifyColumnsSet(TOleDbRowHandle& handle, const TOleDbAccessor& accessor);
  virtual void NotifyColumnsSetDone(TOleDbRowHandle& handle, const TOleDbAccessor& accessor);
  virtual void NotifyRowInsert(TOleDbRowHandle& handle);
  virtual void NotifyRowInsertDone(TOleDbRowHandle& handle);
  virtual void NotifyRowDelete(TOleDbRowHandle& handle, DBROWSTATUS& status);
  virtual void NotifyRowDeleteDone(TOleDbRowHandle& handle);
  // 45. to 52. Pending rows.
  virtual void GetPendingRowList(TOleDbPendingStates states, std::vector<TOleDbRowHandle*>& list);
  virtual bool HasPendingRows(TOleDbPendingStates states);
  virtual HRESULT ProcessPendingRows(TOleDbPendingProcess operation, bool overwrite, DBCOUNTITEM count,
                                     const HROW rows[], DBCOUNTITEM* done, HROW** doneRows, DBROWSTATUS** statuses);
  virtual void ProcessPendingRow(TOleDbPendingProcess operation, TOleDbRowHandle& handle, bool overwrite,
                                 DBROWSTATUS& status);
  virtual void UndoPendingRow(TOleDbRowHandle& handle, DBROWSTATUS& status);
  virtual void UpdatePendingRow(TOleDbRowHandle& handle, DBROWSTATUS& status);
  virtual void RefreshPendingRow(TOleDbRowHandle& handle, bool overwrite, DBROWSTATUS& status);
  virtual void SetPendingState(TOleDbRowHandle& handle, TOleDbPendingEvent event, DBROWSTATUS status);
  // 53. A stream over a long column's value; none in the base.
  virtual std::unique_ptr<TOleDbStream> GetLongDataStream(const TOleDbColumn& column, uint32_t rowData, DWORD mode);
  // 54. The consumer's object over a stream (takes it over).
  virtual ISequentialStream* CreateBlobStream(std::unique_ptr<TOleDbStream> stream);
  // After the slots: whether a row still exists (a handle may outlive its
  // row); true in the base.
  virtual bool IsLiveRow(uint32_t rowData);

  // ---- IOleDbRowsetData ----
  TOleDbRowsetOwner* GetOwnerRowset() override { return FOwner; }
  void SetOwnerRowset(TOleDbRowsetOwner* owner) override;
  TOleDbColumns* GetColumns() override { return FColumns.get(); }
  void InitRowsetData() override { InitializeData(); }
  void AfterInitRowsetData() override {}
  bool IsSameRowHandle(HROW thisRow, HROW thatRow) override;
  HRESULT GetNextRows(DBROWOFFSET offset, DBROWCOUNT count, DBCOUNTITEM* obtained, HROW** rows) override;
  void RestartPosition() override { Reset(); }
  HRESULT GetData(HROW row, HACCESSOR accessor, void* data) override;
  DBCOMPARE Compare(DBBKMARK length1, const BYTE* bookmark1, DBBKMARK length2, const BYTE* bookmark2) override;
  HRESULT GetRowsAt(DBBKMARK length, const BYTE* bookmark, DBROWOFFSET offset, DBROWCOUNT count,
                    DBCOUNTITEM* obtained, HROW** rows) override;
  HRESULT GetRowsByBookmark(DBCOUNTITEM count, const DBBKMARK lengths[], const BYTE* bookmarks[], HROW rows[],
                            DBROWSTATUS statuses[]) override;
  HRESULT Hash(DBBKMARK count, const DBBKMARK lengths[], const BYTE* bookmarks[], DBHASHVALUE hashes[],
               DBROWSTATUS statuses[]) override;
  HRESULT SetData(HROW row, HACCESSOR accessor, void* data) override;
  HRESULT InsertNewRow(HACCESSOR accessor, void* data, HROW* row) override;
  void GetApproximatePosition(DBBKMARK length, const BYTE* bookmark, DBCOUNTITEM* position,
                              DBCOUNTITEM* rowCount) override;
  HRESULT GetRowsAtRatio(DBCOUNTITEM numerator, DBCOUNTITEM denominator, DBROWCOUNT count, DBCOUNTITEM* obtained,
                         HROW** rows) override;
  HRESULT GetOriginalData(HROW row, HACCESSOR accessor, void* data) override;
  HRESULT GetPendingRows(DBPENDINGSTATUS filter, DBCOUNTITEM* count, HROW** rows, DBPENDINGSTATUS** statuses) override;
  HRESULT GetRowStatus(DBCOUNTITEM count, const HROW rows[], DBPENDINGSTATUS statuses[]) override;
  HRESULT Undo(DBCOUNTITEM count, const HROW rows[], DBCOUNTITEM* done, HROW** doneRows,
               DBROWSTATUS** statuses) override;
  HRESULT Update(DBCOUNTITEM count, const HROW rows[], DBCOUNTITEM* done, HROW** doneRows,
                 DBROWSTATUS** statuses) override;
  HRESULT GetLastVisibleData(HROW row, HACCESSOR accessor, void* data) override;
  HRESULT RefreshVisibleData(DBCOUNTITEM count, const HROW rows[], bool overwrite, DBCOUNTITEM* done,
                             HROW** doneRows, DBROWSTATUS** statuses) override;

 protected:
  // The owner, or E_UNEXPECTED before one is set.
  TOleDbRowsetOwner& RequireOwner() const;
  TOleDbRowHandles& RowHandles() const;
  // A rowset property of DBPROPSET_ROWSET read as a flag; false when not declared.
  bool RowsetFlag(DBPROPID property) const;
  // Moves before each fetch: the first fetch after a restart starts at the
  // first (or last) row, a fetch in the same direction steps past the last
  // row fetched, a change of direction fetches that row again.
  void DirectionalStep(TOleDbFetchDirection direction);
  // GetNextRows' steps after the directional one, shared by the locating fetches.
  HRESULT FetchFromCursor(DBROWOFFSET offset, DBROWCOUNT count, DBCOUNTITEM* obtained, HROW** rows);
  // Checks a bookmark's length against the bookmark column.
  void CheckRowBookmark(DBBKMARK length) const;
  struct TSavedPosition {
    TOleDbCursorState State;
    const BYTE* Bookmark;
  };
  TSavedPosition SavePosition();
  void RestorePosition(const TSavedPosition& saved);
  HRESULT ReadData(TOleDbTransferKind kind, HROW row, HACCESSOR accessor, void* data);
  // Raises DB_E_CANCELED when a listener vetoed.
  void NotifyField(TOleDbRowHandle& handle, const TOleDbAccessor& accessor, DBEVENTPHASE phase, bool mayVeto);
  bool NotifyRow(TOleDbRowHandle& handle, DBREASON reason, DBEVENTPHASE phase);

 private:
  // GetColumnToBinding for everything but a value moved as its own type.
  [[gnu::noinline]] bool MoveColumnToBinding(uint32_t rowData, void* buffer, const DBBINDING& binding,
                                             const TOleDbColumn& column, const TOleDbColumnBuffer& value);

  TOleDbRowsetOwner* FOwner = nullptr;
  bool FRestart = true;
  TOleDbFetchDirection FLastDirection = fdForward;
  std::unique_ptr<TOleDbColumns> FColumns;
  std::unique_ptr<TOleDbPendingRows> FPendingRows;
  TRDRowHandleEvents FRowHandleListener{this};
};
