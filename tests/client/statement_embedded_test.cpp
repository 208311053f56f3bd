// Statements against the real client library and the embedded engine:
// prepare, execute, fetch, parameters by name, rows affected, and the
// server's errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBErrors.h"
#include "IBSQL.h"
#include "IBSQLTypes.h"
#include "IBTransaction.h"
#include "TestDatabase.h"

namespace {

using zib::test::TestDatabase;

// Three rows in t, the third with a null name, and an empty table u; the counts and texts the
// tests expect rest on these rows, and twice returns its argument doubled.
constexpr const char* Schema = R"(
create table t (id integer not null primary key, name varchar(20), code char(5));
create table u (id integer, note varchar(10));
insert into t values (1, 'one', 'ab');
insert into t values (2, 'two', 'cd');
insert into t values (3, null, 'ef');
set term ^ ;
create procedure twice (a integer) returns (b integer) as begin b = a * 2; end ^
set term ; ^
)";

class StatementEmbeddedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetClientLibraryPath(""); }

  void SetUp() override {
    // Each test gets a new embedded database built from Schema, so changes made by one test never
    // reach the next.
    file = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded(Schema));
    db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName(file->ConnectionString());
    db->SetLoginPrompt(false);
    db->SetSQLDialect(3);
    db->SetParams({"user_name=SYSDBA"});
    db->Open();
    tr = new TIBTransaction(db.get());
    db->SetDefaultTransaction(tr);
    tr->StartTransaction();
  }

  // The statement is bound to the fixture's database and transaction but not prepared; SetSQL
  // takes the text as a list of lines.
  std::unique_ptr<TIBSQL> Statement(const std::string& Text) {
    auto sql = std::make_unique<TIBSQL>();
    sql->SetDatabase(db.get());
    sql->SetTransaction(tr);
    sql->SetSQL({Text});
    return sql;
  }

  // The rows of a select as "id:name" texts.
  std::vector<std::string> Rows(TIBSQL& Sql) {
    std::vector<std::string> rows;
    for (Sql.ExecQuery(); !Sql.Eof(); Sql.Next())
      rows.push_back(Sql.Fields().Vars(0).AsText() + ":" + Sql.Fields().Vars(1).AsText());
    Sql.Close();
    return rows;
  }

  std::unique_ptr<TestDatabase> file;
  // Members are destroyed in reverse order, so db is closed before file goes away.
  std::unique_ptr<TIBDatabase> db;
  TIBTransaction* tr = nullptr;  // owned by the database
};

template <typename F>
void ExpectClientError(F&& Action, int Code, const std::string& Message = {}) {
  try {
    Action();
    ADD_FAILURE() << "no error, expected client error " << Code;
  } catch (const EIBClientError& e) {
    EXPECT_EQ(e.SQLCode, Code) << e.what();
    if (!Message.empty()) {
      EXPECT_EQ(e.Message, Message);
    }
  }
}

