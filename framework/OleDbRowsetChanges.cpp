// The rowset data's changes: setting data, inserting and deleting rows, the
// notifications they send, and the pending changes of delayed updates.
#include <algorithm>

#include "OleDbMessages.h"
#include "OleDbRowsetDataModel.h"
#include "OleDbRowsetEvents.h"
#include "ziboledb.h"

namespace {


// The DBPENDINGSTATUS of each pending state.
constexpr DBPENDINGSTATUS PendingStatusOf[] = {
    DBPENDINGSTATUS_UNCHANGED, DBPENDINGSTATUS_NEW, DBPENDINGSTATUS_CHANGED, DBPENDINGSTATUS_DELETED,
    DBPENDINGSTATUS_INVALIDROW,
};

struct TPendingTransition {
  TOleDbPendingEvent Event;
  TOleDbPendingStates From;
  TOleDbPendingState To;
};

constexpr TOleDbPendingStates Any = 0x1F;

// SetPendingState scans this table in order, and the first entry whose Event matches and whose
// From holds the row's current state wins. An event and state pair with no entry leaves the state
// as it is. For example, peDelete on a psNew row takes the psNew to psInvalid entry, so deleting
// an insert that was never sent ends the row rather than making it a pending delete. peSetData on
// a psNew or psChanged row has no entry, so the row stays new or changed.
constexpr TPendingTransition PendingTransitions[] = {
    {peUndo, PendingStateBit(psNew), psInvalid},
    {peUndo, PendingStateBit(psChanged) | PendingStateBit(psDeleted), psUnchanged},
    {peUpdate, PendingStateBit(psNew) | PendingStateBit(psChanged), psUnchanged},
    {peUpdate, PendingStateBit(psDeleted), psInvalid},
    {peInsert, Any, psNew},
    {peDelete, PendingStateBit(psUnchanged) | PendingStateBit(psChanged), psDeleted},
    {peDelete, PendingStateBit(psNew), psInvalid},
    {peSetData, PendingStateBit(psUnchanged), psChanged},
    {peRefresh, PendingStateBit(psChanged) | PendingStateBit(psDeleted), psUnchanged},
};

// The pending states whose DBPENDINGSTATUS bits the filter has, limited to
// new, changed and deleted.
TOleDbPendingStates StatesOfFilter(DBPENDINGSTATUS filter) {
  // The result covers only new, changed and deleted. For example, NEW | DELETED gives the psNew
  // and psDeleted bits, while a filter with only UNCHANGED or INVALIDROW bits gives 0, which
  // GetPendingRows rejects.
  TOleDbPendingStates states = 0;
  for (TOleDbPendingState state : {psNew, psChanged, psDeleted})
    if (filter & PendingStatusOf[state]) states |= PendingStateBit(state);
  return states;
}

}  // namespace

// ---- Notifications --------------------------------------------------------------------------

void TOleDbRowsetData::NotifyField(TOleDbRowHandle& handle, const TOleDbAccessor& accessor, DBEVENTPHASE phase,
                                   bool mayVeto) {
  // Without an event sink nothing is built or sent. A null accessor reports every non-bookmark
  // column, and any other accessor reports its bound ordinals in binding order. The fire call is
  // passed the inverse of mayVeto. Its true result is a veto, which throws DB_E_CANCELED only when
  // mayVeto is set; in the DIDEVENT and FAILEDTODO phases the result is ignored.
  TOleDbRowsetEvents* events = RequireOwner().OwnerEvents();
  if (!events || !events->HasSinks()) return;
  std::vector<DBORDINAL> ordinals;
  if (accessor.IsNull()) {
    for (size_t i = 0; i < FColumns->Count(); ++i)
      if (!FColumns->Item(i)->IsBookmark()) ordinals.push_back(FColumns->Item(i)->Ordinal);
  } else {
    for (size_t i = 0; i < accessor.BindingCount(); ++i) ordinals.push_back(accessor.Binding(i).iOrdinal);
  }
  if (events->FireFieldChange(FOwner->OwnerRowset(), handle.Handle(), !mayVeto, phase, DBREASON_COLUMN_SET,
                              ordinals.data(), ordinals.size()) &&
      mayVeto)
    OleDbError(DB_E_CANCELED);
}

