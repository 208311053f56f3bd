// The rowset data model: the base behaviour of TOleDbRowsetData's operations.
#include "OleDbRowsetDataModel.h"

#include <cstring>

#include "OleDbErrors.h"

// ---- TRDRowHandleEvents ----------------------------------------------------------------

void TRDRowHandleEvents::RowHandleChanged(TOleDbRowHandle* handle, bool active) {
  FOwner->RowHandleChanged(handle, active);
}

void TRDRowHandleEvents::CanFreeRowHandle(TOleDbRowHandle* handle, bool& keep) {
  if (FOwner->HasPendingList() && FOwner->PendingRows().IsPending(handle->RowData())) keep = true;
}

// ---- TOleDbRowsetData ------------------------------------------------------------------

TOleDbRowsetData::TOleDbRowsetData() : FColumns(std::make_unique<TOleDbColumns>()) {}

TOleDbRowsetData::~TOleDbRowsetData() = default;

const TInterfaceTable& TOleDbRowsetData::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY(TOleDbRowsetData, IOleDbRowsetData),
  };
  static const TInterfaceTable table{entries, &TComObject::ClassInterfaces()};
  return table;
}

TOleDbPendingRows& TOleDbRowsetData::PendingRows() {
  if (!FPendingRows) FPendingRows = std::make_unique<TOleDbPendingRows>();
  return *FPendingRows;
}

void* TOleDbRowsetData::GetCurrentColumnBuffer(uint32_t rowData, const TOleDbColumn& column) {
  TOleDbColumnBuffer buffer;
  GetColumnBuffer(tkCurrent, rowData, buffer, column);
  return buffer.Data;
}

void TOleDbRowsetData::Open(TOleDbExecParams&) {}

const BYTE* TOleDbRowsetData::GetBookmark() { NotImplemented("TOleDbRowSetData.GetBookmark"); }

void TOleDbRowsetData::GotoBookmark(const BYTE*) { NotImplemented("TOleDbRowSetData.GotoBookmark"); }

void TOleDbRowsetData::FreeBookmark(const BYTE* bookmark) { CoTaskMemFree(const_cast<BYTE*>(bookmark)); }

void TOleDbRowsetData::GetBookmarkRow(const BYTE*, uint32_t&, DBROWSTATUS&) {
  NotImplemented("TOleDbRowSetData.GetBookmarkRow");
}

DBCOMPARE TOleDbRowsetData::CompareBookmarks(const BYTE* a, const BYTE* b) {
  const TOleDbColumn* bookmark = FColumns->Bookmark();
  const size_t size = bookmark ? bookmark->Size : 0;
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
  FRestart = true;
  FLastDirection = fdForward;
  MoveCursor(cmBeforeFirst, 0);
}

void TOleDbRowsetData::InitializeData() {}

TOleDbRowHandle* TOleDbRowsetData::FindRowHandle() { return nullptr; }

// ---- Operations that need the owner rowset ----------------------------------------------
// The rowset object and the cursor algorithms come next; until then these
// report that they are not implemented.

