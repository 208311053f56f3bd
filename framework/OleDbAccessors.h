// Accessors: the binding lists consumers create through IAccessor on rowsets
// and commands, kept under 32-bit HACCESSOR identities drawn from a counter.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "OleDbColumns.h"
#include "OleDbErrors.h"
#include "OleDbHandleMap.h"
#include "oledb.h"

class TOleDbAccessors;

// Copies bindings: pObject and pBindExt are dropped, except that a value
// binding of DBTYPE_IUNKNOWN gets its own task-memory copy of its DBOBJECT.
void CopyBindings(const DBBINDING* source, DBCOUNTITEM count, DBBINDING* target);
// Frees the DBOBJECTs and binding extensions a copy carries.
void FreeBindingMemory(DBBINDING* bindings, DBCOUNTITEM count);
// The length of a consumer's value whose length part says nothing: text up to
// its terminator (within cbMaxLen when one is given), bytes cbMaxLen long.
DBLENGTH ValueLength(const DBBINDING& binding, const void* value);

class TOleDbAccessor {
 public:
  TOleDbAccessor(TOleDbAccessors* owner, DBACCESSORFLAGS flags, DBLENGTH rowSize, const DBBINDING* bindings,
                 DBCOUNTITEM count);
  ~TOleDbAccessor();
  TOleDbAccessor(const TOleDbAccessor&) = delete;
  TOleDbAccessor& operator=(const TOleDbAccessor&) = delete;

  TOleDbAccessors* Owner() const { return FOwner; }
  HACCESSOR Handle() const { return FHandle; }
  DBACCESSORFLAGS Flags() const { return FFlags; }
  DBLENGTH RowSize() const { return FRowSize; }
  DBCOUNTITEM BindingCount() const { return FBindings.size(); }
  bool IsNull() const { return FBindings.empty(); }
  const DBBINDING* Bindings() const { return FBindings.data(); }
  const DBBINDING& Binding(size_t index) const { return FBindings[index]; }
  LONG RefCount() const { return FRefCount.load(); }
  // The column each binding names, in binding order, resolved once for each
  // version of the columns; null when an ordinal names no column.
  const TOleDbColumn* const* BoundColumns(const TOleDbColumns& columns) const;

  LONG AddRef() { return ++FRefCount; }
  // Returns the new count; at 0 the accessor is destroyed and leaves its owner.
  LONG Release();

 private:
  friend class TOleDbAccessors;
  TOleDbAccessors* FOwner;
  std::atomic<LONG> FRefCount{0};
  DBACCESSORFLAGS FFlags;
  DBLENGTH FRowSize;
  std::vector<DBBINDING> FBindings;
  uint32_t FHandle = 0;
  mutable std::vector<const TOleDbColumn*> FBoundColumns;
  mutable uint64_t FBoundVersion = 0;
};

class TOleDbAccessors {
 public:
  TOleDbAccessors() = default;
  ~TOleDbAccessors();
  TOleDbAccessors(const TOleDbAccessors&) = delete;
  TOleDbAccessors& operator=(const TOleDbAccessors&) = delete;

  // A new accessor with reference count 0, entered under a fresh HACCESSOR.
  TOleDbAccessor* Create(DBACCESSORFLAGS flags, DBLENGTH rowSize, const DBBINDING* bindings, DBCOUNTITEM count);
  TOleDbAccessor* Find(HACCESSOR handle) const { return FAccessors.Find(handle); }
  // A copy of another collection's accessor under the same HACCESSOR, with
  // reference count 1 (a rowset takes its command's accessors so); E_FAIL
  // when the handle is taken here.
  TOleDbAccessor* CreateCopy(const TOleDbAccessor& source);
  // A live accessor without bindings and with these flags, or null.
  TOleDbAccessor* FindNull(DBACCESSORFLAGS flags) const;
  size_t Count() const { return FAccessors.Count(); }
  const THandleMap<TOleDbAccessor>& Items() const { return FAccessors; }
  void Clear();

 private:
  friend class TOleDbAccessor;
  THandleMap<TOleDbAccessor> FAccessors;
  uint32_t FLastHandle = 0;
  bool FWrapped = false;
};