// True when a listener vetoed.
bool TOleDbRowsetData::NotifyRow(TOleDbRowHandle& handle, DBREASON reason, DBEVENTPHASE phase) {
  TOleDbRowsetEvents* events = RequireOwner().OwnerEvents();
  if (!events || !events->HasSinks()) return false;
  const HROW row = handle.Handle();
  // Only the OKTODO and ABOUTTODO phases can be vetoed.
  const bool mayVeto = phase == DBEVENTPHASE_OKTODO || phase == DBEVENTPHASE_ABOUTTODO;
  return events->FireRowChange(FOwner->OwnerRowset(), 1, !mayVeto, phase, reason, &row);
}

void TOleDbRowsetData::NotifyColumnsSet(TOleDbRowHandle& handle, const TOleDbAccessor& accessor) {
  // SetData calls this before any data is written, so a veto in either phase cancels the change
  // with nothing touched.
  NotifyField(handle, accessor, DBEVENTPHASE_OKTODO, true);
  NotifyField(handle, accessor, DBEVENTPHASE_ABOUTTODO, true);
}

void TOleDbRowsetData::NotifyColumnsSetDone(TOleDbRowHandle& handle, const TOleDbAccessor& accessor) {
  NotifyField(handle, accessor, DBEVENTPHASE_DIDEVENT, false);
}

void TOleDbRowsetData::NotifyRowInsert(TOleDbRowHandle& handle) {
  // Because of short-circuiting, ABOUTTODO is not sent once OKTODO is vetoed. The thrown
  // DB_E_CANCELED reaches InsertNewRow's handler, which sends FAILEDTODO and frees the new handle.
  if (NotifyRow(handle, DBREASON_ROW_INSERT, DBEVENTPHASE_OKTODO) ||
      NotifyRow(handle, DBREASON_ROW_INSERT, DBEVENTPHASE_ABOUTTODO))
    OleDbError(DB_E_CANCELED);
}

void TOleDbRowsetData::NotifyRowInsertDone(TOleDbRowHandle& handle) {
  NotifyRow(handle, DBREASON_ROW_INSERT, DBEVENTPHASE_DIDEVENT);
}

void TOleDbRowsetData::NotifyRowDelete(TOleDbRowHandle& handle, DBROWSTATUS& status) {
  // A veto here is reported through status instead of an exception, so DeleteRows can go on to the
  // other rows.
  if (NotifyRow(handle, DBREASON_ROW_DELETE, DBEVENTPHASE_OKTODO) ||
      NotifyRow(handle, DBREASON_ROW_DELETE, DBEVENTPHASE_ABOUTTODO))
    status = DBROWSTATUS_E_CANCELED;
}

void TOleDbRowsetData::NotifyRowDeleteDone(TOleDbRowHandle& handle) {
  NotifyRow(handle, DBREASON_ROW_DELETE, DBEVENTPHASE_DIDEVENT);
}

// ---- Changes ------------------------------------------------------------------------------------

HRESULT TOleDbRowsetData::SetData(HROW row, HACCESSOR accessor, void* data) {
  TOleDbRowHandle* handle = RowHandles().Find(row);
  TOleDbAccessor* found = RequireOwner().OwnerAccessors().Accessors().Find(accessor);
  // ValidateRowAccess throws for a bad row, a bad accessor or a deleted row. It returns false for
  // a null accessor; in that case nothing is written and no notification is sent.
  if (!ValidateRowAccess(handle, found, data)) return S_OK;
  NotifyColumnsSet(*handle, *found);
  HRESULT hr;
  // Any failure after the pre-notifications, including a failing hr turned into an exception by
  // OleDbCheck, sends FAILEDTODO and rethrows.
  try {
    hr = SetRowFromAccessor(handle->RowData(), data, *found);
    OleDbCheck(hr);
    PositionOnRow(handle->RowData());
    NotifyColumnsSetDone(*handle, *found);
    // Pending state is tracked only under delayed update. In immediate mode no pending entry is
    // kept.
    if (FOwner->DelayedUpdate()) SetPendingState(*handle, peSetData, DBROWSTATUS_S_OK);
  } catch (...) {
    NotifyField(*handle, *found, DBEVENTPHASE_FAILEDTODO, false);
    throw;
  }
  return hr;
}

