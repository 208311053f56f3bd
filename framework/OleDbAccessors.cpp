// Accessors and IAccessor.
#include "OleDbAccessors.h"

#include <cstring>

#include "OleDbDataConvert.h"
#include "OleDbMessages.h"
#include "zibtypesizes.h"

namespace {

constexpr DBACCESSORFLAGS HighestAccessorFlag = DBACCESSOR_INHERITED;

// Provider-owned memory is allowed only for types whose value part is a pointer (BYREF, VECTOR,
// ARRAY) or a BSTR. CheckBinding rejects provider ownership for every other type.
bool IsProviderOwnedType(DBTYPE type) {
  if (type & (DBTYPE_BYREF | DBTYPE_VECTOR | DBTYPE_ARRAY)) return true;
  return type == DBTYPE_BSTR;
}

// Bytes the value part of a binding takes in the consumer's buffer.
DBLENGTH ValuePartSize(const DBBINDING& binding) {
  if (binding.wType & (DBTYPE_BYREF | DBTYPE_ARRAY)) return sizeof(void*);
  // A DBVECTOR: element count and pointer.
  if (binding.wType & DBTYPE_VECTOR) return sizeof(DBLENGTH) + sizeof(void*);
  // A positive fixed size from DBTypeFixedSize wins, so DBTYPE_I4 takes 4 bytes. A variable-length
  // type such as a string takes the binding's cbMaxLen.
  const int32_t fixed = DBTypeFixedSize(binding.wType);
  return fixed > 0 ? DBLENGTH(fixed) : binding.cbMaxLen;
}

// Subtracting offset from rowSize, rather than adding size to offset, avoids overflow. With
// rowSize 16, offset 8 and size 8 fit, while offset 12 and size 8 do not.
bool PartFits(DBBYTEOFFSET offset, DBLENGTH size, DBLENGTH rowSize) { return offset <= rowSize && size <= rowSize - offset; }

}  // namespace

void CopyBindings(const DBBINDING* source, DBCOUNTITEM count, DBBINDING* target) {
  // Each DBOBJECT is allocated before it is stored, so a failed allocation
  // leaves only copies that FreeBindingMemory can free.
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    // The plain struct copy also copies the source's pObject and pBindExt pointers. They are
    // cleared at once, so the target never shares the source's memory.
    target[i] = source[i];
    target[i].pObject = nullptr;
    target[i].pBindExt = nullptr;
  }
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    // Only value bindings of DBTYPE_IUNKNOWN that carry a DBOBJECT get a copy; every other pObject
    // stays null.
    if ((source[i].dwPart & DBPART_VALUE) && source[i].wType == DBTYPE_IUNKNOWN && source[i].pObject) {
      auto* object = static_cast<DBOBJECT*>(OleDbTaskMemAlloc(sizeof(DBOBJECT)));
      *object = *source[i].pObject;
      target[i].pObject = object;
    }
  }
}

void FreeBindingMemory(DBBINDING* bindings, DBCOUNTITEM count) {
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    OleDbTaskMemFree(bindings[i].pObject);
    OleDbTaskMemFree(bindings[i].pBindExt);
  }
}

// ---- TOleDbAccessor ----------------------------------------------------------------

TOleDbAccessor::TOleDbAccessor(TOleDbAccessors* owner, DBACCESSORFLAGS flags, DBLENGTH rowSize,
                               const DBBINDING* bindings, DBCOUNTITEM count)
    : FOwner(owner), FFlags(flags), FRowSize(rowSize), FBindings(count) {
  try {
    CopyBindings(bindings, count, FBindings.data());
  } catch (...) {
    // FreeBindingMemory frees whatever DBOBJECT copies were made before the failure; the cleared
    // pointers free nothing.
    FreeBindingMemory(FBindings.data(), FBindings.size());
    throw;
  }
}

TOleDbAccessor::~TOleDbAccessor() {
  FreeBindingMemory(FBindings.data(), FBindings.size());
  // Removing the handle here is what lets Clear and Release drop an accessor from its owner's map
  // just by deleting it.
  if (FOwner && FHandle) FOwner->FAccessors.Remove(FHandle);
}

LONG TOleDbAccessor::Release() {
  LONG count = FRefCount.load();
  // A lock-free decrement that never takes the count below zero. The result is the count after the
  // decrement, and the accessor destroys itself when that reaches 0.
  while (count > 0 && !FRefCount.compare_exchange_weak(count, count - 1)) {
  }
  const LONG result = count > 0 ? count - 1 : 0;
  if (result == 0) delete this;
  return result;
}

const TOleDbColumn* const* TOleDbAccessor::BoundColumns(const TOleDbColumns& columns) const {
  // The resolved columns are cached against the columns' version and rebuilt only when the version
  // changes.
  if (FBoundVersion != columns.Version()) {
    FBoundColumns.resize(FBindings.size());
    for (size_t i = 0; i < FBindings.size(); ++i)
      if (!(FBoundColumns[i] = columns.FindByOrdinal(FBindings[i].iOrdinal))) return nullptr;
    FBoundVersion = columns.Version();
  }
  return FBoundColumns.data();
}