TEST_F(StatementEmbeddedTest, SelectFetchesEveryRow) {
  auto sql = Statement("select id, name, code from t order by id");
  sql->Prepare();
  EXPECT_EQ(sql->StatementType(), SQLSelect);
  ASSERT_EQ(sql->Fields().Count(), 3);
  EXPECT_EQ(sql->Fields().Names(), (std::vector<std::string>{"ID", "NAME", "CODE"}));
  EXPECT_EQ(sql->Fields().UniqueRelationName(), "T");
  EXPECT_FALSE(sql->Fields().Vars(0).IsNullable());
  EXPECT_TRUE(sql->Fields().Vars(1).IsNullable());
  // rfind with start 0 only matches at position 0, so this checks that the plan begins with "PLAN
  // (T " with no leading blanks.
  EXPECT_EQ(sql->Plan().rfind("PLAN (T ", 0), 0u) << sql->Plan();     // trimmed
  EXPECT_EQ(Statement("insert into u values (1, 'x')")->Plan(), "");  // not prepared

  sql->ExecQuery();
  EXPECT_TRUE(sql->Open());
  EXPECT_FALSE(sql->Eof());
  EXPECT_FALSE(sql->Bof());
  // RecordCount counts rows fetched so far: ExecQuery has already fetched the first one, and after
  // the end is reached it is 3.
  EXPECT_EQ(sql->RecordCount(), 1);
  EXPECT_EQ(sql->Fields().ByName("id").AsInt32(), 1);
  EXPECT_EQ(sql->Fields().ByName("NAME").AsText(), "one");
  EXPECT_EQ(sql->Fields().ByName("code").AsText(), "ab");  // blanks of CHAR(5) removed
  EXPECT_EQ(sql->Next(), &sql->Fields());
  EXPECT_EQ(sql->FieldByIndex(0).AsInt64(), 2);
  EXPECT_EQ(sql->Next(), &sql->Fields());
  EXPECT_TRUE(sql->FieldByIndex(1).IsNull());
  EXPECT_EQ(sql->FieldByIndex(1).AsText(), "");
  EXPECT_EQ(sql->FieldByIndex(1).AsInt32(), 0);
  // A null field reads as empty text and zero and has no data address.
  EXPECT_EQ(sql->FieldByIndex(1).DataAddress(), nullptr);
  EXPECT_EQ(sql->Next(), nullptr);
  EXPECT_TRUE(sql->Eof());
  EXPECT_EQ(sql->RecordCount(), 3);
  EXPECT_EQ(sql->Next(), nullptr);  // stays at the end
  EXPECT_EQ(sql->RowsAffected(), -1);
  sql->Close();
  EXPECT_FALSE(sql->Open());
  EXPECT_TRUE(sql->Prepared());

  // Executed again without preparing; an empty result is at its end at once.
  sql->SetGoToFirstRecordOnExecute(false);
  // ExecQuery runs the prepared statement again; with GoToFirstRecordOnExecute off no row is
  // fetched, so Bof holds and the count is 0.
  sql->ExecQuery();
  EXPECT_TRUE(sql->Bof());
  EXPECT_EQ(sql->RecordCount(), 0);
  sql->Close();
  auto empty = Statement("select id from t where id < 0");
  // ExecQuery prepares an unprepared statement itself, and a select with no rows is at its end at
  // once even with the first fetch on.
  empty->ExecQuery();
  EXPECT_TRUE(empty->Eof());
  EXPECT_EQ(empty->RecordCount(), 0);
}

TEST_F(StatementEmbeddedTest, OutputColumnsGetUniqueNames) {
  // The server names both constants CONSTANT.
  auto sql = Statement("select 1, 2, t.id as x, u.id as x, t.name from t join u on u.id = t.id");
  sql->Prepare();
  // A repeated output name gets a number from 1 upward: CONSTANT, CONSTANT1; X, X1. FieldIndex
  // ignores case and gives -1 for a missing name, and the alias entry carries the new name too.
  EXPECT_EQ(sql->Fields().Names(), (std::vector<std::string>{"CONSTANT", "CONSTANT1", "X", "X1", "NAME"}));
  EXPECT_EQ(sql->FieldIndex("x1"), 3);
  EXPECT_EQ(sql->FieldIndex("nope"), -1);
  EXPECT_EQ(std::string(sql->Fields().Vars(3).Entry()->aliasname), "X1");
  EXPECT_EQ(sql->Fields().UniqueRelationName(), "");  // two tables
}

TEST_F(StatementEmbeddedTest, ParametersByName) {
  auto insert = Statement("insert into t (id, name, code) values (:id, :\"Name Text\", ?code)");
  // Reading Params prepares the statement, which is why it counts as prepared before any
  // ExecQuery.
  ASSERT_EQ(insert->Params().Count(), 3);
  EXPECT_TRUE(insert->Prepared());
  // Names are formatted as dialect-3 identifiers after the scanner drops the quotes, so "Name
  // Text" becomes NAME TEXT, and ByName matches without case.
  EXPECT_EQ(insert->Params().Names(), (std::vector<std::string>{"ID", "NAME TEXT", "CODE"}));
  EXPECT_EQ(insert->ProcessedSQL(), "insert into t (id, name, code) values (?, ?, ?)\r\n");
  EXPECT_EQ(insert->StatementType(), SQLInsert);
  struct Row {
    int32_t Id;
    const char* Name;  // nullptr: null
  } rows[] = {{10, "ten"}, {11, nullptr}};
  for (const auto& r : rows) {
    insert->Params().ByName("id").SetAsInt32(r.Id);
    if (r.Name)
      insert->Params().ByName("name text").SetAsText(r.Name);
    else
      insert->Params().ByName("name text").SetIsNull(true);
    insert->Params().ByName("CODE").SetAsText("zz");
    // The same prepared statement runs twice with new values; the null name is set by flag, not by
    // text.
    insert->ExecQuery();
    EXPECT_EQ(insert->RowsAffected(), 1);
  }

  // One marker used twice: two entries with one name, one write sets both.
  auto select = Statement("select id, name from t where id = :a or id = :A + 1 order by id");
  ASSERT_EQ(select->Params().Count(), 2);
  EXPECT_EQ(select->Params().Names(), (std::vector<std::string>{"A", "A"}));
  select->Params().ByName("a").SetAsInt64(10);
  // Writing "a" sets both entries, so the second is marked modified too: id = 10 or id = 11
  // returns both inserted rows.
  EXPECT_TRUE(select->Params().Vars(1).Modified());
  EXPECT_EQ(Rows(*select), (std::vector<std::string>{"10:ten", "11:"}));
  // A text parameter converted by the library to the column's type.
  select->Params().ByName("a").SetAsText("1");
  // The text "1" is converted to the integer column, giving ids 1 and 2.
  EXPECT_EQ(Rows(*select), (std::vector<std::string>{"1:one", "2:two"}));
}