HRESULT TOleDbRowsetData::InsertNewRow(HACCESSOR accessor, void* data, HROW* row) {
  // The output is cleared first so that it reads DB_NULL_HROW if anything below throws.
  if (row) *row = DB_NULL_HROW;
  TOleDbAccessor* found = RequireOwner().OwnerAccessors().Accessors().Find(accessor);
  if (!found) OleDbError(DB_E_BADACCESSORHANDLE);
  // A null accessor needs no data buffer and no column check.
  if (!data && !found->IsNull()) OleDbError(E_INVALIDARG);
  if (!found->IsNull() && !found->BoundColumns(*FColumns)) OleDbError(DB_E_BADORDINAL);
  // The handle exists before the notifications so that listeners receive its HROW.
  TOleDbRowHandle* handle = RowHandles().CreateHandle();
  // Records whether InsertRow succeeded, so the cleanup deletes the new row only if it really
  // exists.
  bool inserted = false;
  HRESULT hr;
  try {
    NotifyRowInsert(*handle);
    InsertRow(*handle);
    if (handle->RowData() == TOleDbRowHandle::NoRow) OleDbError(E_FAIL, OleDbMessage(omInvalidRowHandleCursor));
    inserted = true;
    hr = SetRowFromAccessor(handle->RowData(), data, *found);
    OleDbCheck(hr);
    NotifyRowInsertDone(*handle);
    if (FOwner->DelayedUpdate()) SetPendingState(*handle, peInsert, DBROWSTATUS_S_OK);
  } catch (...) {
    // Cleanup sends FAILEDTODO, removes the inserted row, drops any pending entry SetPendingState
    // may already have made, and then deletes the handle directly.
    NotifyRow(*handle, DBREASON_ROW_INSERT, DBEVENTPHASE_FAILEDTODO);
    if (inserted) {
      DBROWSTATUS status = DBROWSTATUS_S_OK;
      DeleteRow(handle->RowData(), status);
    }
    if (HasPendingList()) PendingRows().Remove(handle->RowData());
    delete handle;
    throw;
  }
  // A caller that asks for the HROW gets a reference it must release. The CanFreeRowHandle
  // listener in TRDRowHandleEvents keeps an unreferenced handle alive while its row is pending,
  // for example a psNew row under delayed update.
  if (row) {
    handle->AddRef();
    *row = handle->Handle();
  } else {
    // Nobody holds it: freed unless a pending change keeps it.
    handle->Release();
  }
  return hr;
}

HRESULT TOleDbRowsetData::DeleteRows(DBCOUNTITEM count, const HROW rows[], DBROWSTATUS statuses[]) {
  if (count > 0 && !rows) OleDbError(E_INVALIDARG);
  if (statuses) std::fill_n(statuses, count, DBROWSTATUS_S_OK);
  // An unknown handle, a veto, or a non-OK status from DeleteRow counts as a per-row failure, and
  // the loop goes on. An exception from DeleteRow sends FAILEDTODO and ends the whole call.
  size_t failed = 0;
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    DBROWSTATUS status = DBROWSTATUS_S_OK;
    TOleDbRowHandle* handle = RowHandles().Find(rows[i]);
    if (!handle) {
      status = DBROWSTATUS_E_INVALID;
    } else {
      NotifyRowDelete(*handle, status);
      if (status == DBROWSTATUS_S_OK) {
        try {
          DeleteRow(handle->RowData(), status);
          NotifyRowDeleteDone(*handle);
          // SetPendingState ignores non-OK statuses. For example, a psChanged row becomes
          // psDeleted and a psNew row becomes psInvalid.
          if (FOwner->DelayedUpdate()) SetPendingState(*handle, peDelete, status);
        } catch (...) {
          NotifyRow(*handle, DBREASON_ROW_DELETE, DBEVENTPHASE_FAILEDTODO);
          throw;
        }
      }
    }
    if (statuses) statuses[i] = status;
    if (status != DBROWSTATUS_S_OK) ++failed;
  }
  // The result is derived by ErrorsOccurredResult from the failure count and the total count.
  return zib::ErrorsOccurredResult(failed, count);
}

