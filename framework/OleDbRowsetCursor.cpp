// The rowset data's cursor: fetching, locating by bookmark and ratio, and
// reading rows through accessors.
#include <algorithm>
#include <cstring>

#include "OleDbRowsetDataModel.h"
#include "ziboledb.h"

namespace {

// Any direction other than fdBackward steps forward.
TOleDbCursorMove StepOf(TOleDbFetchDirection direction) { return direction == fdBackward ? cmBackward : cmForward; }


// A one-byte bookmark is special: DBBMK_INVALID, DBBMK_FIRST or DBBMK_LAST.
bool IsSpecial(DBBKMARK length) { return length == 1; }

}  // namespace

// The first fetch after Reset enters from the matching end onto the first or last row. Otherwise
// the cursor rests on the last row fetched, so continuing in the same direction first steps past
// it, while reversing does not. For example, fetching 3 forward gives rows 1 to 3; fetching 2
// forward then gives rows 4 and 5; fetching -2 next gives rows 5 and 4. fdNone changes nothing.
void TOleDbRowsetData::DirectionalStep(TOleDbFetchDirection direction) {
  if (direction == fdNone) return;
  if (FRestart) {
    if (direction == fdForward) {
      MoveCursor(cmBeforeFirst, 0);
      MoveCursor(cmForward, 1);
    } else {
      MoveCursor(cmAfterLast, 0);
      MoveCursor(cmBackward, 1);
    }
  } else if (direction == FLastDirection) {
    MoveCursor(StepOf(direction), 1);
  }
  FLastDirection = direction;
  FRestart = false;
}

void TOleDbRowsetData::ValidateFetch(DBROWOFFSET offset, DBROWCOUNT count) {
  // Each check reads a rowset property, and a missing property counts as false. Without
  // CANHOLDROWS, any handle still referenced blocks the fetch.
  if (offset < 0 && !RowsetFlag(DBPROP_CANSCROLLBACKWARDS)) OleDbError(DB_E_CANTSCROLLBACKWARDS);
  if (count < 0 && !RowsetFlag(DBPROP_CANFETCHBACKWARDS)) OleDbError(DB_E_CANTFETCHBACKWARDS);
  if (!RowsetFlag(DBPROP_CANHOLDROWS)) {
    for (const auto& [hrow, handle] : RowHandles())
      if (handle->RefCount() > 0) OleDbError(DB_E_ROWSNOTRELEASED);
  }
}

HRESULT TOleDbRowsetData::GetNextRows(DBROWOFFSET offset, DBROWCOUNT count, DBCOUNTITEM* obtained, HROW** rows) {
  if (!obtained || !rows) OleDbError(E_INVALIDARG);
  *obtained = 0;
  if (count == 0) return S_OK;
  ValidateFetch(offset, count);
  // After a reset the step already lands on the end row, so a negative offset moves one closer to
  // zero. For example, offset -1 with count -1 then fetches the last row.
  if (FRestart && offset < 0) ++offset;
  DirectionalStep(count > 0 ? fdForward : fdBackward);
  return FetchFromCursor(offset, count, obtained, rows);
}

HRESULT TOleDbRowsetData::FetchFromCursor(DBROWOFFSET offset, DBROWCOUNT count, DBCOUNTITEM* obtained, HROW** rows) {
  // If the offset runs off the rowset, DB_S_ENDOFROWSET is returned and nothing is fetched.
  if (offset != 0 && MoveCursor(offset > 0 ? cmForward : cmBackward, offset > 0 ? offset : -offset) != csOnRow)
    return DB_S_ENDOFROWSET;
  std::vector<TOleDbRowHandle*> fetched;
  HRESULT hr;
  try {
    hr = FetchRows(count, fetched);
    // The caller's array is used when *rows is non-null; otherwise an array of the fetched size is
    // allocated, and only when something was fetched.
    if (!fetched.empty() && !*rows) *rows = OleDbTaskMemAllocArray<HROW>(fetched.size());
  } catch (...) {
    // On failure, the references FetchRows took are dropped.
    for (TOleDbRowHandle* handle : fetched) handle->Release();
    throw;
  }
  for (size_t i = 0; i < fetched.size(); ++i) (*rows)[i] = fetched[i]->Handle();
  *obtained = fetched.size();
  return hr;
}

