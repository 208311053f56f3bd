#include "IBSQL.h"

#include <cstring>
#include <random>

#include "IBBuffers.h"
#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBErrors.h"
#include "IBParamScanner.h"
#include "IBSQLTypes.h"
#include "IBStatus.h"
#include "IBTraceHook.h"
#include "IBTransaction.h"

namespace {

constexpr short StatementTypeReplySize = 8;
constexpr short RecordsReplySize = 1049;
constexpr short PlanReplySize = 16384;
constexpr size_t CursorNameDigits = 8;

// Decimal forms of random integers in [0, 2^31 - 1), joined until there are
// enough digits.
std::string RandomDigits() {
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int32_t> draw(0, 2147483646);
  std::string digits;
  while (digits.size() < CursorNameDigits) digits += std::to_string(draw(generator));
  return digits.substr(0, CursorNameDigits);
}

bool IsBlankText(const std::string& Text) {
  for (char c : Text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

// The count of one item of a records reply: item code, 2-byte length, value.
int RecordCountOf(const char* Reply, short ReplySize, char Item) {
  int end = 3 + DecodeLittleEndian(Reply + 1, 2);
  if (end > ReplySize) end = ReplySize;
  for (int at = 3; at + 3 <= end && Reply[at] != isc_info_end;) {
    int length = DecodeLittleEndian(Reply + at + 1, 2);
    if (length < 0 || at + 3 + length > end) break;
    if (Reply[at] == Item && length >= 1 && length <= 4) return DecodeLittleEndian(Reply + at + 3, length);
    at += 3 + length;
  }
  return -1;
}

}  // namespace

TIBSQL::TIBSQL(TComponent* AOwner) : TComponent(AOwner), FBase(this), FSQLParams(this), FSQLRecord(this) {
  EnsureClientLibrary();
  FCursorName = Name() + RandomDigits();
  FSQL.OnChanging = [this] {
    if (OnSQLChanging) OnSQLChanging();
    if (FHandle) FreeStatement();
  };
  FBase.OnTransactionEnding = [this] {
    if (FOpen) Close();
  };
  FBase.OnDatabaseClosing = [this] {
    if (FOpen) Close();
    if (FHandle) FreeStatement();
  };
  if (auto* database = dynamic_cast<TIBDatabase*>(AOwner))
    SetDatabase(database);
  else if (auto* transaction = dynamic_cast<TIBTransaction*>(AOwner))
    SetTransaction(transaction);
}

// Nothing may escape a destructor: a failing close or free is dropped.
TIBSQL::~TIBSQL() {
  try {
    if (FOpen) Close();
  } catch (...) {
  }
  try {
    if (FHandle) FreeStatement();
  } catch (...) {
  }
  FSQL.OnChanging = nullptr;
  FBase.OnTransactionEnding = nullptr;
  FBase.OnDatabaseClosing = nullptr;
}

void TIBSQL::SetSQL(const std::vector<std::string>& Lines) {
  if (Lines != FSQL.Lines()) FSQL.Assign(Lines);
}

int TIBSQL::SQLDialect() const {
  TIBDatabase* database = Database();
  return database ? database->SQLDialect() : 1;
}

TIBXSQLDA& TIBSQL::Params() {
  if (!FPrepared) Prepare();
  return FSQLParams;
}

TIBXSQLVAR& TIBSQL::FieldByIndex(int Index) {
  if (Index < 0 || Index >= FSQLRecord.Count()) RaiseClientError(ceFieldNotFound, {std::to_string(Index)});
  return FSQLRecord.Vars(Index);
}

int TIBSQL::FieldIndex(const std::string& Name) const {
  TIBXSQLVAR* entry = FSQLRecord.FindByName(Name);
  return entry ? entry->Index() : -1;
}

void TIBSQL::Prepare() {
  if (FOpen) RaiseClientError(ceSQLOpen);
  FBase.RequireDatabase();
  FBase.RequireTransaction();
  if (FPrepared) return;
  std::string text = FSQL.Text();
  if (IsBlankText(text)) RaiseClientError(ceEmptyQuery);
  if (FParamCheck) {
    TIBScannedSQL scanned = ScanParameters(text);
    FSQLParams.SetCount(static_cast<int>(scanned.Names.size()));
    for (size_t i = 0; i < scanned.Names.size(); ++i) FSQLParams.AddName(scanned.Names[i], static_cast<int>(i));
    FProcessedSQL = std::move(scanned.ProcessedSQL);
  } else {
    FProcessedSQL = text;
  }
  if (FProcessedSQL.empty()) RaiseClientError(ceEmptyQuery);
  try {
    PrepareSteps();
  } catch (...) {
    // The statement's own failure is the one reported.
    if (FHandle) {
      ISC_STATUS_ARRAY saved;
      std::memcpy(saved, StatusVector(), sizeof saved);
      try {
        FreeStatement();
      } catch (...) {
      }
      std::memcpy(StatusVector(), saved, sizeof saved);
      FHandle = 0;
    }
    throw;
  }
}

void TIBSQL::PrepareSteps() {
  const TIBEntryPoints& lib = ClientLibrary();
  const auto dialect = static_cast<unsigned short>(SQLDialect());
  CheckStatus(lib.isc_dsql_alloc_statement2(StatusVector(), FBase.DatabaseHandleAddress(), &FHandle), true);
  CheckStatus(lib.isc_dsql_prepare(StatusVector(), FBase.TransactionHandleAddress(), &FHandle, 0, FProcessedSQL.c_str(),
                                   dialect, nullptr),
              true);
  ReadStatementType();
  switch (FSQLType) {
    case SQLGetSegment:
    case SQLPutSegment:
    case SQLStartTransaction:
      FreeStatement();
      RaiseClientError(ceNotPermitted);
    case SQLSelect:
    case SQLInsert:
    case SQLUpdate:
    case SQLDelete:
    case SQLDDL:
    case SQLExecProcedure:
    case SQLCommit:
    case SQLRollback:
    case SQLSelectForUpdate:
    case SQLSetGenerator:
      if (XSQLDA* params = FSQLParams.AsXSQLDA()) {
        if (CheckStatus(lib.isc_dsql_describe_bind(StatusVector(), &FHandle, dialect, params), false) > 0)
          RaiseServerError();
        FSQLParams.PrepareBuffers();
      }
      if (FSQLType == SQLSelect || FSQLType == SQLExecProcedure || FSQLType == SQLSelectForUpdate) DescribeFields();
      break;
    default:
      break;  // prepared without descriptions
  }
  FPrepared = true;
  TraceHook().Notify(TTraceEvent::Prepare, *this);
}

void TIBSQL::ReadStatementType() {
  char reply[StatementTypeReplySize] = {};
  StatementInfo(isc_info_sql_stmt_type, reply, sizeof reply);
  if (reply[0] != isc_info_sql_stmt_type) RaiseClientError(ceUnknownError);
  int length = DecodeLittleEndian(reply + 1, 2);
  if (length < 1 || length > 4 || 3 + length > StatementTypeReplySize) RaiseClientError(ceUnknownError);
  FSQLType = static_cast<uint8_t>(DecodeLittleEndian(reply + 3, length));
}

void TIBSQL::DescribeFields() {
  const TIBEntryPoints& lib = ClientLibrary();
  const auto dialect = static_cast<unsigned short>(SQLDialect());
  FSQLRecord.SetCount(1);
  CheckStatus(lib.isc_dsql_describe(StatusVector(), &FHandle, dialect, FSQLRecord.AsXSQLDA()), true);
  XSQLDA* area = FSQLRecord.AsXSQLDA();
  if (area->sqld > area->sqln) {
    FSQLRecord.SetCount(area->sqld);
    CheckStatus(lib.isc_dsql_describe(StatusVector(), &FHandle, dialect, FSQLRecord.AsXSQLDA()), true);
  } else if (area->sqld == 0) {
    FSQLRecord.SetCount(0);
  }
  FSQLRecord.PrepareBuffers();
}

void TIBSQL::StatementInfo(char Item, char* Reply, short ReplySize) {
  CheckStatus(ClientLibrary().isc_dsql_sql_info(StatusVector(), &FHandle, 1, &Item, ReplySize, Reply), true);
}

void TIBSQL::ExecQuery() {
  if (FOpen) RaiseClientError(ceSQLOpen);
  if (!FPrepared) Prepare();
  FBase.RequireTransaction();
  if (!FHandle) RaiseClientError(ceInvalidStatementHandle);
  const TIBEntryPoints& lib = ClientLibrary();
  const auto dialect = static_cast<unsigned short>(SQLDialect());
  XSQLDA* params = FSQLParams.AsXSQLDA();
  switch (FSQLType) {
    case SQLSelect:
      CheckStatus(
          lib.isc_dsql_execute2(StatusVector(), FBase.TransactionHandleAddress(), &FHandle, dialect, params, nullptr),
          true);
      CheckStatus(lib.isc_dsql_set_cursor_name(StatusVector(), &FHandle, FCursorName.c_str(), 0), true);
      FOpen = true;
      FBOF = true;
      FEOF = false;
      FRecordCount = 0;
      if (FGoToFirstRecordOnExecute) Next();
      break;
    case SQLExecProcedure: {
      ISC_STATUS status = CheckStatus(lib.isc_dsql_execute2(StatusVector(), FBase.TransactionHandleAddress(), &FHandle,
                                                            dialect, params, FSQLRecord.AsXSQLDA()),
                                      false);
      // A deadlock is reported as it is. Any other failure gets one more try
      // on a statement prepared again, in the same dialect.
      if (status == isc_deadlock) RaiseServerError();
      if (status != 0) {
        ISC_STATUS_ARRAY ignored = {};
        lib.isc_dsql_prepare(ignored, FBase.TransactionHandleAddress(), &FHandle, 0, FProcessedSQL.c_str(), dialect,
                             nullptr);
        CheckStatus(lib.isc_dsql_execute2(StatusVector(), FBase.TransactionHandleAddress(), &FHandle, dialect, params,
                                          FSQLRecord.AsXSQLDA()),
                    true);
      }
      break;
    }
    default:
      CheckStatus(lib.isc_dsql_execute(StatusVector(), FBase.TransactionHandleAddress(), &FHandle, dialect, params),
                  true);
      break;
  }
  TraceHook().Notify(TTraceEvent::Execute, *this);
}

TIBXSQLDA* TIBSQL::Next() {
  if (FEOF) return nullptr;
  if (!FOpen) RaiseClientError(ceSQLClosed);
  ISC_STATUS status =
      CheckStatus(ClientLibrary().isc_dsql_fetch(StatusVector(), &FHandle, static_cast<unsigned short>(SQLDialect()),
                                                 FSQLRecord.AsXSQLDA()),
                  false);
  TIBXSQLDA* result = nullptr;
  if (status == 100 || StatusHasCode({isc_dsql_cursor_err})) {
    FEOF = true;
  } else if (status > 0) {
    // Closing talks to the library too: the fetch's failure is the one
    // reported.
    ISC_STATUS_ARRAY saved;
    std::memcpy(saved, StatusVector(), sizeof saved);
    try {
      Close();
    } catch (...) {
    }
    std::memcpy(StatusVector(), saved, sizeof saved);
    RaiseServerError();
  } else {
    ++FRecordCount;
    FBOF = false;
    result = &FSQLRecord;
  }
  TraceHook().Notify(TTraceEvent::Fetch, *this);
  return result;
}

void TIBSQL::Close() {
  bool failed = false;
  if (FHandle && FSQLType == SQLSelect && FOpen) {
    ISC_STATUS status =
        CheckStatus(ClientLibrary().isc_dsql_free_statement(StatusVector(), &FHandle, DSQL_close), false);
    failed = StatusVector()[0] == 1 && status >= 1 && !StatusHasCode({isc_bad_stmt_handle, isc_dsql_cursor_close_err});
  }
  FEOF = false;
  FBOF = false;
  FOpen = false;
  FRecordCount = 0;
  if (failed) RaiseServerError();
}

void TIBSQL::FreeStatement() {
  FSQLRecord.SetCount(0);
  FSQLParams.SetCount(0);
  if (FHandle) {
    ISC_STATUS status =
        CheckStatus(ClientLibrary().isc_dsql_free_statement(StatusVector(), &FHandle, DSQL_drop), false);
    if (StatusVector()[0] == 1 && status >= 1 && !StatusHasCode({isc_bad_stmt_handle})) RaiseServerError();
  }
  FPrepared = false;
  FHandle = 0;
}

int TIBSQL::RowsAffected() {
  if (!FPrepared) return -1;
  // Other statements change no rows: the server is not asked.
  if (FSQLType != SQLInsert && FSQLType != SQLUpdate && FSQLType != SQLDelete) return -1;
  char reply[RecordsReplySize] = {};
  StatementInfo(isc_info_sql_records, reply, RecordsReplySize);
  if (reply[0] != isc_info_sql_records) return -1;
  switch (FSQLType) {
    case SQLInsert:
      return RecordCountOf(reply, RecordsReplySize, isc_info_req_insert_count);
    case SQLUpdate:
      return RecordCountOf(reply, RecordsReplySize, isc_info_req_update_count);
    case SQLDelete:
      return RecordCountOf(reply, RecordsReplySize, isc_info_req_delete_count);
    default:
      return -1;
  }
}

std::string TIBSQL::Plan() {
  if (!FPrepared ||
      (FSQLType != SQLSelect && FSQLType != SQLUpdate && FSQLType != SQLDelete && FSQLType != SQLSelectForUpdate))
    return std::string();
  std::string reply(PlanReplySize, '\0');
  StatementInfo(isc_info_sql_get_plan, reply.data(), PlanReplySize);
  if (reply[0] != isc_info_sql_get_plan) RaiseClientError(ceUnknownError);
  int length = DecodeLittleEndian(reply.data() + 1, 2);
  if (length < 0 || length > PlanReplySize - 3) length = PlanReplySize - 3;
  std::string plan = reply.substr(3, static_cast<size_t>(length));
  size_t first = 0, last = plan.size();
  while (first < last && static_cast<unsigned char>(plan[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(plan[last - 1]) <= ' ') --last;
  return plan.substr(first, last - first);
}
