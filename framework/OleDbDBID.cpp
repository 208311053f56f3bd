// Column identifiers in the forms of the OLE DB DBID.
#include "OleDbDBID.h"

#include <cstring>

#include "OleDbErrors.h"
#include "OleDbMessages.h"
#include "zibtext.h"

namespace {

// Internal kind (DBKIND + 1, 0 for none) to DBKIND.
constexpr DBKIND DBKindOfKind[8] = {0, 0, 1, 2, 3, 4, 5, 6};

constexpr BYTE KindOf(DBKIND kind) { return static_cast<BYTE>(kind + 1); }
constexpr BYTE KindNone = 0;
constexpr BYTE KindGuidName = KindOf(DBKIND_GUID_NAME), KindGuidPropid = KindOf(DBKIND_GUID_PROPID),
               KindName = KindOf(DBKIND_NAME), KindPGuidName = KindOf(DBKIND_PGUID_NAME),
               KindPGuidPropid = KindOf(DBKIND_PGUID_PROPID), KindPropid = KindOf(DBKIND_PROPID),
               KindGuid = KindOf(DBKIND_GUID);

// The kind after storing a GUID, and after storing a propid, by current kind.
constexpr BYTE KindAfterGuid[8] = {KindGuid,     KindGuidName,   KindGuidPropid, KindGuidName,
                                    KindGuidName, KindGuidPropid, KindGuidPropid, KindGuid};
constexpr BYTE KindAfterPropid[8] = {KindPropid, KindGuidPropid, KindGuidPropid, KindPropid, KindPGuidPropid, KindPGuidPropid, KindPropid,
                                      KindGuidPropid};

// Which parts each DBKIND carries.
struct TKindParts {
  bool Guid, PGuid, Name, Propid;
};
constexpr TKindParts KindPartsOf[7] = {
    {true, false, true, false},   // DBKIND_GUID_NAME
    {true, false, false, true},   // DBKIND_GUID_PROPID
    {false, false, true, false},  // DBKIND_NAME
    {false, true, true, false},   // DBKIND_PGUID_NAME
    {false, true, false, true},   // DBKIND_PGUID_PROPID
    {false, false, false, true},  // DBKIND_PROPID
    {true, false, false, false},  // DBKIND_GUID
};

bool ValidKind(DBKIND kind) { return kind <= DBKIND_GUID; }

LPOLESTR TaskMemWide(const std::string& text) {
  std::u16string wide = zib::Utf8ToUtf16(text);
  auto* block = OleDbTaskMemAllocArray<OLECHAR>(wide.size() + 1);
  std::memcpy(block, wide.data(), wide.size() * sizeof(OLECHAR));
  return block;
}

}  // namespace

void TOleDbDBID::Clear() {
  Kind = KindNone;
  Guid = GUID_NULL;
  Name.clear();
  Propid = 0;
}

DBKIND TOleDbDBID::DBKind() const { return DBKindOfKind[Kind & 7]; }

void TOleDbDBID::SetDBID(const DBID& id) {
  Clear();
  if (!ValidKind(id.eKind)) OleDbError(E_FAIL, OleDbMessage(omInvalidDBIDFormat));
  const TKindParts& parts = KindPartsOf[id.eKind];
  // A PGUID kind whose pointer is null carries no GUID to copy.
  if (parts.PGuid && !id.uGuid.pguid) OleDbError(E_FAIL, OleDbMessage(omInvalidDBIDFormat));
  if (parts.Guid) Guid = id.uGuid.guid;
  if (parts.PGuid) Guid = *id.uGuid.pguid;
  if (parts.Name) Name = zib::Utf16ToUtf8(id.uName.pwszName);
  if (parts.Propid) Propid = id.uName.ulPropid;
  Kind = KindOf(id.eKind);
}

bool TOleDbDBID::GetDBID(DBID& id) const {
  if (Kind == KindNone) return false;
  const DBKIND kind = DBKind();
  const TKindParts& parts = KindPartsOf[kind];
  DBID result{};
  result.eKind = kind;
  if (parts.Guid) result.uGuid.guid = Guid;
  if (parts.Propid) result.uName.ulPropid = Propid;
  if (parts.Name) result.uName.pwszName = TaskMemWide(Name);
  if (parts.PGuid) {
    try {
      result.uGuid.pguid = OleDbTaskMemAllocArray<GUID>(1);
    } catch (...) {
      FreeDBIDMemory(result);
      throw;
    }
    *result.uGuid.pguid = Guid;
  }
  id = result;
  return true;
}

void TOleDbDBID::SetGuid(REFGUID guid) {
  Guid = guid;
  Kind = KindAfterGuid[Kind & 7];
}

void TOleDbDBID::SetPropid(ULONG propid) {
  Propid = propid;
  Kind = KindAfterPropid[Kind & 7];
}

bool TOleDbDBID::IsEqual(const DBID& id) const {
  DBID own{};
  GetDBID(own);
  bool equal = DBIDEqual(own, id);
  FreeDBIDMemory(own);
  return equal;
}

bool DBIDEqual(const DBID& a, const DBID& b) {
  if (a.eKind != b.eKind) return false;
  if (!ValidKind(a.eKind)) return false;
  const TKindParts& parts = KindPartsOf[a.eKind];
  if (parts.Name && zib::Utf16ToUtf8(a.uName.pwszName) != zib::Utf16ToUtf8(b.uName.pwszName)) return false;
  if (parts.PGuid) {
    // A missing GUID equals only another missing one.
    const GUID *ga = a.uGuid.pguid, *gb = b.uGuid.pguid;
    if ((ga == nullptr) != (gb == nullptr) || (ga && !(*ga == *gb))) return false;
  }
  if (parts.Guid && !(a.uGuid.guid == b.uGuid.guid)) return false;
  if (parts.Propid && a.uName.ulPropid != b.uName.ulPropid) return false;
  return true;
}

void FreeDBIDMemory(DBID& id) {
  if (ValidKind(id.eKind)) {
    const TKindParts& parts = KindPartsOf[id.eKind];
    if (parts.Name) CoTaskMemFree(id.uName.pwszName);
    if (parts.PGuid) CoTaskMemFree(id.uGuid.pguid);
  }
  id = DBID{};
}
