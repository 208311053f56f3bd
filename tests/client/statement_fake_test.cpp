// Statements over the fake client library: the replies and failures the real
// server cannot be made to produce.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "client_error_fixture.h"
#include "fake_client.h"
#include "IBDatabase.h"
#include "IBErrors.h"
#include "IBSQL.h"
#include "IBSQLTypes.h"
#include "IBTransaction.h"

namespace {

// Every allocation of this program is counted while counting is on.
std::atomic<bool> gCountAllocations{false};
// Incremented only while gCountAllocations is true; the allocation test zeroes it before switching
// counting on.
std::atomic<int> gAllocations{0};

}  // namespace

// Every form of new and delete is replaced, so that none is paired with
// another allocator's (a sanitizer's among them).
namespace {
// Counts one allocation when counting is on, then asks malloc for at least one byte, so a
// zero-size request still gets a real block rather than a null that the throwing new would turn
// into bad_alloc.
void* CountedAllocation(size_t Size) {
  if (gCountAllocations) ++gAllocations;
  return std::malloc(Size ? Size : 1);
}
}  // namespace

// The throwing form: a null from malloc becomes std::bad_alloc; the block goes back through free
// in the matching delete.
void* operator new(size_t Size) {
  if (void* p = CountedAllocation(Size)) return p;
  throw std::bad_alloc();
}
// Array new goes through scalar new, so it is counted once and fails the same way.
void* operator new[](size_t Size) { return operator new(Size); }
// The nothrow forms return null on failure instead of throwing.
void* operator new(size_t Size, const std::nothrow_t&) noexcept { return CountedAllocation(Size); }
void* operator new[](size_t Size, const std::nothrow_t&) noexcept { return CountedAllocation(Size); }
// Kept out of line, where the compiler cannot pair the free with a new.
__attribute__((noinline)) void operator delete(void* Block) noexcept { std::free(Block); }
// The size is ignored: every block came from malloc, so free is enough.
__attribute__((noinline)) void operator delete(void* Block, size_t) noexcept { std::free(Block); }
__attribute__((noinline)) void operator delete[](void* Block) noexcept { std::free(Block); }
__attribute__((noinline)) void operator delete[](void* Block, size_t) noexcept { std::free(Block); }
__attribute__((noinline)) void operator delete(void* Block, const std::nothrow_t&) noexcept { std::free(Block); }
__attribute__((noinline)) void operator delete[](void* Block, const std::nothrow_t&) noexcept { std::free(Block); }

namespace {

// Status codes handed to FailNext: the tests show Close passing over kBadStatementHandle and
// kCursorCloseError, Next ending the rows on kCursorError, a procedure not retrying kDeadlock, and
// kOtherError always reaching the caller unless a retry succeeds.
constexpr intptr_t kDeadlock = 335544336;
constexpr intptr_t kBadStatementHandle = 335544485;
constexpr intptr_t kCursorError = 335544572;
constexpr intptr_t kCursorCloseError = 335544577;
constexpr intptr_t kOtherError = 335544569;

// Each test gets a fake library in full mode, an open dialect-3 database with no login prompt, and
// a started transaction that is the database's default.
class StatementFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake is installed before the database exists, so every library call the database makes
    // reaches it.
    fake = FakeClient::Use(FAKE_CLIENT_FULL);
    db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName("fake.fdb");
    db->SetLoginPrompt(false);
    db->SetSQLDialect(3);
    db->Open();
    // Made the default transaction, so a statement that is only given its database runs in it.
    tr = new TIBTransaction(db.get());
    db->SetDefaultTransaction(tr);
    tr->StartTransaction();
  }

  // The statement type the library reports from now on.
  void ReportType(int Type) {
    // Info reply layout: the item, a two-byte little-endian length of 1, the one-byte type, then
    // the end marker; the fake hands these bytes back whenever the statement asks for its type.
    const char reply[] = {isc_info_sql_stmt_type, 1, 0, static_cast<char>(Type), isc_info_end};
    fake.fake_set_sql_info(isc_info_sql_stmt_type, reply, sizeof reply);
  }

  void ReportColumns(const std::vector<short>& Types, const std::vector<const char*>& Aliases,
                     const std::vector<const char*>& Relations) {
    // The three vectors are read by the same index; the size of Types is the column count, so the
    // other two must be at least as long.
    fake.fake_set_columns(static_cast<int>(Types.size()), Types.data(), Aliases.data(), Relations.data());
  }

  // No owner; the statement is bound to the fixture's database and so to its default transaction,
  // and its SQL is a list of one line.
  std::unique_ptr<TIBSQL> Statement(const std::string& Text = "select a from t") {
    auto sql = std::make_unique<TIBSQL>(nullptr);
    sql->SetDatabase(db.get());
    sql->SetSQL({Text});
    return sql;
  }

  template <typename F>
  std::string ServerMessageOf(F&& Action) {
    // Returns the what() of an EIBInterBaseError, which is the message given to FailNext, or "no
    // error" when the action returns; any other exception propagates.
    try {
      Action();
    } catch (const EIBInterBaseError& e) {
      return e.what();
    }
    return "no error";
  }

  FakeClient fake;
  std::unique_ptr<TIBDatabase> db;
  TIBTransaction* tr = nullptr;  // owned by the database
};

