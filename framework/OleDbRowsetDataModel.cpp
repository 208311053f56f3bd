// The rowset data model: the base behaviour of TOleDbRowsetData's operations.
#include "OleDbRowsetDataModel.h"

#include <cstring>

#include "OleDbErrors.h"
#include "OleDbProperties.h"

// ---- TRDRowHandleEvents ----------------------------------------------------------------

void TRDRowHandleEvents::RowHandleChanged(TOleDbRowHandle* handle, bool active) {
  // Forwards handle activation changes to the rowset data's RowHandleChanged.
  FOwner->RowHandleChanged(handle, active);
}

void TRDRowHandleEvents::CanFreeRowHandle(TOleDbRowHandle* handle, bool& keep) {
  // This only ever sets keep and never clears it. A handle is kept while its row has a pending
  // entry.
  if (FOwner->HasPendingList() && FOwner->PendingRows().IsPending(handle->RowData())) keep = true;
}

// ---- TOleDbRowsetData ------------------------------------------------------------------

TOleDbRowsetData::TOleDbRowsetData() : FColumns(std::make_unique<TOleDbColumns>()) {}

TOleDbRowsetData::~TOleDbRowsetData() {
  // The listener is unregistered so that the handle list does not call into a destroyed object.
  if (FOwner) FOwner->OwnerRowHandles().RowHandles().RemoveListener(&FRowHandleListener);
}

const TInterfaceTable& TOleDbRowsetData::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY(TOleDbRowsetData, IOleDbRowsetData),
  };
  // The table chains to TComObject's interface table.
  static const TInterfaceTable table{entries, &TComObject::ClassInterfaces()};
  return table;
}

TOleDbPendingRows& TOleDbRowsetData::PendingRows() {
  // The list is created on first use; HasPendingList lets readers avoid creating it.
  if (!FPendingRows) FPendingRows = std::make_unique<TOleDbPendingRows>();
  return *FPendingRows;
}

void* TOleDbRowsetData::GetCurrentColumnBuffer(uint32_t rowData, const TOleDbColumn& column) {
  TOleDbColumnBuffer buffer;
  GetColumnBuffer(tkCurrent, rowData, buffer, column);
  return buffer.Data;
}

void TOleDbRowsetData::Open(TOleDbExecParams&) {}

// The base bookmark, row-change, count and index operations throw through NotImplemented. Those
// with empty bodies are optional hooks.
const BYTE* TOleDbRowsetData::GetBookmark() { NotImplemented("TOleDbRowSetData.GetBookmark"); }

void TOleDbRowsetData::GotoBookmark(const BYTE*) { NotImplemented("TOleDbRowSetData.GotoBookmark"); }

// Because bookmarks from GetBookmark are freed with CoTaskMemFree, they must come from the COM
// task allocator.
void TOleDbRowsetData::FreeBookmark(const BYTE* bookmark) { CoTaskMemFree(const_cast<BYTE*>(bookmark)); }

void TOleDbRowsetData::GetBookmarkRow(const BYTE*, uint32_t&, DBROWSTATUS&) {
  NotImplemented("TOleDbRowSetData.GetBookmarkRow");
}

DBCOMPARE TOleDbRowsetData::CompareBookmarks(const BYTE* a, const BYTE* b) {
  const TOleDbColumn* bookmark = FColumns->Bookmark();
  const size_t size = bookmark ? bookmark->Size : 0;
  // Bookmarks are compared byte by byte over the bookmark column's size, giving only EQ or NE and
  // no ordering. Without a bookmark column the size is 0, so every pair is EQ.
  return std::memcmp(a, b, size) == 0 ? DBCOMPARE_EQ : DBCOMPARE_NE;
}

void TOleDbRowsetData::HashBookmark(const BYTE*, DBHASHVALUE&, DBROWSTATUS&) {
  NotImplemented("TOleDbRowSetData.HashBookmark");
}

