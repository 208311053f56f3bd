// IColumnsInfo over a column collection.
#include "OleDbColumnStorage.h"

#include <cstring>
#include <string>

#include "OleDbErrors.h"
#include "OleDbMessages.h"
#include "OleDbSchemas.h"
#include "oledberr.h"
#include "ziboledb.h"
#include "zibtext.h"

// FColumns points into the owned collection, so an empty pointer leaves it null and the check
// below raises before the storage can be used.
TOleDbColumnStorage::TOleDbColumnStorage(std::unique_ptr<TOleDbColumns> columns)
    : FOwnedColumns(std::move(columns)), FColumns(FOwnedColumns.get()), FRowsetClass(SchemaRowsetClass()) {
  if (!FColumns) OleDbError(E_FAIL, OleDbMessage(omColumnsUndefined));
}

void TOleDbColumnStorage::SetColumns(TOleDbColumns* columns) {
  if (!columns) OleDbError(E_FAIL, OleDbMessage(omColumnsUndefined));
  // Passing the collection already in use returns here, before the reset below could free the very
  // collection FColumns points to.
  if (columns == FColumns) return;
  FColumns = columns;
  // Freed only now: the new columns may have been made from the old ones.
  FOwnedColumns.reset();
}

void TOleDbColumnStorage::GetColumnInfo(DBORDINAL* pcColumns, DBCOLUMNINFO** prgInfo,
                                        OLECHAR** ppStringsBuffer) const {
  // The outputs are cleared before the argument check, so the caller sees zero and null even when
  // E_INVALIDARG is raised.
  if (pcColumns) *pcColumns = 0;
  if (prgInfo) *prgInfo = nullptr;
  if (ppStringsBuffer) *ppStringsBuffer = nullptr;
  if (!pcColumns || !prgInfo || !ppStringsBuffer) OleDbError(E_INVALIDARG);
  const size_t count = FColumns->Count();
  // With no columns the call succeeds with a count of 0 and both pointers null, and nothing is
  // allocated.
  if (count == 0) return;
  DBCOLUMNINFO* info = nullptr;
  OLECHAR* strings = nullptr;
  try {
    info = OleDbTaskMemAllocArray<DBCOLUMNINFO>(count);
    std::vector<std::u16string> names(count);
    size_t units = 0;
    for (size_t i = 0; i < count; ++i) {
      const TOleDbColumn& column = *FColumns->Item(i);
      DBCOLUMNINFO& entry = info[i];
      entry.iOrdinal = column.Ordinal;
      entry.dwFlags = column.Flags;
      entry.ulColumnSize = column.ReportedSize();
      entry.wType = column.Type;
      entry.bPrecision = column.Precision;
      entry.bScale = column.Scale;
      column.DBID.GetDBID(entry.columnid);  // left all zero when the column has none
      names[i] = zib::Utf8ToUtf16(column.Name);
      // Each non-empty name takes its characters plus one terminating unit. For example, the names
      // "ID" and "Name" need 3 + 5 = 8 units. Empty names take no space.
      if (!names[i].empty()) units += names[i].size() + 1;
    }
    if (units > 0) {
      strings = OleDbTaskMemAllocArray<OLECHAR>(units);
      OLECHAR* next = strings;
      for (size_t i = 0; i < count; ++i) {
        if (names[i].empty()) continue;
        std::memcpy(next, names[i].data(), names[i].size() * sizeof(OLECHAR));
        info[i].pwszName = next;
        next += names[i].size() + 1;
      }
    }
  } catch (...) {
    // On failure the DBID memory of every entry, both buffers and the count are released or reset
    // before rethrowing. The caller's pointers stay null because they are only set after success.
    if (info)
      for (size_t i = 0; i < count; ++i) FreeDBIDMemory(info[i].columnid);
    CoTaskMemFree(info);
    CoTaskMemFree(strings);
    *pcColumns = 0;
    throw;
  }
  *pcColumns = count;
  *prgInfo = info;
  *ppStringsBuffer = strings;
}

// Each identifier is resolved through FindByDBID, and an unmatched one gets DB_INVALIDCOLUMN. The
// result is chosen from the number of failures against the total, for example 1 of 3.
HRESULT TOleDbColumnStorage::MapColumnIDs(DBORDINAL cColumnIDs, const DBID rgColumnIDs[],
                                          DBORDINAL rgColumns[]) const {
  // Both arrays are required even when cColumnIDs is 0.
  if (!rgColumns || !rgColumnIDs) OleDbError(E_INVALIDARG);
  DBORDINAL found = 0;
  for (DBORDINAL i = 0; i < cColumnIDs; ++i) {
    const TOleDbColumn* column = FColumns->FindByDBID(rgColumnIDs[i]);
    rgColumns[i] = column ? column->Ordinal : DB_INVALIDCOLUMN;
    if (column) ++found;
  }
  return zib::ErrorsOccurredResult(cColumnIDs - found, cColumnIDs);
}