// A negative count fetches backward, for example -3 gives three rows moving backward. A handle
// from FindRowHandle is reused (the base returns none), and each fetched handle gets a reference.
HRESULT TOleDbRowsetData::FetchRows(DBROWCOUNT count, std::vector<TOleDbRowHandle*>& rows) {
  rows.clear();
  const TOleDbCursorMove step = count > 0 ? cmForward : cmBackward;
  DBCOUNTITEM left = DBCOUNTITEM(count > 0 ? count : -count);
  TOleDbRowHandles& handles = RowHandles();
  try {
    while (left > 0) {
      TOleDbRowHandle* handle = FindRowHandle();
      const bool reused = handle != nullptr;
      if (!handle) handle = handles.CreateHandle();
      if (GetCurrentRow(*handle) != csOnRow) {
        // Only a handle created in this iteration is deleted; the rows fetched so far are kept and
        // returned.
        if (!reused) delete handle;
        return DB_S_ENDOFROWSET;
      }
      handle->AddRef();
      rows.push_back(handle);
      // No step follows the last requested row, which leaves the cursor on that row as
      // DirectionalStep expects.
      if (--left > 0 && MoveCursor(step, 1) != csOnRow) {
        // The cursor stays on the last row fetched.
        MoveCursor(step == cmForward ? cmBackward : cmForward, 1);
        return DB_S_ENDOFROWSET;
      }
    }
  } catch (...) {
    for (TOleDbRowHandle* handle : rows) handle->Release();
    rows.clear();
    throw;
  }
  return S_OK;
}

void TOleDbRowsetData::CheckRowBookmark(DBBKMARK length) const {
  const TOleDbColumn* bookmark = FColumns->Bookmark();
  // A row bookmark must exactly match the bookmark column's size. Without a bookmark column, every
  // row bookmark is rejected.
  if (!bookmark || length != bookmark->Size) OleDbError(DB_E_BADBOOKMARK);
}

// On a row, the position is kept as a bookmark from GetBookmark, which RestorePosition frees. On a
// row with no bookmark column nothing is saved, and RestorePosition leaves the cursor where the
// fetch put it.
TOleDbRowsetData::TSavedPosition TOleDbRowsetData::SavePosition() {
  const TOleDbCursorState state = MoveCursor(cmNone, 0);
  if (state != csOnRow || !FColumns->Bookmark()) return {state, nullptr};
  return {state, GetBookmark()};
}

void TOleDbRowsetData::RestorePosition(const TSavedPosition& saved) {
  if (saved.State == csBOF) MoveCursor(cmBeforeFirst, 0);
  else if (saved.State == csEOF) MoveCursor(cmAfterLast, 0);
  else if (saved.Bookmark) {
    GotoBookmark(saved.Bookmark);
    FreeBookmark(saved.Bookmark);
  }
}

// The sequential cursor is saved before the fetch and restored on both the success path and the
// failure path. A one-byte bookmark must be DBBMK_FIRST or DBBMK_LAST.
HRESULT TOleDbRowsetData::GetRowsAt(DBBKMARK length, const BYTE* bookmark, DBROWOFFSET offset, DBROWCOUNT count,
                                    DBCOUNTITEM* obtained, HROW** rows) {
  if (!obtained || !rows || length == 0 || !bookmark) OleDbError(E_INVALIDARG);
  *obtained = 0;
  if (count == 0) return S_OK;
  if (IsSpecial(length)) {
    if (*bookmark != DBBMK_FIRST && *bookmark != DBBMK_LAST) OleDbError(DB_E_BADBOOKMARK);
  } else {
    CheckRowBookmark(length);
  }
  ValidateFetch(offset, count);
  const TSavedPosition saved = SavePosition();
  HRESULT hr;
  try {
    // The fetch starts on the row the bookmark names, also at the ends:
    // DBBMK_LAST read forward gives the last row, then the end of the rowset.
    if (IsSpecial(length) && *bookmark == DBBMK_FIRST) {
      MoveCursor(cmBeforeFirst, 0);
      MoveCursor(cmForward, 1);
    } else if (IsSpecial(length)) {
      MoveCursor(cmAfterLast, 0);
      MoveCursor(cmBackward, 1);
    } else {
      GotoBookmark(bookmark);
    }
    hr = FetchFromCursor(offset, count, obtained, rows);
  } catch (...) {
    RestorePosition(saved);
    throw;
  }
  RestorePosition(saved);
  return hr;
}

