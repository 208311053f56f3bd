// The column descriptions of a rowset or command result.
#include "OleDbColumns.h"

#include <atomic>

#include "OleDbErrors.h"
#include "OleDbMessages.h"
#include "zibtypesizes.h"
#include "zibtext.h"

// A long column reports all bits set. A DBTYPE_WSTR column reports characters: a Size of 40 bytes
// reports 20.
DBLENGTH TOleDbColumn::ReportedSize() const {
  if (IsLong()) return ~DBLENGTH(0);
  return Type == DBTYPE_WSTR ? Size / 2 : Size;
}

// This is the inverse of ReportedSize for DBTYPE_WSTR: 20 characters gives 40 bytes. Other types
// pass through unchanged.
ULONG TOleDbColumn::StorageSize(DBTYPE type, ULONG reportedSize) {
  return type == DBTYPE_WSTR ? reportedSize * 2 : reportedSize;
}

TOleDbColumn* TOleDbColumns::Add(const std::string& name, DBTYPE type, ULONG columnSize, DBCOLUMNFLAGS flags,
                                 BYTE precision, BYTE scale, ULONG ordinal) {
  if (FindByName(name)) OleDbError(E_FAIL, OleDbMessage(omDuplicateColumnName));
  // The NextOrdinal sentinel means "take the next free ordinal".
  if (ordinal == NextOrdinal) ordinal = FNextOrdinal;
  // A type with a fixed size overrides the requested size. For example, a 4-byte type asked for
  // with 100 gets 4.
  if (int32_t fixed = DBTypeFixedSize(type); fixed > 0) {
    columnSize = static_cast<ULONG>(fixed);
    // DBTYPE_BSTR, DBTYPE_ARRAY and DBTYPE_BYREF take the fixed size but are not flagged
    // fixed-length.
    if (type != DBTYPE_BSTR && type != DBTYPE_ARRAY && type != DBTYPE_BYREF) flags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
  }
  auto column = std::make_unique<TOleDbColumn>();
  column->Owner = this;
  column->Name = name;
  column->Ordinal = ordinal;
  column->Index = static_cast<ULONG>(FItems.size());
  column->Flags = flags;
  column->Size = columnSize;
  column->Type = type;
  column->Precision = precision;
  column->Scale = scale;
  FItems.push_back(std::move(column));
  // A lower ordinal never moves the counter back. A bookmark at 0 keeps it at 1, while an explicit
  // ordinal 5 makes the next default ordinal 6.
  if (ordinal >= FNextOrdinal) FNextOrdinal = ordinal + 1;
  // Bumps the version and marks the ordinal map stale, so FindByOrdinal rebuilds the map on its
  // next miss.
  Changed();
  return FItems.back().get();
}

// The first bookmark gets ordinal 0 and propid 2. A second one gets the next ordinal and propid 4,
// a third propid 6, and so on.
TOleDbColumn* TOleDbColumns::AddBookmark(const std::string& name, DBTYPE type, ULONG byteSize) {
  TOleDbColumn* last = nullptr;
  for (const auto& column : FItems)
    if (column->IsBookmark()) last = column.get();
  const ULONG ordinal = last ? NextOrdinal : 0;
  const ULONG propid = last ? last->DBID.Propid + 2 : 2;
  const int32_t fixed = DBTypeFixedSize(type);
  const ULONG size = fixed > 0 ? static_cast<ULONG>(fixed) : byteSize;
  // A bookmark must be at least 2 bytes, whether that size comes from the type or from byteSize.
  if (size < 2) OleDbError(E_FAIL, OleDbMessage(omBookmarkTooSmall));
  TOleDbColumn* column = Add(name, type, size, DBCOLUMNFLAGS_ISBOOKMARK, 0, 0, ordinal);
  column->DBID.SetGuid(DBCOL_SPECIALCOL);
  column->DBID.SetPropid(propid);
  // Bookmark() keeps returning the first bookmark added.
  if (!FBookmark) FBookmark = column;
  return column;
}

void TOleDbColumns::Clear() {
  FItems.clear();
  FBookmark = nullptr;
  // The counter goes back to 1, so the first column added afterwards gets ordinal 1.
  FNextOrdinal = 1;
  FOrdinalMap.Clear();
  Changed();
}

void TOleDbColumns::Changed() {
  // The counter is shared by every collection in the process and is pre-incremented, so versions
  // start at 1 and never repeat across collections.
  static std::atomic<uint64_t> Versions{0};
  FVersion = ++Versions;
  FMapStale = true;
}

TOleDbColumn* TOleDbColumns::FindByName(const std::string& name) const {
  for (const auto& column : FItems)
    if (column->Name == name) return column.get();
  return nullptr;
}

TOleDbColumn* TOleDbColumns::FindByOrdinal(DBORDINAL ordinal) const {
  // Ordinals usually equal positions (bookmark 0, then 1, 2, ...): every cell
  // a consumer reads looks its column up here.
  if (ordinal < FItems.size() && FItems[ordinal]->Ordinal == ordinal) return FItems[ordinal].get();
  // Without a bookmark, ordinal n sits at position n - 1. For example, with ordinals 1, 2 and 3,
  // ordinal 2 is found at FItems[1].
  if (ordinal >= 1 && ordinal <= FItems.size() && FItems[ordinal - 1]->Ordinal == ordinal)
    return FItems[ordinal - 1].get();
  // Other layouts fall back to the map, which is rebuilt from all columns only after a change has
  // marked it stale.
  if (FMapStale) {
    FOrdinalMap.Clear();
    for (const auto& column : FItems) FOrdinalMap.Store(column->Ordinal, column.get());
    FMapStale = false;
  }
  return FOrdinalMap.Find(ordinal);
}

TOleDbColumn* TOleDbColumns::FindByDBID(const DBID& id) const {
  // A name identifier is tried against column names first. Otherwise, or when no name matches, the
  // first column with an equal DBID wins.
  if (id.eKind == DBKIND_NAME)
    if (TOleDbColumn* column = FindByName(zib::Utf16ToUtf8(id.uName.pwszName))) return column;
  for (const auto& column : FItems)
    if (column->DBID.IsEqual(id)) return column.get();
  return nullptr;
}