// What the owner object tells the storage when accessors are created.
struct TOleDbAccessorRules {
  // Rowset accessors must carry DBACCESSOR_ROWDATA and are checked against
  // the two rowset properties below.
  bool Rowset = false;
  bool Bookmarks = false;
  bool ByRefAccessors = false;
};

// The accessors of a rowset or command object and the work of IAccessor.
class TOleDbAccessorStorage {
 public:
  using TRules = std::function<TOleDbAccessorRules()>;

  // E_FAIL "Accessors must be defined" without accessors.
  TOleDbAccessorStorage(std::unique_ptr<TOleDbAccessors> accessors, TRules rules = nullptr);

  TOleDbAccessors& Accessors() const { return *FAccessors; }
  // The accessor of a handle; DB_E_BADACCESSORHANDLE when there is none.
  TOleDbAccessor& Accessor(HACCESSOR handle) const;

  // Raises the HRESULTs of IAccessor; binding statuses are written for all
  // bindings before DB_E_ERRORSOCCURRED is raised.
  void CreateAccessor(DBACCESSORFLAGS flags, DBCOUNTITEM count, const DBBINDING bindings[], DBLENGTH rowSize,
                      HACCESSOR* accessor, DBBINDSTATUS statuses[]);
  void AddRefAccessor(HACCESSOR accessor, DBREFCOUNT* refCount);
  void ReleaseAccessor(HACCESSOR accessor, DBREFCOUNT* refCount);
  void GetBindings(HACCESSOR accessor, DBACCESSORFLAGS* flags, DBCOUNTITEM* count, DBBINDING** bindings);

  // The status a binding gets at creation under these rules.
  static DBBINDSTATUS CheckBinding(const DBBINDING& binding, DBLENGTH rowSize, const TOleDbAccessorRules& rules);

 private:
  std::unique_ptr<TOleDbAccessors> FAccessors;
  TRules FRules;
};

// IConvertType::CanConvert of a rowset: DB_E_BADCONVERTFLAG for parameter
// conversions, DB_E_BADTYPE for a from-variant request whose source is not a
// VARIANT; otherwise the conversion library's S_OK or S_FALSE.
HRESULT RowsetCanConvert(DBTYPE fromType, DBTYPE toType, DBCONVERTFLAGS flags);

// IAccessor for an object T with AccessorStorage() and SafeCall (its COM base):
// inherit it and add the interface-table entry.
template <class T>
class TOleDbAccessorMethods : public IAccessor {
 public:
  STDMETHODIMP AddRefAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) override {
    return Self()->SafeCall([&] { Self()->AccessorStorage().AddRefAccessor(hAccessor, pcRefCount); });
  }
  STDMETHODIMP CreateAccessor(DBACCESSORFLAGS dwAccessorFlags, DBCOUNTITEM cBindings, const DBBINDING rgBindings[],
                              DBLENGTH cbRowSize, HACCESSOR* phAccessor, DBBINDSTATUS rgStatus[]) override {
    return Self()->SafeCall([&] {
      Self()->AccessorStorage().CreateAccessor(dwAccessorFlags, cBindings, rgBindings, cbRowSize, phAccessor,
                                               rgStatus);
    });
  }
  STDMETHODIMP GetBindings(HACCESSOR hAccessor, DBACCESSORFLAGS* pdwAccessorFlags, DBCOUNTITEM* pcBindings,
                           DBBINDING** prgBindings) override {
    return Self()->SafeCall(
        [&] { Self()->AccessorStorage().GetBindings(hAccessor, pdwAccessorFlags, pcBindings, prgBindings); });
  }
  STDMETHODIMP ReleaseAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) override {
    return Self()->SafeCall([&] { Self()->AccessorStorage().ReleaseAccessor(hAccessor, pcRefCount); });
  }

 private:
  T* Self() { return static_cast<T*>(this); }
};

// IConvertType for an object T with CheckConversion(from, to, flags) -> HRESULT.
template <class T>
class TOleDbConvertTypeMethods : public IConvertType {
 public:
  STDMETHODIMP CanConvert(DBTYPE wFromType, DBTYPE wToType, DBCONVERTFLAGS dwConvertFlags) override {
    T* self = static_cast<T*>(this);
    return self->SafeCall([&] { OleDbCheckResult(self->CheckConversion(wFromType, wToType, dwConvertFlags)); });
  }
};