void TOleDbRowsetData::SetOwnerRowset(TOleDbRowset*) { NotImplemented("TOleDbRowSetData.SetOwnerRowset"); }
bool TOleDbRowsetData::IsSameRowHandle(HROW, HROW) { NotImplemented("TOleDbRowSetData.IsSameRow"); }
bool TOleDbRowsetData::ValidateRowAccess(TOleDbRowHandle*, TOleDbAccessor*, const void*) {
  NotImplemented("TOleDbRowSetData.ValidateRowAccess");
}
void TOleDbRowsetData::ValidateFetch(DBROWOFFSET, DBROWCOUNT) { NotImplemented("TOleDbRowSetData.ValidateFetch"); }
HRESULT TOleDbRowsetData::FetchRows(DBROWCOUNT, std::vector<TOleDbRowHandle*>&) {
  NotImplemented("TOleDbRowSetData.FetchRows");
}
HRESULT TOleDbRowsetData::DeleteRows(DBCOUNTITEM, const HROW[], DBROWSTATUS[]) {
  NotImplemented("TOleDbRowSetData.DeleteRows");
}
void TOleDbRowsetData::NotifyColumnsSet(TOleDbRowHandle&, const TOleDbAccessor&) {}
void TOleDbRowsetData::NotifyColumnsSetDone(TOleDbRowHandle&, const TOleDbAccessor&) {}
void TOleDbRowsetData::NotifyRowInsert(TOleDbRowHandle&) {}
void TOleDbRowsetData::NotifyRowInsertDone(TOleDbRowHandle&) {}
void TOleDbRowsetData::NotifyRowDelete(TOleDbRowHandle&, DBROWSTATUS&) {}
void TOleDbRowsetData::NotifyRowDeleteDone(TOleDbRowHandle&) {}
void TOleDbRowsetData::GetPendingRowList(TOleDbPendingStates, std::vector<TOleDbRowHandle*>&) {
  NotImplemented("TOleDbRowSetData.GetPendingRowList");
}
bool TOleDbRowsetData::HasPendingRows(TOleDbPendingStates states) { return FPendingRows && FPendingRows->HasAny(states); }
HRESULT TOleDbRowsetData::ProcessPendingRows(TOleDbPendingProcess, bool, DBCOUNTITEM, const HROW[], DBCOUNTITEM*,
                                             HROW**, DBROWSTATUS**) {
  NotImplemented("TOleDbRowSetData.ProcessPendingRows");
}
void TOleDbRowsetData::ProcessPendingRow(TOleDbPendingProcess, TOleDbRowHandle&, bool, DBROWSTATUS&) {
  NotImplemented("TOleDbRowSetData.ProcessPendingRow");
}
void TOleDbRowsetData::UndoPendingRow(TOleDbRowHandle&, DBROWSTATUS&) {
  NotImplemented("TOleDbRowSetData.UndoPendingRow");
}
void TOleDbRowsetData::UpdatePendingRow(TOleDbRowHandle&, DBROWSTATUS&) {
  NotImplemented("TOleDbRowSetData.UpdatePendingRow");
}
void TOleDbRowsetData::RefreshPendingRow(TOleDbRowHandle&, bool, DBROWSTATUS&) {
  NotImplemented("TOleDbRowSetData.RefreshPendingRow");
}
void TOleDbRowsetData::SetPendingState(TOleDbRowHandle&, TOleDbPendingEvent, DBROWSTATUS) {
  NotImplemented("TOleDbRowSetData.SetPendingState");
}
HRESULT TOleDbRowsetData::GetNextRows(DBROWOFFSET, DBROWCOUNT, DBCOUNTITEM*, HROW**) {
  NotImplemented("TOleDbRowSetData.GetNextRows");
}
HRESULT TOleDbRowsetData::GetData(HROW, HACCESSOR, void*) { NotImplemented("TOleDbRowSetData.GetData"); }
DBCOMPARE TOleDbRowsetData::Compare(DBBKMARK, const BYTE*, DBBKMARK, const BYTE*) {
  NotImplemented("TOleDbRowSetData.Compare");
}
HRESULT TOleDbRowsetData::GetRowsAt(DBBKMARK, const BYTE*, DBROWOFFSET, DBROWCOUNT, DBCOUNTITEM*, HROW**) {
  NotImplemented("TOleDbRowSetData.GetRowsAt");
}
HRESULT TOleDbRowsetData::GetRowsByBookmark(DBCOUNTITEM, const DBBKMARK[], const BYTE*[], HROW[], DBROWSTATUS[]) {
  NotImplemented("TOleDbRowSetData.GetRowsByBookmark");
}
HRESULT TOleDbRowsetData::Hash(DBBKMARK, const DBBKMARK[], const BYTE*[], DBHASHVALUE[], DBROWSTATUS[]) {
  NotImplemented("TOleDbRowSetData.Hash");
}
HRESULT TOleDbRowsetData::SetData(HROW, HACCESSOR, void*) { NotImplemented("TOleDbRowSetData.SetData"); }
HRESULT TOleDbRowsetData::InsertNewRow(HACCESSOR, void*, HROW*) { NotImplemented("TOleDbRowSetData.InsertRow"); }
void TOleDbRowsetData::GetApproximatePosition(DBBKMARK, const BYTE*, DBCOUNTITEM*, DBCOUNTITEM*) {
  NotImplemented("TOleDbRowSetData.GetApproximatePosition");
}
HRESULT TOleDbRowsetData::GetRowsAtRatio(DBCOUNTITEM, DBCOUNTITEM, DBROWCOUNT, DBCOUNTITEM*, HROW**) {
  NotImplemented("TOleDbRowSetData.GetRowsAtRatio");
}
HRESULT TOleDbRowsetData::GetOriginalData(HROW, HACCESSOR, void*) {
  NotImplemented("TOleDbRowSetData.GetOriginalData");
}
HRESULT TOleDbRowsetData::GetPendingRows(DBPENDINGSTATUS, DBCOUNTITEM*, HROW**, DBPENDINGSTATUS**) {
  NotImplemented("TOleDbRowSetData.GetPendingRows");
}
HRESULT TOleDbRowsetData::GetRowStatus(DBCOUNTITEM, const HROW[], DBPENDINGSTATUS[]) {
  NotImplemented("TOleDbRowSetData.GetRowStatus");
}
HRESULT TOleDbRowsetData::Undo(DBCOUNTITEM, const HROW[], DBCOUNTITEM*, HROW**, DBROWSTATUS**) {
  NotImplemented("TOleDbRowSetData.Undo");
}
HRESULT TOleDbRowsetData::Update(DBCOUNTITEM, const HROW[], DBCOUNTITEM*, HROW**, DBROWSTATUS**) {
  NotImplemented("TOleDbRowSetData.Update");
}
HRESULT TOleDbRowsetData::GetLastVisibleData(HROW, HACCESSOR, void*) {
  NotImplemented("TOleDbRowSetData.GetLastVisibleData");
}
HRESULT TOleDbRowsetData::RefreshVisibleData(DBCOUNTITEM, const HROW[], bool, DBCOUNTITEM*, HROW**, DBROWSTATUS**) {
  NotImplemented("TOleDbRowSetData.RefreshVisibleData");
}
