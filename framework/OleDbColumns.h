// The column descriptions of a rowset or command result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OleDbDBID.h"
#include "OleDbHandleMap.h"
#include "oledb.h"

class TOleDbColumns;

class TOleDbColumn {
 public:
  TOleDbColumns* Owner = nullptr;
  std::string Name;
  ULONG Ordinal = 0;
  // Position in the collection.
  ULONG Index = 0;
  DBCOLUMNFLAGS Flags = 0;
  // Bytes of the value in a row buffer (for DBTYPE_WSTR twice the characters).
  ULONG Size = 0;
  DBTYPE Type = DBTYPE_EMPTY;
  BYTE Precision = 0;
  BYTE Scale = 0;
  TOleDbDBID DBID;

  bool IsBookmark() const { return Flags & DBCOLUMNFLAGS_ISBOOKMARK; }
  bool IsLong() const { return Flags & DBCOLUMNFLAGS_ISLONG; }
  // The size consumers see: ~0 for a long column, characters for DBTYPE_WSTR.
  DBLENGTH ReportedSize() const;
  // The storage size of a reported size.
  static ULONG StorageSize(DBTYPE type, ULONG reportedSize);
};

class TOleDbColumns {
 public:
  static constexpr ULONG NextOrdinal = 0xFFFFFFFF;
  // A row bookmark: 4 bytes.
  static constexpr ULONG DefaultBookmarkSize = 4;

  // E_FAIL "Duplicate column names are not allowed" for a name already present.
  TOleDbColumn* Add(const std::string& name, DBTYPE type, ULONG columnSize, DBCOLUMNFLAGS flags, BYTE precision = 0,
                    BYTE scale = 0) {
    return Add(name, type, columnSize, flags, precision, scale, NextOrdinal);
  }
  TOleDbColumn* Add(const std::string& name, DBTYPE type, ULONG columnSize, DBCOLUMNFLAGS flags, BYTE precision,
                    BYTE scale, ULONG ordinal);
  // Ordinal 0 and the standard bookmark DBID for the first; the next ordinal
  // and the previous bookmark's propid + 2 for each further one.
  TOleDbColumn* AddBookmark(const std::string& name, DBTYPE type, ULONG byteSize = DefaultBookmarkSize);
  void Clear();

  size_t Count() const { return FItems.size(); }
  TOleDbColumn* Item(size_t index) const { return FItems[index].get(); }
  TOleDbColumn* Bookmark() const { return FBookmark; }

  TOleDbColumn* FindByName(const std::string& name) const;
  TOleDbColumn* FindByOrdinal(DBORDINAL ordinal) const;
  // A DBKIND_NAME identifier by name first; then the first column whose DBID equals it.
  TOleDbColumn* FindByDBID(const DBID& id) const;
  // Changes with every column added or cleared, and is never the same for two
  // states of any collections in the process (0 is never one).
  uint64_t Version() const { return FVersion; }

 private:
  void Changed();

  std::vector<std::unique_ptr<TOleDbColumn>> FItems;
  TOleDbColumn* FBookmark = nullptr;
  // The next ordinal follows the highest one given so far.
  ULONG FNextOrdinal = 1;
  mutable THandleMap<TOleDbColumn> FOrdinalMap;
  mutable bool FMapStale = true;
  uint64_t FVersion = 0;
};