TEST_F(StatementEmbeddedTest, RowsAffectedByStatementType) {
  struct Case {
    const char* Sql;
    uint8_t Type;
    int Rows;
  } cases[] = {
      {"update t set code = 'x'", SQLUpdate, 3},    {"update t set code = 'y' where id > 1", SQLUpdate, 2},
      {"delete from t where id = 3", SQLDelete, 1}, {"insert into u select id, name from t", SQLInsert, 2},
      {"select id from t", SQLSelect, -1},          {"create table v (i integer)", SQLDDL, -1},
  };
  // The cases share one transaction and run in order, so each sees the earlier changes: after
  // deleting id 3 the insert copies 2 rows. Selects and DDL report -1, and inserts and DDL have no
  // plan.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    auto sql = Statement(c.Sql);
    EXPECT_EQ(sql->RowsAffected(), -1);  // not prepared
    sql->ExecQuery();
    EXPECT_EQ(sql->StatementType(), c.Type);
    EXPECT_EQ(sql->RowsAffected(), c.Rows);
    EXPECT_EQ(sql->Plan().empty(), c.Type == SQLInsert || c.Type == SQLDDL);
  }
  // The commit makes the rows and the new table visible to the file's own query.
  tr->Commit();
  EXPECT_EQ(*file->Query("select count(*) from u")[0][0], "2");
  EXPECT_EQ(*file->Query("select count(*) from rdb$relations where rdb$relation_name = 'V'")[0][0], "1");
}

TEST_F(StatementEmbeddedTest, ExecuteProcedureFillsFields) {
  auto sql = Statement("execute procedure twice :a");
  sql->Params().ByName("A").SetAsInt32(21);
  EXPECT_EQ(sql->StatementType(), SQLExecProcedure);
  // An executed procedure opens no cursor; its outputs fill Fields directly, here 21 * 2 = 42.
  sql->ExecQuery();
  EXPECT_FALSE(sql->Open());
  EXPECT_EQ(sql->Fields().ByName("b").AsInt32(), 42);
}

TEST_F(StatementEmbeddedTest, ServerErrorsCarryTheServersMessage) {
  struct Case {
    const char* Sql;
    bool FailsAtPrepare;
    const char* Fragment;
  } cases[] = {
      {"select nothing from nowhere", true, "Table unknown"},
      {"select from t", true, "Token unknown"},
      {"insert into t (id) values (1)", false, "violation of PRIMARY or UNIQUE KEY"},
      {"insert into t (id) values (null)", false, "ID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    auto sql = Statement(c.Sql);
    try {
      // A failure at prepare leaves the statement unprepared with handle 0; one at execute leaves
      // it prepared. Server errors carry a negative SQLCode and a server code, unlike client
      // errors.
      c.FailsAtPrepare ? sql->Prepare() : sql->ExecQuery();
      ADD_FAILURE() << "no error";
    } catch (const EIBInterBaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Fragment), std::string::npos) << e.what();
      EXPECT_LT(e.SQLCode, 0);
      EXPECT_NE(e.ServerErrorCode, 0);
    }
    EXPECT_EQ(sql->Prepared(), !c.FailsAtPrepare);
    if (c.FailsAtPrepare) {
      EXPECT_EQ(sql->Handle(), 0u);
    }
  }
  // The transaction is still usable.
  auto sql = Statement("select count(*) from t");
  sql->ExecQuery();
  EXPECT_EQ(sql->FieldByIndex(0).AsInt32(), 3);
}