// ---- Pending rows ---------------------------------------------------------------------------------

void TOleDbRowsetData::SetPendingState(TOleDbRowHandle& handle, TOleDbPendingEvent event, DBROWSTATUS status) {
  // A row with no pending list counts as psUnchanged. PendingRows() creates the list on the first
  // matching transition, for example the first peSetData under delayed update, which goes from
  // psUnchanged to psChanged. When no entry matches, the list is not touched.
  if (status != DBROWSTATUS_S_OK) return;
  const TOleDbPendingState from = HasPendingList() ? PendingRows().State(handle.RowData()) : psUnchanged;
  for (const TPendingTransition& t : PendingTransitions) {
    if (t.Event == event && (t.From & PendingStateBit(from))) {
      PendingRows().SetState(handle.RowData(), t.To);
      return;
    }
  }
}

void TOleDbRowsetData::GetPendingRowList(TOleDbPendingStates states, std::vector<TOleDbRowHandle*>& list) {
  list.clear();
  // When no pending list exists the result stays empty, so a query never creates the list.
  if (HasPendingList()) list = RowHandles().PendingRowList(PendingRows(), states);
}

HRESULT TOleDbRowsetData::GetPendingRows(DBPENDINGSTATUS filter, DBCOUNTITEM* count, HROW** rows,
                                         DBPENDINGSTATUS** statuses) {
  // All outputs are cleared first, so after an error or S_FALSE the caller has nothing to free.
  if (count) *count = 0;
  if (rows) *rows = nullptr;
  if (statuses) *statuses = nullptr;
  const TOleDbPendingStates states = StatesOfFilter(filter);
  if (!states) OleDbError(E_INVALIDARG);
  // With no count pointer the call only tests whether any matching row exists, returning S_OK or
  // S_FALSE.
  if (!count) return HasPendingRows(states) ? S_OK : S_FALSE;
  std::vector<TOleDbRowHandle*> list;
  GetPendingRowList(states, list);
  if (list.empty()) return S_FALSE;
  // The arrays come from task memory and are owned by the caller. Each is allocated only if it was
  // asked for, and if the status array fails the row array is freed.
  HROW* outRows = rows ? OleDbTaskMemAllocArray<HROW>(list.size()) : nullptr;
  DBPENDINGSTATUS* outStatuses = nullptr;
  try {
    if (statuses) outStatuses = OleDbTaskMemAllocArray<DBPENDINGSTATUS>(list.size());
  } catch (...) {
    OleDbTaskMemFree(outRows);
    throw;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (outRows) {
      // Each returned HROW carries a reference that the caller must release.
      list[i]->AddRef();
      outRows[i] = list[i]->Handle();
    }
    if (outStatuses) outStatuses[i] = PendingStatusOf[PendingRows().State(list[i]->RowData())];
  }
  if (rows) *rows = outRows;
  if (statuses) *statuses = outStatuses;
  *count = list.size();
  return S_OK;
}