TEST_F(StatementFakeTest, StatementTypeDecidesWhatIsDescribed) {
  // A ClientError of -1 means the prepare succeeds; Describes is how many isc_dsql_describe calls
  // that one prepare makes.
  struct Case {
    const char* Name;
    int Type;  // -1: a reply without the type item
    int ClientError;
    int Describes;
  } cases[] = {
      {"no type item", -1, ceUnknownError, 0},
      {"get segment", SQLGetSegment, ceNotPermitted, 0},
      {"put segment", SQLPutSegment, ceNotPermitted, 0},
      {"start transaction", SQLStartTransaction, ceNotPermitted, 0},
      {"unknown", SQLUnknown, -1, 0},
      {"beyond the table", 14, -1, 0},
      {"select", SQLSelect, -1, 1},
      {"insert", SQLInsert, -1, 0},
      {"procedure", SQLExecProcedure, -1, 1},
      {"select for update", SQLSelectForUpdate, -1, 1},
  };
  // One column for every case, so a statement that is described needs a single describe.
  ReportColumns({SQL_LONG}, {"A"}, {"T"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The type reply is cleared first, so a case without the type item does not inherit the
    // previous case's type.
    fake.fake_set_sql_info(isc_info_sql_stmt_type, "", 0);
    if (c.Type >= 0) ReportType(c.Type);
    // Counts are taken relative to the start of the case, because the fake's counters keep growing
    // across cases.
    int describesBefore = fake.fake_call_count("isc_dsql_describe");
    auto sql = Statement();
    EXPECT_EQ(ClientErrorOf([&] { sql->Prepare(); }), c.ClientError);
    // A statement counts as prepared exactly when no client error was raised.
    EXPECT_EQ(sql->Prepared(), c.ClientError < 0);
    EXPECT_EQ(fake.fake_open_statements(), c.ClientError < 0 ? 1 : 0);  // a failed prepare frees its handle
    EXPECT_EQ(fake.fake_call_count("isc_dsql_describe") - describesBefore, c.Describes);
  }
  // Each statement is destroyed at the end of its iteration, and none leaves an open handle
  // behind.
  EXPECT_EQ(fake.fake_open_statements(), 0);
}

TEST_F(StatementFakeTest, OutputColumnsAreNamedAndDescribedAgainWhenMoreThanOne) {
  ReportType(SQLSelect);
  const char* longAlias = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";  // 31 characters
  // SQL_LONG | 1 sets the nullable bit, so only column 0 gets an indicator; empty aliases take F_
  // plus their position, "x" is upper-cased, and a repeated name gets a digit suffix, the
  // 31-character one by replacing its last character.
  ReportColumns({SQL_LONG | 1, SQL_LONG, SQL_LONG, SQL_LONG, SQL_VARYING, SQL_LONG},
                {"", "", longAlias, longAlias, "x", "X"}, {"T", "", "T", "T", "T", "U"});
  auto sql = Statement();
  sql->Prepare();
  // Six columns take two describes; the single-column statements of the first test took one.
  EXPECT_EQ(fake.fake_call_count("isc_dsql_describe"), 2);
  EXPECT_EQ(sql->Fields().Names(),
            (std::vector<std::string>{"F_1", "F_2", longAlias, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01231", "X", "X1"}));
  // The renamed alias stays at 31 characters: the first 30 characters of the alias plus "1".
  EXPECT_EQ(sql->Fields().Vars(3).Entry()->aliasname_length, 31);
  // Relations T, "", T, T, T, U: once two differ there is no unique relation.
  EXPECT_EQ(sql->Fields().UniqueRelationName(), "");  // U follows T
  EXPECT_NE(sql->Fields().Vars(0).Entry()->sqlind, nullptr);
  EXPECT_EQ(sql->Fields().Vars(1).Entry()->sqlind, nullptr);

  ReportColumns({SQL_LONG, SQL_LONG}, {"A", "B"}, {"", "T"});
  sql->SetSQL({"select a, b from t"});
  sql->Prepare();
  // The empty relation of column A is passed over, leaving T as the only one.
  EXPECT_EQ(sql->Fields().UniqueRelationName(), "T");

  // Type 600 is none the statement knows; the prepare raises a client error carrying the number
  // and frees the statement handle.
  ReportColumns({600}, {"A"}, {"T"});
  sql->SetSQL({"select c from t"});
  try {
    sql->Prepare();
    ADD_FAILURE() << "prepared";
  } catch (const EIBClientError& e) {
    EXPECT_EQ(e.Message, "Unknown SQL Data type (600)");
  }
  EXPECT_EQ(fake.fake_open_statements(), 0);
}

TEST_F(StatementFakeTest, FetchFailureClosesTheCursorAndReportsTheFetch) {
  ReportType(SQLSelect);
  ReportColumns({SQL_LONG}, {"A"}, {"T"});
  // Three rows; the first row's value is 1.
  fake.fake_set_rows(3);
  auto sql = Statement();
  sql->ExecQuery();
  EXPECT_EQ(sql->Fields().Vars(0).AsInt32(), 1);
  // FailNext makes only the next call to that entry fail, with the given code and message.
  fake.FailNext("isc_dsql_fetch", kOtherError, "fetch broke");
  int frees = fake.fake_call_count("isc_dsql_free_statement");
  EXPECT_EQ(ServerMessageOf([&] { sql->Next(); }), "fetch broke");
  // The failed fetch is followed by exactly one free-statement call, which closes the cursor; the
  // statement stays prepared but is no longer open.
  EXPECT_EQ(fake.fake_call_count("isc_dsql_free_statement"), frees + 1);
  EXPECT_FALSE(sql->Open());
  EXPECT_TRUE(sql->Prepared());

  // A cursor the server lost ends the rows without an error.
  sql->ExecQuery();
  // With kCursorError, Next returns null and sets Eof instead of throwing; RecordCount stays 1
  // because only the first row, fetched by ExecQuery, was read.
  fake.FailNext("isc_dsql_fetch", kCursorError);
  EXPECT_EQ(sql->Next(), nullptr);
  EXPECT_TRUE(sql->Eof());
  EXPECT_EQ(sql->RecordCount(), 1);
}

TEST_F(StatementFakeTest, CloseAndFreeReportOnlyRealFailures) {
  ReportType(SQLSelect);
  ReportColumns({SQL_LONG}, {"A"}, {"T"});
  auto sql = Statement();
  struct Case {
    intptr_t Code;
    bool Reported;
  } closes[] = {{kBadStatementHandle, false}, {kCursorCloseError, false}, {kOtherError, true}};
  for (const auto& c : closes) {
    SCOPED_TRACE(c.Code);
    // The cursor is reopened for each case, since the previous Close ended it.
    sql->ExecQuery();
    fake.FailNext("isc_dsql_free_statement", c.Code, "close broke");
    EXPECT_EQ(ServerMessageOf([&] { sql->Close(); }), c.Reported ? "close broke" : "no error");
    EXPECT_FALSE(sql->Open());
  }

  // FreeStatement reports kCursorCloseError even though Close passes it over.
  fake.FailNext("isc_dsql_free_statement", kCursorCloseError, "free broke");
  EXPECT_EQ(ServerMessageOf([&] { sql->FreeStatement(); }), "free broke");
  // kBadStatementHandle is passed over by FreeStatement, and the handle is still cleared.
  fake.FailNext("isc_dsql_free_statement", kBadStatementHandle);
  sql->FreeStatement();
  EXPECT_FALSE(sql->Prepared());
  EXPECT_EQ(sql->Handle(), 0u);

  // Freed with its cursor open, it stays open until closed.
  sql->ExecQuery();
  sql->FreeStatement();
  EXPECT_TRUE(sql->Open());
  // While the cursor is still open, ExecQuery refuses with ceSQLOpen.
  EXPECT_EQ(ClientErrorOf([&] { sql->ExecQuery(); }), ceSQLOpen);
  sql->Close();
  // After Close, ExecQuery works again even though the statement had been freed.
  sql->ExecQuery();
  EXPECT_TRUE(sql->Open());
}

TEST_F(StatementFakeTest, ProcedureFailureIsTriedOnceMoreButNotADeadlock) {
  ReportType(SQLExecProcedure);
  ReportColumns({SQL_LONG}, {"B"}, {""});
  auto sql = Statement("execute procedure p");
  sql->Prepare();
  // Baseline taken after the explicit Prepare, so only re-prepares made by ExecQuery are counted.
  int prepares = fake.fake_call_count("isc_dsql_prepare");

  fake.FailNext("isc_dsql_execute2", kDeadlock, "deadlock");
  // A deadlock is reported after one execute, with no second prepare.
  EXPECT_EQ(ServerMessageOf([&] { sql->ExecQuery(); }), "deadlock");
  EXPECT_EQ(fake.fake_call_count("isc_dsql_prepare"), prepares);
  EXPECT_EQ(fake.fake_call_count("isc_dsql_execute2"), 1);

  fake.FailNext("isc_dsql_execute2", kOtherError, "first try");
  // Any other failure prepares the statement once more and executes again: two more execute calls,
  // three in all, and no error reaches the caller.
  sql->ExecQuery();
  EXPECT_EQ(fake.fake_call_count("isc_dsql_prepare"), prepares + 1);
  EXPECT_EQ(fake.fake_call_count("isc_dsql_execute2"), 3);

  fake.FailNext("isc_dsql_execute2", kOtherError, "first try");
  fake.FailNext("isc_dsql_execute2", kOtherError, "second try");
  // When the retry also fails, its message is the one reported, not the first one, and no cursor
  // is left open.
  EXPECT_EQ(ServerMessageOf([&] { sql->ExecQuery(); }), "second try");
  EXPECT_FALSE(sql->Open());
}

TEST_F(StatementFakeTest, ArrayAndBlobColumnsReadAsTheirNames) {
  ReportType(SQLSelect);
  ReportColumns({SQL_ARRAY, SQL_BLOB}, {"A", "B"}, {"T", "T"});
  fake.fake_set_rows(1);
  auto sql = Statement("select a, b from t");
  sql->ExecQuery();
  // The array column's text is the literal placeholder; the variants of both columns are BSTR
  // placeholders as well, and no BLOB is ever opened.
  EXPECT_EQ(sql->FieldByIndex(0).AsText(), "(Array)");
  for (int i = 0; i < 2; ++i) {
    VARIANT v = sql->FieldByIndex(i).AsVariant();
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(v.bstrVal), i == 0 ? u"(Array)" : u"(Blob)");
    // Releases the BSTR that AsVariant allocated.
    VariantClear(&v);
  }
  EXPECT_EQ(fake.fake_open_blobs(), 0);
}

TEST_F(StatementFakeTest, FetchingAndReadingFixedSizeValuesDoesNotAllocate) {
  ReportType(SQLSelect);
  // The nullable SMALLINT and TIMESTAMP columns put indicator handling on the measured path.
  ReportColumns({SQL_LONG, SQL_SHORT | 1, SQL_INT64, SQL_DOUBLE, SQL_FLOAT, SQL_TIMESTAMP | 1},
                {"A", "B", "C", "D", "E", "F"}, {"T", "T", "T", "T", "T", "T"});
  fake.fake_set_rows(100);
  auto sql = Statement("select a, b, c, d, e, f from t");
  sql->ExecQuery();
  TIBXSQLDA& fields = sql->Fields();
  int64_t sum = 0;
  double dates = 0;
  // Counting covers only the fetch-and-read loop, so the allocations of ExecQuery and setup are
  // not counted; it is switched off before the EXPECTs, which may allocate.
  gAllocations = 0;
  gCountAllocations = true;
  while (!sql->Eof()) {
    sum += fields.Vars(0).AsInt32() + fields.Vars(1).AsInt32() + fields.Vars(2).AsInt64();
    sum += fields.Vars(2).AsCurrency() + static_cast<int64_t>(fields.Vars(3).AsDouble() + fields.Vars(4).AsDouble());
    dates += fields.Vars(5).AsDateTime();
    sql->Next();
  }
  gCountAllocations = false;
  EXPECT_EQ(gAllocations, 0);
  EXPECT_EQ(sum, 5050);
  // Every row fetched by ExecQuery and Next is counted, 100 in all.
  EXPECT_EQ(sql->RecordCount(), 100);
}

TEST_F(StatementFakeTest, LibraryFailuresWhilePreparingLeaveNoHandle) {
  ReportType(SQLSelect);
  ReportColumns({SQL_LONG}, {"A"}, {"T"});
  // Each of the three entries fails in turn during Prepare; the fake's message reaches the caller
  // and no statement handle is left open.
  for (const char* entry : {"isc_dsql_prepare", "isc_dsql_sql_info", "isc_dsql_describe"}) {
    SCOPED_TRACE(entry);
    auto sql = Statement();
    fake.FailNext(entry, kOtherError, "refused");
    EXPECT_EQ(ServerMessageOf([&] { sql->Prepare(); }), "refused");
    EXPECT_FALSE(sql->Prepared());
    EXPECT_EQ(sql->Handle(), 0u);
    EXPECT_EQ(fake.fake_open_statements(), 0);
  }
}

}  // namespace