HRESULT TOleDbRowsetData::GetRowsAtRatio(DBCOUNTITEM numerator, DBCOUNTITEM denominator, DBROWCOUNT count,
                                         DBCOUNTITEM* obtained, HROW** rows) {
  if (!obtained || !rows) OleDbError(E_INVALIDARG);
  *obtained = 0;
  if (denominator == 0 || numerator > denominator) OleDbError(DB_E_BADRATIO);
  if (count == 0) return S_OK;
  ValidateFetch(0, count);
  // Fetching forward from the very end, or backward from the very start, ends at once.
  if ((numerator == 0 && count < 0) || (numerator == denominator && count > 0)) return DB_S_ENDOFROWSET;
  const TSavedPosition saved = SavePosition();
  HRESULT hr;
  try {
    if (numerator == 0) {
      MoveCursor(cmBeforeFirst, 0);
      MoveCursor(cmForward, 1);
    } else if (numerator == denominator) {
      MoveCursor(cmAfterLast, 0);
      MoveCursor(cmBackward, 1);
    } else {
      // The index is zero-based. For example, 1/3 of 10 rows gives index 3, the fourth row, and
      // 1/2 of 1 row gives index 0.
      const DBCOUNTITEM rowCount = GetRowCount();
      // 128-bit product: no overflow for any counts.
      DBCOUNTITEM index = DBCOUNTITEM((unsigned __int128)numerator * rowCount / denominator);
      if (rowCount > 0) index = std::min(index, rowCount - 1);
      // On an empty rowset the cursor is placed after the last row, so the fetch reports the end.
      if (rowCount == 0) {
        MoveCursor(cmAfterLast, 0);
      } else {
        SetRowIndex(index);
      }
    }
    hr = FetchFromCursor(0, count, obtained, rows);
  } catch (...) {
    RestorePosition(saved);
    throw;
  }
  RestorePosition(saved);
  return hr;
}

void TOleDbRowsetData::GetApproximatePosition(DBBKMARK length, const BYTE* bookmark, DBCOUNTITEM* position,
                                              DBCOUNTITEM* rowCount) {
  // With length 0 only the row count is returned. Positions are 1-based: FIRST gives 1 and LAST
  // gives the row count, both 0 on an empty rowset, and a row bookmark gives its index plus 1.
  if (length > 0 && !bookmark) OleDbError(E_INVALIDARG);
  const DBCOUNTITEM rows = GetRowCount();
  if (rowCount) *rowCount = rows;
  if (length == 0) return;
  DBCOUNTITEM at = 0;
  if (IsSpecial(length)) {
    if (*bookmark != DBBMK_FIRST && *bookmark != DBBMK_LAST) OleDbError(DB_E_BADBOOKMARK);
    if (rows > 0) at = *bookmark == DBBMK_FIRST ? 1 : rows;
  } else {
    CheckRowBookmark(length);
    at = GetBookmarkRowIndex(bookmark) + 1;
  }
  if (position) *position = at;
}

DBCOMPARE TOleDbRowsetData::Compare(DBBKMARK length1, const BYTE* bookmark1, DBBKMARK length2,
                                    const BYTE* bookmark2) {
  if (!bookmark1 || !bookmark2 || length1 == 0 || length2 == 0) OleDbError(E_INVALIDARG);
  for (auto [length, bookmark] : {std::pair{length1, bookmark1}, std::pair{length2, bookmark2}}) {
    if (IsSpecial(length)) {
      if (*bookmark != DBBMK_FIRST && *bookmark != DBBMK_LAST) OleDbError(DB_E_BADBOOKMARK);
    } else {
      CheckRowBookmark(length);
      GetBookmarkRowIndex(bookmark);  // a row bookmark must name a live row
    }
  }
  // Two row bookmarks are compared by CompareBookmarks, and two equal special bookmarks are EQ.
  // Every other pair is NE, including FIRST against the bookmark of the first row.
  if (!IsSpecial(length1) && !IsSpecial(length2)) return CompareBookmarks(bookmark1, bookmark2);
  if (IsSpecial(length1) && IsSpecial(length2) && *bookmark1 == *bookmark2) return DBCOMPARE_EQ;
  return DBCOMPARE_NE;
}