// ---- TOleDbAccessors ---------------------------------------------------------------

TOleDbAccessors::~TOleDbAccessors() { Clear(); }

TOleDbAccessor* TOleDbAccessors::Create(DBACCESSORFLAGS flags, DBLENGTH rowSize, const DBBINDING* bindings,
                                        DBCOUNTITEM count) {
  auto accessor = std::make_unique<TOleDbAccessor>(this, flags, rowSize, bindings, count);
  // The counter wraps; 0 and handles still alive are skipped.
  do {
    // Until the counter first wraps, every handle it yields is new and needs no lookup. After a
    // wrap, each candidate is checked against the live accessors.
    if (++FLastHandle == 0) FWrapped = true;
  } while (FLastHandle == 0 || (FWrapped && FAccessors.Find(FLastHandle)));
  accessor->FHandle = FLastHandle;
  FAccessors.Store(FLastHandle, accessor.get());
  return accessor.release();
}

TOleDbAccessor* TOleDbAccessors::CreateCopy(const TOleDbAccessor& source) {
  // A copy keeps the source's handle, so that handle must be free in this collection.
  if (FAccessors.Find(source.Handle())) OleDbError(E_FAIL);
  auto accessor = std::make_unique<TOleDbAccessor>(this, source.Flags(), source.RowSize(), source.Bindings(),
                                                   source.BindingCount());
  accessor->FHandle = source.FHandle;
  // A copy starts at count 1, unlike Create, which leaves the count at 0 for the caller to raise.
  accessor->AddRef();
  FAccessors.Store(accessor->FHandle, accessor.get());
  return accessor.release();
}

TOleDbAccessor* TOleDbAccessors::FindNull(DBACCESSORFLAGS flags) const {
  for (const auto& [handle, accessor] : FAccessors)
    if (accessor->IsNull() && accessor->Flags() == flags) return accessor;
  return nullptr;
}

void TOleDbAccessors::Clear() {
  // Each accessor leaves the map as it is destroyed.
  while (FAccessors.Count() > 0) delete FAccessors.begin()->second;
}

// ---- TOleDbAccessorStorage -----------------------------------------------------------

TOleDbAccessorStorage::TOleDbAccessorStorage(std::unique_ptr<TOleDbAccessors> accessors, TRules rules)
    : FAccessors(std::move(accessors)), FRules(std::move(rules)) {
  if (!FAccessors) OleDbError(E_FAIL, OleDbMessage(omAccessorsUndefined));
}

TOleDbAccessor& TOleDbAccessorStorage::Accessor(HACCESSOR handle) const {
  TOleDbAccessor* accessor = FAccessors->Find(handle);
  if (!accessor) OleDbError(DB_E_BADACCESSORHANDLE);
  return *accessor;
}

DBBINDSTATUS TOleDbAccessorStorage::CheckBinding(const DBBINDING& binding, DBLENGTH rowSize,
                                                 const TOleDbAccessorRules& rules) {
  const DBTYPE type = binding.wType;
  if (binding.iOrdinal == 0 && rules.Rowset && !rules.Bookmarks) return DBBINDSTATUS_BADORDINAL;
  if (binding.dwPart == 0) return DBBINDSTATUS_BADBINDINFO;
  const auto both = [type](DBTYPE a, DBTYPE b) { return (type & a) && (type & b); };
  if (both(DBTYPE_BYREF, DBTYPE_ARRAY) || both(DBTYPE_BYREF, DBTYPE_VECTOR) || both(DBTYPE_ARRAY, DBTYPE_VECTOR))
    return DBBINDSTATUS_BADBINDINFO;
  if (type == DBTYPE_NULL || type == DBTYPE_EMPTY || (type & DBTYPE_RESERVED)) return DBBINDSTATUS_BADBINDINFO;
  if (binding.dwMemOwner == DBMEMOWNER_PROVIDEROWNED && !IsProviderOwnedType(type)) return DBBINDSTATUS_BADBINDINFO;
  // With a row size given, every bound part must lie inside the row.
  if (rowSize > 0) {
    if ((binding.dwPart & DBPART_VALUE) && !PartFits(binding.obValue, ValuePartSize(binding), rowSize))
      return DBBINDSTATUS_BADBINDINFO;
    if ((binding.dwPart & DBPART_LENGTH) && !PartFits(binding.obLength, sizeof(DBLENGTH), rowSize))
      return DBBINDSTATUS_BADBINDINFO;
    if ((binding.dwPart & DBPART_STATUS) && !PartFits(binding.obStatus, sizeof(DBSTATUS), rowSize))
      return DBBINDSTATUS_BADBINDINFO;
  }
  return DBBINDSTATUS_OK;
}