void TOleDbRowsetData::InsertRow(TOleDbRowHandle&) { NotImplemented("TOleDbRowSetData.InsertRow"); }

void TOleDbRowsetData::DeleteRow(uint32_t, DBROWSTATUS&) { NotImplemented("TOleDbRowSetData.DeleteRow"); }

void TOleDbRowsetData::SetColumnState(uint32_t, const TOleDbColumn&, DBSTATUS&, TOleDbColumnState) {}

void TOleDbRowsetData::PositionOnRow(uint32_t) {}

DBCOUNTITEM TOleDbRowsetData::GetRowCount() { NotImplemented("TOleDbRowSetData.GetRowCount"); }

DBCOUNTITEM TOleDbRowsetData::GetBookmarkRowIndex(const BYTE*) {
  NotImplemented("TOleDbRowSetData.GetBookmarkRowIndex");
}

void TOleDbRowsetData::SetRowIndex(DBCOUNTITEM) { NotImplemented("TOleDbRowSetData.SetRowIndex"); }

void TOleDbRowsetData::UndoRow(uint32_t, DBROWSTATUS&) { NotImplemented("TOleDbRowSetData.UndoRow"); }

void TOleDbRowsetData::UpdateRow(uint32_t, DBROWSTATUS&) { NotImplemented("TOleDbRowSetData.UpdateRow"); }

void TOleDbRowsetData::RefreshRow(uint32_t, bool, DBROWSTATUS&) { NotImplemented("TOleDbRowSetData.RefreshRow"); }

void TOleDbRowsetData::AfterRefresh() {}

void TOleDbRowsetData::RowHandleChanged(TOleDbRowHandle*, bool) {}

bool TOleDbRowsetData::IsSameRow(const TOleDbRowHandle& a, const TOleDbRowHandle& b) {
  return a.RowData() == b.RowData();
}

void TOleDbRowsetData::GetAvailableColumns(TOleDbOptionalColumns&) {}

void TOleDbRowsetData::GetColumnsRowsetData(const TOleDbOptionalColumns&, IOleDbRowsetData*&) {}

void TOleDbRowsetData::Reset() {
  // The next fetch then restarts from an end of the rowset; see DirectionalStep.
  FRestart = true;
  FLastDirection = fdForward;
  MoveCursor(cmBeforeFirst, 0);
}

void TOleDbRowsetData::InitializeData() {}

// With no handle found, FetchRows creates a new handle for each row it fetches.
TOleDbRowHandle* TOleDbRowsetData::FindRowHandle() { return nullptr; }

bool TOleDbRowsetData::IsLiveRow(uint32_t) { return true; }

// ---- The owner ---------------------------------------------------------------------------

void TOleDbRowsetData::SetOwnerRowset(TOleDbRowsetOwner* owner) {
  // The handle listener moves from the old owner's handle list to the new one's.
  if (FOwner) FOwner->OwnerRowHandles().RowHandles().RemoveListener(&FRowHandleListener);
  FOwner = owner;
  if (FOwner) FOwner->OwnerRowHandles().RowHandles().AddListener(&FRowHandleListener);
}

TOleDbRowsetOwner& TOleDbRowsetData::RequireOwner() const {
  // Every operation that reaches the owner fails with E_UNEXPECTED until an owner is set.
  if (!FOwner) OleDbError(E_UNEXPECTED);
  return *FOwner;
}

TOleDbRowHandles& TOleDbRowsetData::RowHandles() const { return RequireOwner().OwnerRowHandles().RowHandles(); }

bool TOleDbRowsetData::RowsetFlag(DBPROPID property) const {
  TOleVariant key, value;
  key.vt = VT_I4;
  key.lVal = LONG(property);
  // A missing property reads as false, and any nonzero integer value as true.
  if (!RequireOwner().OwnerProperties().GetValue(psRowset, key, &value)) return false;
  return VariantInteger(value) != 0;
}
