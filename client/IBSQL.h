// One SQL statement run through the library's dynamic SQL calls: named
// parameter markers, prepare and describe, execute, fetch row by row.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "IBBase.h"
#include "IBXSQLDA.h"
#include "zibcomponents.h"
#include "zibstringlist.h"

class TIBSQL : public TComponent {
 public:
  explicit TIBSQL(TComponent* AOwner = nullptr);
  ~TIBSQL() override;

  TIBDatabase* Database() const { return FBase.Database(); }
  void SetDatabase(TIBDatabase* Value) { FBase.SetDatabase(Value); }
  TIBTransaction* Transaction() const { return FBase.Transaction(); }
  void SetTransaction(TIBTransaction* Value) { FBase.SetTransaction(Value); }
  // The text's lines; every change frees the prepared statement.
  TStringList& SQL() { return FSQL; }
  void SetSQL(const std::vector<std::string>& Lines);
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value) { FParamCheck = Value; }
  bool GoToFirstRecordOnExecute() const { return FGoToFirstRecordOnExecute; }
  void SetGoToFirstRecordOnExecute(bool Value) { FGoToFirstRecordOnExecute = Value; }
  std::function<void()> OnSQLChanging;

  void Prepare();
  void ExecQuery();
  // The output row after a fetch; none at the end of the rows.
  TIBXSQLDA* Next();
  void Close();
  void FreeStatement();

  // Prepares first when not prepared.
  TIBXSQLDA& Params();
  TIBXSQLDA& Fields() { return FSQLRecord; }
  // Raises client error 46 outside 0 to Fields().Count() - 1.
  TIBXSQLVAR& FieldByIndex(int Index);
  int FieldIndex(const std::string& Name) const;

  isc_stmt_handle Handle() const { return FHandle; }
  bool Prepared() const { return FPrepared; }
  bool Open() const { return FOpen; }
  // Bof and Eof: EOF is a macro of the C library.
  bool Bof() const { return FBOF; }
  // True when the last fetch found no row or no cursor is open.
  bool Eof() const { return FEOF || !FOpen; }
  int RecordCount() const { return FRecordCount; }
  uint8_t StatementType() const { return FSQLType; }
  const std::string& CursorName() const { return FCursorName; }
  const std::string& ProcessedSQL() const { return FProcessedSQL; }
  // Rows changed by the last insert, update or delete; -1 for other
  // statements and when not prepared.
  int RowsAffected();
  std::string Plan();
  // The dialect of the database, or 1 without one.
  int SQLDialect() const;

  ISC_STATUS CheckStatus(ISC_STATUS Status, bool RaiseError) { return FBase.CheckStatus(Status, RaiseError); }

 private:
  void PrepareSteps();
  void ReadStatementType();
  void DescribeFields();
  // The request item Item answered in Reply; raising when the call fails.
  void StatementInfo(char Item, char* Reply, short ReplySize);

  TIBBase FBase;
  TStringList FSQL;
  bool FParamCheck = true;
  bool FGoToFirstRecordOnExecute = true;
  isc_stmt_handle FHandle = 0;
  bool FPrepared = false;
  bool FOpen = false;
  bool FBOF = false;
  bool FEOF = false;
  int FRecordCount = 0;
  uint8_t FSQLType = 0;
  std::string FCursorName;
  std::string FProcessedSQL;
  TIBXSQLDA FSQLParams;
  TIBXSQLDA FSQLRecord;
};