void TOleDbAccessorStorage::CreateAccessor(DBACCESSORFLAGS flags, DBCOUNTITEM count, const DBBINDING bindings[],
                                           DBLENGTH rowSize, HACCESSOR* accessor, DBBINDSTATUS statuses[]) {
  if (!accessor) OleDbError(E_INVALIDARG);
  *accessor = DB_NULL_HACCESSOR;
  if (count > 0 && !bindings) OleDbError(E_INVALIDARG);
  // Zero flags, or a value above DBACCESSOR_INHERITED, are refused.
  if (flags == 0 || flags > HighestAccessorFlag) OleDbError(DB_E_BADACCESSORFLAGS);
  // With no rules callback, every rule is off: no rowset checks and no bookmark or by-reference
  // limits.
  const TOleDbAccessorRules rules = FRules ? FRules() : TOleDbAccessorRules{};
  if (rules.Rowset) {
    if (!(flags & DBACCESSOR_ROWDATA)) OleDbError(DB_E_BADACCESSORFLAGS);
    if ((flags & DBACCESSOR_PASSBYREF) && !rules.ByRefAccessors) OleDbError(DB_E_BYREFACCESSORNOTSUPPORTED);
  }
  bool failed = false;
  // Every binding is checked and its status recorded before failing, so the consumer sees the
  // status of each bad binding.
  for (DBCOUNTITEM i = 0; i < count; ++i) {
    const DBBINDSTATUS status = CheckBinding(bindings[i], rowSize, rules);
    if (statuses) statuses[i] = status;
    failed |= status != DBBINDSTATUS_OK;
  }
  if (failed) OleDbError(DB_E_ERRORSOCCURRED);
  // A null accessor is shared; only one of the same flags, so GetBindings
  // still answers the flags it was created with.
  TOleDbAccessor* target = count == 0 ? FAccessors->FindNull(flags) : nullptr;
  if (!target) {
    try {
      target = FAccessors->Create(flags, rowSize, bindings, count);
    } catch (const std::bad_alloc&) {
      // An allocation failure becomes E_OUTOFMEMORY; other exceptions pass through unchanged.
      throw EOleDbException(E_OUTOFMEMORY);
    }
  }
  // Create starts an accessor at count 0, so this reference belongs to the caller. A shared null
  // accessor gains one reference per request.
  target->AddRef();
  *accessor = target->Handle();
}

void TOleDbAccessorStorage::AddRefAccessor(HACCESSOR handle, DBREFCOUNT* refCount) {
  const LONG count = Accessor(handle).AddRef();
  if (refCount) *refCount = DBREFCOUNT(count);
}

void TOleDbAccessorStorage::ReleaseAccessor(HACCESSOR handle, DBREFCOUNT* refCount) {
  const LONG count = Accessor(handle).Release();
  if (refCount) *refCount = DBREFCOUNT(count);
}

void TOleDbAccessorStorage::GetBindings(HACCESSOR handle, DBACCESSORFLAGS* flags, DBCOUNTITEM* count,
                                        DBBINDING** bindings) {
  // The outputs are cleared before the handle lookup, so they are defined even when the handle is
  // bad.
  if (count) *count = 0;
  if (bindings) *bindings = nullptr;
  const TOleDbAccessor& accessor = Accessor(handle);
  if (!flags || !count || !bindings) OleDbError(E_INVALIDARG);
  // A null accessor returns no array and a count of 0, but its flags are still returned.
  if (!accessor.IsNull()) {
    const DBCOUNTITEM n = accessor.BindingCount();
    auto* copy = OleDbTaskMemAllocArray<DBBINDING>(n);
    try {
      CopyBindings(accessor.Bindings(), n, copy);
    } catch (...) {
      // On failure the partial copy and its DBOBJECTs are freed here, and the caller's outputs
      // stay null.
      FreeBindingMemory(copy, n);
      OleDbTaskMemFree(copy);
      throw;
    }
    *bindings = copy;
    *count = n;
  }
  *flags = accessor.Flags();
}

HRESULT RowsetCanConvert(DBTYPE fromType, DBTYPE toType, DBCONVERTFLAGS flags) {
  if (flags & DBCONVERTFLAGS_PARAMETER) OleDbError(DB_E_BADCONVERTFLAG);
  if ((flags & DBCONVERTFLAGS_FROMVARIANT) && fromType != DBTYPE_VARIANT) OleDbError(DB_E_BADTYPE);
  IDataConvert* converter = OleDbDataConvert();
  if (!converter) NotImplemented("TOleDbRowsetData.ConvertData");
  // Any CanConvert result other than S_OK, including an error, is reported as S_FALSE.
  return converter->CanConvert(fromType, toType) == S_OK ? S_OK : S_FALSE;
}