TEST_F(StatementEmbeddedTest, ClientErrors) {
  auto sql = Statement("select id, name from t");
  struct Case {
    const char* Name;
    std::function<void()> Action;
    int Code;
    std::string Message;
  } cases[] = {
      {"empty text", [&] { Statement(" ")->Prepare(); }, 42, "Empty query"},
      {"field index", [&] { sql->FieldByIndex(2); }, 46, "Field \"2\" not found"},
      {"field name", [&] { sql->Fields().ByName("nope"); }, 46, "Field \"nope\" not found"},
      {"area index", [&] { sql->Params().Vars(0); }, 26, "XSQLDA index out of range"},
      {"unnamed marker", [&] { Statement("select id from t where id = ? ")->Prepare(); }, 55,
       "SQL Parse Error:\r\n\r\nParameter name expected"},
      {"open comment", [&] { Statement("select id from t /* id")->Prepare(); }, 55,
       "SQL Parse Error:\r\n\r\nEOF in comment detected"},
      {"set transaction", [&] { Statement("set transaction")->Prepare(); }, 5, "Not permitted"},
      {"no database", [&] { TIBSQL(nullptr).Prepare(); }, 24, "Database not assigned"},
  };
  // The cursor is opened first, so the field cases run against a prepared two-column statement
  // with no parameters.
  sql->ExecQuery();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectClientError(c.Action, c.Code, c.Message);
  }
  // An open cursor refuses a new execution or preparation.
  ExpectClientError([&] { sql->ExecQuery(); }, 31, "IBSQL Open");
  ExpectClientError([&] { sql->Prepare(); }, 31);
  sql->Close();

  // A select for update opens no cursor.
  auto forUpdate = Statement("select id from t for update");
  forUpdate->ExecQuery();
  // A select for update is executed without a cursor, so Next reports it closed.
  EXPECT_EQ(forUpdate->StatementType(), SQLSelectForUpdate);
  EXPECT_FALSE(forUpdate->Open());
  ExpectClientError([&] { forUpdate->Next(); }, 32, "IBSQL Closed");

  tr->Commit();
  // After Commit the statement's transaction is no longer active, so ExecQuery is refused before
  // reaching the server.
  ExpectClientError([&] { sql->ExecQuery(); }, 18, "Transaction is not active");
}

TEST_F(StatementEmbeddedTest, LifecycleFollowsTextTransactionAndDatabase) {
  auto sql = Statement("select id, name from t");
  int changing = 0;
  // OnSQLChanging fires only when the text really changes; a change unprepares the statement and
  // frees its handle.
  sql->OnSQLChanging = [&] { ++changing; };
  sql->SetSQL({"select id, name from t"});  // same text: no change
  EXPECT_EQ(changing, 0);
  sql->Prepare();
  sql->SetSQL({"select id, name", "from t where id = 2"});
  EXPECT_EQ(changing, 1);
  EXPECT_FALSE(sql->Prepared());
  EXPECT_EQ(sql->Handle(), 0u);
  EXPECT_EQ(Rows(*sql), (std::vector<std::string>{"2:two"}));

  // Ending the transaction closes the cursor and keeps the statement prepared.
  sql->ExecQuery();
  // CommitRetaining keeps the cursor open; Commit closes it but leaves the statement prepared, so
  // it runs again once a transaction is started.
  tr->CommitRetaining();
  EXPECT_TRUE(sql->Open());
  tr->Commit();
  EXPECT_FALSE(sql->Open());
  EXPECT_TRUE(sql->Prepared());
  tr->StartTransaction();
  EXPECT_EQ(Rows(*sql), (std::vector<std::string>{"2:two"}));

  // Closing the database frees it.
  sql->ExecQuery();
  // Closing the database unprepares every statement on it, frees the handle and clears the fields.
  db->Close();
  EXPECT_FALSE(sql->Open());
  EXPECT_FALSE(sql->Prepared());
  EXPECT_EQ(sql->Handle(), 0u);
  EXPECT_EQ(sql->Fields().Count(), 0);
}

TEST_F(StatementEmbeddedTest, OwnerBecomesDatabaseOrTransaction) {
  // Made with a database, a statement takes that database's default transaction; made with a
  // transaction, it takes that transaction's database.
  auto* byDatabase = new TIBSQL(db.get());
  EXPECT_EQ(byDatabase->Database(), db.get());
  EXPECT_EQ(byDatabase->Transaction(), tr);
  auto* byTransaction = new TIBSQL(tr);
  EXPECT_EQ(byTransaction->Transaction(), tr);
  EXPECT_EQ(byTransaction->Database(), db.get());
  // Each statement gets its own eight-character cursor name.
  EXPECT_EQ(byTransaction->CursorName().size(), 8u);
  EXPECT_NE(byTransaction->CursorName(), byDatabase->CursorName());
  byDatabase->SetSQL({"select id from t"});
  byDatabase->ExecQuery();
  // Freed with their owners, the open cursor included.
}

}  // namespace