HRESULT TOleDbRowsetData::GetRowsByBookmark(DBCOUNTITEM count, const DBBKMARK lengths[], const BYTE* bookmarks[],
                                            HROW rows[], DBROWSTATUS statuses[]) {
  if (count > 0 && (!rows || !lengths || !bookmarks)) OleDbError(E_INVALIDARG);
  // Failed entries keep DB_NULL_HROW. A special, null or wrong-size bookmark fails with E_INVALID
  // without any lookup, and each success gets a new handle that holds one reference.
  std::fill_n(rows, count, DB_NULL_HROW);
  if (statuses) std::fill_n(statuses, count, DBROWSTATUS_S_OK);
  size_t failed = 0;
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    DBROWSTATUS status = DBROWSTATUS_E_INVALID;
    uint32_t rowData = TOleDbRowHandle::NoRow;
    const TOleDbColumn* bookmark = FColumns->Bookmark();
    if (!IsSpecial(lengths[i]) && bookmarks[i] && bookmark && lengths[i] == bookmark->Size)
      GetBookmarkRow(bookmarks[i], rowData, status);
    if (status == DBROWSTATUS_S_OK) {
      TOleDbRowHandle* handle = RowHandles().CreateHandle(rowData);
      handle->AddRef();
      rows[i] = handle->Handle();
    } else {
      ++failed;
    }
    if (statuses) statuses[i] = status;
  }
  return zib::ErrorsOccurredResult(failed, count);
}

HRESULT TOleDbRowsetData::Hash(DBBKMARK count, const DBBKMARK lengths[], const BYTE* bookmarks[], DBHASHVALUE hashes[],
                               DBROWSTATUS statuses[]) {
  if (count > 0 && (!lengths || !bookmarks || !hashes)) OleDbError(E_INVALIDARG);
  std::fill_n(hashes, count, DBHASHVALUE(0));
  if (statuses) std::fill_n(statuses, count, DBROWSTATUS_S_OK);
  size_t failed = 0;
  for (DBBKMARK i = 0; i < count; ++i) {
    DBROWSTATUS status = DBROWSTATUS_E_INVALID;
    const TOleDbColumn* bookmark = FColumns->Bookmark();
    if (!IsSpecial(lengths[i]) && bookmarks[i] && bookmark && lengths[i] == bookmark->Size)
      HashBookmark(bookmarks[i], hashes[i], status);
    if (status != DBROWSTATUS_S_OK) ++failed;
    if (statuses) statuses[i] = status;
  }
  return zib::ErrorsOccurredResult(failed, count);
}

bool TOleDbRowsetData::IsSameRowHandle(HROW thisRow, HROW thatRow) {
  TOleDbRowHandle* a = RowHandles().Find(thisRow);
  TOleDbRowHandle* b = RowHandles().Find(thatRow);
  // Both HROWs must be known handles. The base IsSameRow compares their row data.
  if (!a || !b) OleDbError(DB_E_BADROWHANDLE);
  return IsSameRow(*a, *b);
}

bool TOleDbRowsetData::ValidateRowAccess(TOleDbRowHandle* handle, TOleDbAccessor* accessor, const void* buffer) {
  // The order of these checks decides which error a caller sees. A false result means a null
  // accessor, so there is nothing to transfer.
  if (!handle) OleDbError(DB_E_BADROWHANDLE);
  if (!accessor) OleDbError(DB_E_BADACCESSORHANDLE);
  if (!IsLiveRow(handle->RowData())) OleDbError(DB_E_DELETEDROW);
  if (accessor->IsNull()) return false;
  if (!buffer) OleDbError(E_INVALIDARG);
  if (!accessor->BoundColumns(*FColumns)) OleDbError(DB_E_BADORDINAL);
  return true;
}

HRESULT TOleDbRowsetData::ReadData(TOleDbTransferKind kind, HROW row, HACCESSOR accessor, void* data) {
  TOleDbRowHandle* handle = RowHandles().Find(row);
  TOleDbAccessor* found = RequireOwner().OwnerAccessors().Accessors().Find(accessor);
  if (!ValidateRowAccess(handle, found, data)) return S_OK;
  // The kind selects which values are read: current, original or last seen.
  return GetRowToAccessor(kind, handle->RowData(), data, *found);
}

HRESULT TOleDbRowsetData::GetData(HROW row, HACCESSOR accessor, void* data) {
  return ReadData(tkCurrent, row, accessor, data);
}

HRESULT TOleDbRowsetData::GetOriginalData(HROW row, HACCESSOR accessor, void* data) {
  return ReadData(tkOriginal, row, accessor, data);
}

HRESULT TOleDbRowsetData::GetLastVisibleData(HROW row, HACCESSOR accessor, void* data) {
  return ReadData(tkLastSeen, row, accessor, data);
}
