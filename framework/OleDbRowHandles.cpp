// Row handles of one rowset.
#include "OleDbRowHandles.h"

#include <algorithm>
#include <iterator>

#include "OleDbAssert.h"
#include "OleDbErrors.h"
#include "OleDbMessages.h"
#include "ziboledb.h"

TOleDbRowHandle::TOleDbRowHandle(TOleDbRowHandles* parent, uint32_t rowData) : FParent(parent), FRowData(rowData) {
  OleDbAssert(parent != nullptr, "RowHandle parent must be defined");
  FHandle = parent->NewHandle();
  parent->FHandles.Store(FHandle, this);
}

TOleDbRowHandle::~TOleDbRowHandle() { FParent->FHandles.Remove(FHandle); }

LONG TOleDbRowHandle::AddRef() {
  const LONG before = FRefCount.fetch_add(1);
  if (before == 0) FParent->Notify(this, true);
  return before + 1;
}

LONG TOleDbRowHandle::Release() {
  LONG count = FRefCount.load();
  while (count > 0 && !FRefCount.compare_exchange_weak(count, count - 1)) {
  }
  const LONG result = count > 0 ? count - 1 : 0;
  if (result == 0 && !FParent->MayFree(this)) {
    FParent->Notify(this, false);
    delete this;
  }
  return result;
}

// The counter wraps past 0xFFFFFFFF; 0 and HROWs still alive are skipped, so
// an HROW is unique among the live handles.
uint32_t TOleDbRowHandles::NewHandle() {
  // Until the counter first wraps every value is new: no look-up needed.
  do {
    if (++FLastHandle == 0) FWrapped = true;
  } while (FLastHandle == 0 || (FWrapped && FHandles.Find(FLastHandle)));
  return FLastHandle;
}

TOleDbRowHandle* TOleDbRowHandles::CreateHandle(uint32_t rowData) { return new TOleDbRowHandle(this, rowData); }

TOleDbRowHandle* TOleDbRowHandles::HandleAt(size_t index) const {
  OleDbAssert(index < FHandles.Count(), OleDbMessageText(omRowHandleIndexOutOfBounds).data());
  return FHandles.At(index).second;
}

std::vector<TOleDbRowHandle*> TOleDbRowHandles::PendingRowList(const TOleDbPendingRows& pending,
                                                               TOleDbPendingStates states) const {
  std::vector<TOleDbRowHandle*> list;
  if (pending.Count() == 0) return list;
  for (const auto& [hrow, handle] : FHandles)
    if (PendingStateBit(pending.State(handle->RowData())) & states) list.push_back(handle);
  return list;
}

void TOleDbRowHandles::AddListener(TOleDbRowHandleEventsListener* listener) { FListeners.push_back(listener); }

void TOleDbRowHandles::RemoveListener(TOleDbRowHandleEventsListener* listener) {
  auto it = std::find(FListeners.begin(), FListeners.end(), listener);
  if (it != FListeners.end()) FListeners.erase(it);
}

void TOleDbRowHandles::Notify(TOleDbRowHandle* handle, bool active) {
  if (FSuspended > 0) return;
  for (TOleDbRowHandleEventsListener* listener : FListeners) listener->RowHandleChanged(handle, active);
}

bool TOleDbRowHandles::MayFree(TOleDbRowHandle* handle) {
  bool keep = false;
  if (FSuspended > 0) return keep;
  for (TOleDbRowHandleEventsListener* listener : FListeners) {
    listener->CanFreeRowHandle(handle, keep);
    if (keep) break;
  }
  return keep;
}

void TOleDbRowHandles::Clear() {
  Suspend();
  // Each handle leaves the map as it is destroyed.
  std::vector<TOleDbRowHandle*> handles;
  handles.reserve(FHandles.Count());
  for (const auto& [hrow, handle] : FHandles) handles.push_back(handle);
  for (TOleDbRowHandle* handle : handles) delete handle;
  Resume();
}

TOleDbRowHandleStorage::TOleDbRowHandleStorage(std::unique_ptr<TOleDbRowHandles> rowHandles)
    : FRowHandles(std::move(rowHandles)) {
  if (!FRowHandles) OleDbError(E_FAIL, OleDbMessage(omRowHandlesUndefined));
}

HRESULT TOleDbRowHandleStorage::AddOrReleaseRows(DBCOUNTITEM count, const HROW rows[], bool add,
                                                 DBREFCOUNT refCounts[], DBROWSTATUS statuses[]) {
  if (count > 0 && !rows) return E_INVALIDARG;
  DBCOUNTITEM found = 0;
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    TOleDbRowHandle* handle = FRowHandles->Find(rows[i]);
    if (!handle) {
      if (statuses) statuses[i] = DBROWSTATUS_E_INVALID;
      continue;
    }
    ++found;
    const LONG refCount = add ? handle->AddRef() : handle->Release();
    if (refCounts) refCounts[i] = refCount;
    if (statuses) statuses[i] = DBROWSTATUS_S_OK;
  }
  return zib::ErrorsOccurredResult(count - found, count);
}
