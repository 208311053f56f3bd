// Row handles of one rowset: creation, look-up by HROW, atomic reference
// counts, release, the listeners told when a handle becomes active or is
// freed, and AddRefRows/ReleaseRows.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OleDbHandleMap.h"
#include "OleDbPendingRows.h"
#include "oledb.h"

class TOleDbRowHandles;

class TOleDbRowHandle {
 public:
  // Row data of a handle to which no row has been assigned yet.
  static constexpr uint32_t NoRow = 0xFFFFFFFFu;

  // Enters the parent's map under a new HROW, with reference count 0.
  TOleDbRowHandle(TOleDbRowHandles* parent, uint32_t rowData);
  // Leaves the parent's map.
  ~TOleDbRowHandle();
  TOleDbRowHandle(const TOleDbRowHandle&) = delete;
  TOleDbRowHandle& operator=(const TOleDbRowHandle&) = delete;

  TOleDbRowHandles* Parent() const { return FParent; }
  HROW Handle() const { return FHandle; }
  uint32_t RowData() const { return FRowData; }
  void SetRowData(uint32_t rowData) { FRowData = rowData; }
  LONG RefCount() const { return FRefCount.load(); }

  // Returns the new count; the first reference makes the handle active.
  LONG AddRef();
  // Returns the resulting count. At 0 (also when it was 0 already) the handle
  // is freed and destroyed unless a listener keeps it: after a call that
  // returns 0 the object may be gone.
  LONG Release();

 private:
  TOleDbRowHandles* FParent;
  uint32_t FRowData;
  std::atomic<LONG> FRefCount{0};
  uint32_t FHandle;
};

// Told about the handles of the storage it is registered with.
class TOleDbRowHandleEventsListener {
 public:
  virtual ~TOleDbRowHandleEventsListener() = default;
  // Active true when the count rises from 0, false when the handle is about to be freed.
  virtual void RowHandleChanged(TOleDbRowHandle* /*handle*/, bool /*active*/) {}
  // Sets keep to stop the handle from being freed.
  virtual void CanFreeRowHandle(TOleDbRowHandle* /*handle*/, bool& /*keep*/) {}
};

class TOleDbRowHandles {
 public:
  using TMap = THandleMap<TOleDbRowHandle>;

  // HROWs are drawn from a counter that starts after lastHandle.
  explicit TOleDbRowHandles(uint32_t lastHandle = 0) : FLastHandle(lastHandle) {}
  ~TOleDbRowHandles() { Clear(); }
  TOleDbRowHandles(const TOleDbRowHandles&) = delete;
  TOleDbRowHandles& operator=(const TOleDbRowHandles&) = delete;

  // A new handle with reference count 0; it belongs to this list until released or cleared.
  TOleDbRowHandle* CreateHandle(uint32_t rowData = TOleDbRowHandle::NoRow);
  TOleDbRowHandle* Find(HROW handle) const { return FHandles.Find(handle); }
  size_t Count() const { return FHandles.Count(); }
  // In the order of the HROWs' decimal text.
  TOleDbRowHandle* HandleAt(size_t index) const;
  TMap::const_iterator begin() const { return FHandles.begin(); }
  TMap::const_iterator end() const { return FHandles.end(); }

  // Live handles whose row's pending state is in the set, in HROW order.
  std::vector<TOleDbRowHandle*> PendingRowList(const TOleDbPendingRows& pending, TOleDbPendingStates states) const;

  void AddListener(TOleDbRowHandleEventsListener* listener);
  void RemoveListener(TOleDbRowHandleEventsListener* listener);
  // Listeners are called in registration order, and only while not suspended.
  void Notify(TOleDbRowHandle* handle, bool active);
  bool MayFree(TOleDbRowHandle* handle);

  // Frees every handle without telling the listeners.
  void Clear();
  void Suspend() { ++FSuspended; }
  void Resume() {
    if (FSuspended > 0) --FSuspended;
  }

 private:
  friend class TOleDbRowHandle;
  uint32_t NewHandle();

  TMap FHandles;
  std::vector<TOleDbRowHandleEventsListener*> FListeners;
  int FSuspended = 0;
  uint32_t FLastHandle;
  bool FWrapped = false;
};

// The row handles a rowset owns, and IRowset's AddRefRows and ReleaseRows.
class TOleDbRowHandleStorage {
 public:
  // Raises E_FAIL "RowHandles must be defined" without handles.
  explicit TOleDbRowHandleStorage(std::unique_ptr<TOleDbRowHandles> rowHandles);

  TOleDbRowHandles& RowHandles() const { return *FRowHandles; }

  // Adds (add true) or releases a reference on each row; counts and statuses
  // are written for the arrays given. DB_E_ERRORSOCCURRED when no HROW was
  // known (also for none), DB_S_ERRORSOCCURRED when some were not.
  HRESULT AddOrReleaseRows(DBCOUNTITEM count, const HROW rows[], bool add, DBREFCOUNT refCounts[],
                           DBROWSTATUS statuses[]);
  HRESULT AddRefRows(DBCOUNTITEM count, const HROW rows[], DBREFCOUNT refCounts[], DBROWSTATUS statuses[]) {
    return AddOrReleaseRows(count, rows, true, refCounts, statuses);
  }
  HRESULT ReleaseRows(DBCOUNTITEM count, const HROW rows[], DBREFCOUNT refCounts[], DBROWSTATUS statuses[]) {
    return AddOrReleaseRows(count, rows, false, refCounts, statuses);
  }

 private:
  std::unique_ptr<TOleDbRowHandles> FRowHandles;
};