HRESULT TOleDbRowsetData::GetRowStatus(DBCOUNTITEM count, const HROW rows[], DBPENDINGSTATUS statuses[]) {
  // An unknown handle yields INVALIDROW and counts as a failure. A known row with no pending list
  // reads as UNCHANGED.
  if (count > 0 && (!rows || !statuses)) OleDbError(E_INVALIDARG);
  size_t failed = 0;
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    TOleDbRowHandle* handle = RowHandles().Find(rows[i]);
    if (!handle) {
      statuses[i] = DBPENDINGSTATUS_INVALIDROW;
      ++failed;
    } else {
      statuses[i] = PendingStatusOf[HasPendingList() ? PendingRows().State(handle->RowData()) : psUnchanged];
    }
  }
  return zib::ErrorsOccurredResult(failed, count);
}

HRESULT TOleDbRowsetData::Undo(DBCOUNTITEM count, const HROW rows[], DBCOUNTITEM* done, HROW** doneRows,
                               DBROWSTATUS** statuses) {
  // Undo, Update and RefreshVisibleData share ProcessPendingRows; only a refresh passes a real
  // overwrite flag.
  return ProcessPendingRows(ppUndo, false, count, rows, done, doneRows, statuses);
}

HRESULT TOleDbRowsetData::Update(DBCOUNTITEM count, const HROW rows[], DBCOUNTITEM* done, HROW** doneRows,
                                 DBROWSTATUS** statuses) {
  return ProcessPendingRows(ppUpdate, false, count, rows, done, doneRows, statuses);
}

HRESULT TOleDbRowsetData::RefreshVisibleData(DBCOUNTITEM count, const HROW rows[], bool overwrite,
                                             DBCOUNTITEM* done, HROW** doneRows, DBROWSTATUS** statuses) {
  return ProcessPendingRows(ppRefresh, overwrite, count, rows, done, doneRows, statuses);
}

HRESULT TOleDbRowsetData::ProcessPendingRows(TOleDbPendingProcess operation, bool overwrite, DBCOUNTITEM count,
                                             const HROW rows[], DBCOUNTITEM* done, HROW** doneRows,
                                             DBROWSTATUS** statuses) {
  // A done pointer requires doneRows. A count of 0 means every pending row whose state is in
  // PendingStatesToKeep. The HROW values are copied up front, not the handle pointers.
  if ((count > 0 && !rows) || (done && !doneRows)) OleDbError(E_INVALIDARG);
  if (done) *done = 0;
  if (doneRows) *doneRows = nullptr;
  if (statuses) *statuses = nullptr;
  const bool allRows = count == 0;
  std::vector<HROW> list;
  if (allRows) {
    std::vector<TOleDbRowHandle*> pending;
    GetPendingRowList(PendingStatesToKeep, pending);
    for (TOleDbRowHandle* handle : pending) list.push_back(handle->Handle());
  } else {
    list.assign(rows, rows + count);
  }
  if (list.empty()) return S_OK;
  HROW* outRows = done ? OleDbTaskMemAllocArray<HROW>(list.size()) : nullptr;
  DBROWSTATUS* outStatuses = nullptr;
  try {
    // In all-rows mode, statuses are returned only when done is also requested.
    if (statuses && (!allRows || done)) outStatuses = OleDbTaskMemAllocArray<DBROWSTATUS>(list.size());
  } catch (...) {
    OleDbTaskMemFree(outRows);
    throw;
  }
  size_t failed = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    DBROWSTATUS status = DBROWSTATUS_E_INVALID;
    // Looked up at its turn: processing an earlier entry may have freed it.
    TOleDbRowHandle* handle = RowHandles().Find(list[i]);
    // An HROW that is no longer known keeps the status DBROWSTATUS_E_INVALID and counts as a
    // failure.
    if (handle) {
      try {
        ProcessPendingRow(operation, *handle, overwrite, status);
      } catch (...) {
        OleDbTaskMemFree(outRows);
        OleDbTaskMemFree(outStatuses);
        throw;
      }
      if (outRows) {
        // In all-rows mode the caller held no references, so each returned row gets one. With
        // explicit rows the caller already holds them.
        if (allRows) handle->AddRef();
        outRows[i] = list[i];
      }
      // A handle with no references may have been kept only by its pending state. Releasing it
      // here lets it be freed once processing has cleared that state; CanFreeRowHandle still keeps
      // it if the row is pending.
      if (handle->RefCount() == 0) handle->Release();
    }
    if (outStatuses) outStatuses[i] = status;
    if (status != DBROWSTATUS_S_OK) ++failed;
  }
  // The AfterRefresh hook runs once, after all rows, and only for an overwriting refresh.
  if (operation == ppRefresh && overwrite) AfterRefresh();
  if (done) {
    *done = list.size();
    *doneRows = outRows;
  }
  if (statuses) *statuses = outStatuses;
  return zib::ErrorsOccurredResult(failed, list.size());
}

