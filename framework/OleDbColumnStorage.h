// What a rowset or command object holds to answer IColumnsInfo and
// IColumnsRowset: its columns and the way its column-metadata rowset is made.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "OleDbColumns.h"
#include "comobj.h"

struct IOleDbRowsetData;
class TOleDbBase;

// The optional metadata columns a consumer asks for, as its DBID records.
using TOleDbOptionalColumns = std::vector<DBID>;

// Builds the column-metadata rowset data itself (handing over one reference);
// none: the default builder.
using TColumnsRowsetHandler = std::function<IOleDbRowsetData*(const TOleDbOptionalColumns& optionalColumns)>;

class TOleDbColumnStorage {
 public:
  // E_FAIL "Columns must be defined" without columns; the storage owns them.
  explicit TOleDbColumnStorage(std::unique_ptr<TOleDbColumns> columns);
  // Takes columns another object owns (the rowset data's); the same check.
  void SetColumns(TOleDbColumns* columns);

  TOleDbColumns& Columns() const { return *FColumns; }
  bool IsExternal() const { return !FOwnedColumns; }
  TComClass RowsetClass() const { return FRowsetClass; }
  void SetRowsetClass(TComClass rowsetClass) { FRowsetClass = rowsetClass; }
  const TColumnsRowsetHandler& Handler() const { return FHandler; }
  void SetHandler(TColumnsRowsetHandler handler) { FHandler = std::move(handler); }

  // IColumnsInfo::GetColumnInfo: the array and the names' buffer in task
  // memory; nothing is left allocated when it raises.
  void GetColumnInfo(DBORDINAL* pcColumns, DBCOLUMNINFO** prgInfo, OLECHAR** ppStringsBuffer) const;
  // IColumnsInfo::MapColumnIDs: an ordinal or DB_INVALIDCOLUMN per identifier;
  // returns S_OK, DB_S_ERRORSOCCURRED or DB_E_ERRORSOCCURRED for the caller to
  // pass on.
  HRESULT MapColumnIDs(DBORDINAL cColumnIDs, const DBID rgColumnIDs[], DBORDINAL rgColumns[]) const;
  // IColumnsRowset::GetColumnsRowset: the handler's rowset data, else the
  // default builder's, in a new rowset of the storage's class made by owner.
  void GetColumnsRowset(TOleDbBase* owner, IUnknown* pUnkOuter, DBORDINAL cOptColumns, const DBID rgOptColumns[],
                        REFIID riid, ULONG cPropertySets, DBPROPSET rgPropertySets[], IUnknown** ppColRowset);

 private:
  std::unique_ptr<TOleDbColumns> FOwnedColumns;
  TOleDbColumns* FColumns = nullptr;
  TComClass FRowsetClass = nullptr;
  TColumnsRowsetHandler FHandler;
};
