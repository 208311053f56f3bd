// The rowset data of the InterBase back end: in-memory rows filled from one
// statement, a command's or the whole of a table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "OleDbRowsetData.h"
#include "ZIBFieldCopy.h"

class TIBDatabase;
class TIBSQL;

class TZIBData : public TSimpleRowsetData {
 public:
  // Statements run on database and its default transaction.
  explicit TZIBData(TIBDatabase* database);
  ~TZIBData() override;

  // The statement of a table open: a plain name upper-cased, any other name
  // as a delimited identifier, so that no name changes the statement.
  static std::string TableSelect(const std::string& tableName);

  // Runs the statement, describes its columns and reads its rows (all of
  // them, or the first DBPROP_MAXROWS); a transaction it started is
  // committed at its end, also when it fails.
  void Open(TOleDbExecParams& execParams) override;
  // DBCOLUMN_BASECOLUMNNAME, DBCOLUMN_BASETABLENAME, DBCOLUMN_KEYCOLUMN.
  void GetAvailableColumns(TOleDbOptionalColumns& columns) override;
  void GetColumnsRowsetData(const TOleDbOptionalColumns& requested, IOleDbRowsetData*& data) override;
  // Binary BLOB contents, read at Open.
  std::unique_ptr<TOleDbStream> GetLongDataStream(const TOleDbColumn& column, uint32_t rowData, DWORD mode) override;
  // Text BLOB values are BSTRs the rows own; long columns are read-only.
  void FinalizeRow(uint32_t buffer) override;
  bool SetColumnFromBinding(uint32_t rowData, void* buffer, const DBBINDING& binding,
                            const TOleDbColumn& column) override;

  TIBSQL* SQL() const { return FSQL.get(); }
  // The table each output column comes from, by output position.
  const std::vector<std::string>& RelationNames() const { return FRelationNames; }
  // Rows take the designed way, each value through its variant, instead of
  // the direct moves: the two give the same rows.
  bool CopyThroughVariants = false;

 private:
  void BuildColumns();
  void FetchRows(LONG limit);
  void AppendCurrentRecord();

  TIBDatabase* FDatabase;
  std::unique_ptr<TIBSQL> FSQL;
  std::vector<std::string> FRelationNames;
  std::vector<TZIBFieldCopy> FCopies;
  TZIBLongValues FLongValues;
};