void TOleDbRowsetData::ProcessPendingRow(TOleDbPendingProcess operation, TOleDbRowHandle& handle, bool overwrite,
                                         DBROWSTATUS& status) {
  switch (operation) {
    case ppUndo: return UndoPendingRow(handle, status);
    case ppUpdate: return UpdatePendingRow(handle, status);
    case ppRefresh: return RefreshPendingRow(handle, overwrite, status);
  }
  // Reached only for an operation value outside the three cases.
  OleDbError(E_FAIL, OleDbMessage(omInvalidPendingProcess));
}

void TOleDbRowsetData::UndoPendingRow(TOleDbRowHandle& handle, DBROWSTATUS& status) {
  // An unchanged row succeeds with nothing to do. An invalid row, such as an insert that was
  // undone or deleted, gives E_DELETED. Otherwise UndoRow runs, new becomes invalid, and changed
  // or deleted becomes unchanged.
  const TOleDbPendingState state = HasPendingList() ? PendingRows().State(handle.RowData()) : psUnchanged;
  if (state == psUnchanged) {
    status = DBROWSTATUS_S_OK;
  } else if (state == psInvalid) {
    status = DBROWSTATUS_E_DELETED;
  } else {
    status = DBROWSTATUS_S_OK;
    UndoRow(handle.RowData(), status);
    SetPendingState(handle, peUndo, status);
  }
}

void TOleDbRowsetData::UpdatePendingRow(TOleDbRowHandle& handle, DBROWSTATUS& status) {
  // Updating moves new and changed rows to unchanged and deleted rows to invalid. Unchanged and
  // invalid rows are handled as in UndoPendingRow.
  const TOleDbPendingState state = HasPendingList() ? PendingRows().State(handle.RowData()) : psUnchanged;
  if (state == psUnchanged) {
    status = DBROWSTATUS_S_OK;
  } else if (state == psInvalid) {
    status = DBROWSTATUS_E_DELETED;
  } else {
    status = DBROWSTATUS_S_OK;
    UpdateRow(handle.RowData(), status);
    SetPendingState(handle, peUpdate, status);
  }
}

void TOleDbRowsetData::RefreshPendingRow(TOleDbRowHandle& handle, bool overwrite, DBROWSTATUS& status) {
  // An unchanged row gives S_NOCHANGE and a pending insert gives E_PENDINGINSERT. Changed and
  // deleted rows are re-read, but their pending state returns to unchanged only when overwrite is
  // set; otherwise they stay pending.
  const TOleDbPendingState state = HasPendingList() ? PendingRows().State(handle.RowData()) : psUnchanged;
  switch (state) {
    case psUnchanged: status = DBROWSTATUS_S_NOCHANGE; break;
    case psNew: status = DBROWSTATUS_E_PENDINGINSERT; break;
    case psInvalid: status = DBROWSTATUS_E_DELETED; break;
    default:
      status = DBROWSTATUS_S_OK;
      RefreshRow(handle.RowData(), overwrite, status);
      if (overwrite) SetPendingState(handle, peRefresh, status);
  }
}

bool TOleDbRowsetData::HasPendingRows(TOleDbPendingStates states) {
  // A missing list means nothing is pending, and this check does not create one.
  return FPendingRows && FPendingRows->HasAny(states);
}
