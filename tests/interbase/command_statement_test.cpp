// The command's statement for texts without a rowset, against a real
// database: inputs by position, outputs by name, rows affected, its own
// transaction committed (also when the statement fails), and one prepare for
// many executions of the same text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBSQL.h"
#include "IBTransaction.h"
#include "TestDatabase.h"
#include "ZIBCommandStatement.h"
#include "comobj.h"

namespace {

using zib::test::Row;
using zib::test::TestDatabase;

// Three rows, the second with a null amount; the tests that must change nothing check afterwards
// that these three rows are still there.
constexpr const char* Schema = R"(
create table t (id integer not null primary key, name varchar(20), amount numeric(9,2), stamp timestamp);
insert into t (id, name, amount) values (1, 'one', 1.25);
insert into t (id, name, amount) values (2, 'two', null);
insert into t (id, name, amount) values (3, 'three', 3);
set term ^ ;
create procedure twice (a integer, b varchar(10)) returns (doubled integer, echo varchar(20)) as
begin
  doubled = a * 2;
  echo = b || b;
end ^
set term ; ^
)";

using TOutputs = std::vector<std::pair<std::string, std::string>>;

// Each test gets a fresh embedded database built from Schema, so rows written by one test never
// reach another.
class CommandStatementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetClientLibraryPath(""); }

  void SetUp() override {
    file = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded(Schema));
    db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName(file->ConnectionString());
    db->SetLoginPrompt(false);
    db->SetSQLDialect(3);
    db->SetParams({"user_name=SYSDBA"});
    db->Open();
    tr = new TIBTransaction(db.get());
    // Execute always passes this same tr, so the tests can read tr->Active() afterwards to see
    // whether the statement ended its transaction.
    db->SetDefaultTransaction(tr);
  }

  // Executes with the given input names and values; outputs as name and text.
  TZIBStatementResult Execute(const std::string& text, const std::vector<std::string>& names,
                              const std::vector<TOleVariant>& values) {
    // The input callback uses values.at(i), which throws std::out_of_range instead of reading past
    // values when asked for a position it does not have.
    return statement.Execute(
        *db, *tr, text, names, [&](size_t i, TIBXSQLVAR& target) { target.SetAsVariant(values.at(i)); },
        [&](const std::string& name, const VARIANT& value) {
          TOleVariant asText;
          // EXPECT rather than ASSERT: a failed conversion is recorded and asText is still read,
          // so the test goes on.
          EXPECT_EQ(VariantChangeType(&asText, &value, 0, VT_BSTR), S_OK);
          std::u16string_view text = VariantText(asText);
          // Each UTF-16 unit becomes one char, so the comparisons hold for the ASCII outputs the
          // tests expect.
          outputs.emplace_back(name, std::string(text.begin(), text.end()));
        });
  }

  // The error's message when body fails; empty when it does not.
  template <class Body>
  std::string ErrorOf(Body&& body) {
    // Only std::exception and its subclasses are caught; anything else thrown leaves the test.
    try {
      body();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  std::vector<Row> Table() const { return file->Query("select id, name, amount from t order by id"); }

  std::unique_ptr<TestDatabase> file;
  std::unique_ptr<TIBDatabase> db;
  TIBTransaction* tr = nullptr;  // owned by the database
  // Kept across every Execute of a test; the prepare-once test depends on it holding its prepared
  // statement between calls.
  TZIBCommandStatement statement;
  // Collects the outputs of every Execute in a test and is never cleared.
  TOutputs outputs;
};

TEST_F(CommandStatementTest, BindsInputsByPositionAndCommitsItsOwnTransaction) {
  // The :name marker counts as a position like the two ? markers, and the empty TOleVariant for
  // amount is stored as null, as the query below shows.
  TZIBStatementResult result =
      Execute("insert into t (id, name, amount) values (?, :name, ?)", {"id", "name", "amount"},
              {TOleVariant::FromI4(10), TOleVariant::FromUtf8("dez ç"), TOleVariant()});
  EXPECT_EQ(result.RowsAffected, 1);
  EXPECT_FALSE(result.ProcedureOutputs);
  EXPECT_FALSE(tr->Active()) << "committed before returning";
  EXPECT_EQ(file->Query("select name, amount from t where id = 10"), (std::vector<Row>{{"dez ç", std::nullopt}}));

  // Empty names still bind by position: 1 is added where id < 3.
  result = Execute("update t set amount = amount + ? where id < ?", {"", ""},
                   {TOleVariant::FromI4(1), TOleVariant::FromI4(3)});
  EXPECT_EQ(result.RowsAffected, 2) << "the row with a null amount is matched too";
  EXPECT_EQ(Execute("delete from t where id > 100", {}, {}).RowsAffected, 0);
  // Neither a delete that matches nothing nor DDL reports any rows.
  EXPECT_EQ(Execute("create table v (i integer)", {}, {}).RowsAffected, 0);
}

TEST_F(CommandStatementTest, LeavesACallersTransactionOpen) {
  // A transaction the test started is not committed by Execute, so the rollback below brings back
  // all three deleted rows.
  tr->StartTransaction();
  EXPECT_EQ(Execute("delete from t", {}, {}).RowsAffected, 3);
  EXPECT_TRUE(tr->Active());
  tr->Rollback();
  EXPECT_EQ(Table().size(), 3u);
}

TEST_F(CommandStatementTest, HandsProcedureOutputsBackByName) {
  TZIBStatementResult result =
      Execute("execute procedure twice(?, ?)", {"a", "b"}, {TOleVariant::FromI4(21), TOleVariant::FromUtf8("ab")});
  EXPECT_TRUE(result.ProcedureOutputs);
  EXPECT_EQ(result.RowsAffected, 0);
  // 21 * 2 gives 42 and 'ab' || 'ab' gives abab; the names come back upper case, as the server
  // reports them.
  EXPECT_EQ(outputs, (TOutputs{{"DOUBLED", "42"}, {"ECHO", "abab"}}));
  EXPECT_FALSE(tr->Active());
}

TEST_F(CommandStatementTest, RefusesBadInputAndLeavesNoTransactionOpen) {
  struct Case {
    std::string Text;
    std::vector<std::string> Names;
    std::vector<TOleVariant> Values;
    std::string Message;  // a part of the error's message
  };
  // The first three cases differ only in counts (a :id marker counts too); the two stamp cases
  // show that a named input is reported by its name and an unnamed one by its 1-based position.
  const Case cases[] = {
      {"insert into t (id, name) values (?, ?)", {"a"}, {TOleVariant::FromI4(7)},
       "Parameter markers in the statement: 2; input parameters of the command: 1"},
      {"insert into t (id) values (:id)", {}, {}, "Parameter markers in the statement: 1; input parameters of the command: 0"},
      {"delete from t where id = 1", {"a"}, {TOleVariant::FromI4(1)},
       "Parameter markers in the statement: 0; input parameters of the command: 1"},
      {"insert into t (id, stamp) values (?, ?)", {"id", "stamp"},
       {TOleVariant::FromI4(7), TOleVariant::FromUtf8("no date")}, "Parameter stamp: "},
      {"insert into t (id, stamp) values (?, ?)", {"", ""}, {TOleVariant::FromI4(7), TOleVariant::FromUtf8("no date")},
       "Parameter 2: "},
      // Texts for numbers are converted by the server, whose message quotes
      // the value: the input that held it is named.
      {"insert into t (id) values (?)", {"id"}, {TOleVariant::FromUtf8("sete")},
       "Parameter id: Dynamic SQL Error"},
      {"insert into t (id, name) values (?, ?)", {"", ""}, {TOleVariant::FromUtf8("oito"), TOleVariant::FromUtf8("oito")},
       "conversion error from string \"oito\""},
      {"insert into t (id, name) values (?, ?)", {"", ""}, {TOleVariant::FromUtf8("nove"), TOleVariant::FromUtf8("x")},
       "Parameter 1: "},
      {"insert into t (id, name) values (?, ?)", {"", ""},
       {TOleVariant::FromI4(7), TOleVariant::FromUtf8("a name far too long for it")}, "string right truncation"},
      {"insert into missing values (1)", {}, {}, "Dynamic SQL Error"},
      {"insert into t (id) values (1)", {}, {}, "violation of PRIMARY or UNIQUE KEY constraint"},
  };
  // Each case must fail with its own message and leave tr inactive; together they must leave the
  // table at its three rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::string message = ErrorOf([&] { Execute(c.Text, c.Names, c.Values); });
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    EXPECT_FALSE(tr->Active());
  }
  EXPECT_EQ(Table().size(), 3u) << "nothing changed";
}

TEST_F(CommandStatementTest, PreparesATextOnceForManyExecutions) {
  const std::string update = "update t set name = ? where id = ?";
  Execute(update, {"n", "i"}, {TOleVariant::FromUtf8("uno"), TOleVariant::FromI4(1)});
  // ASSERT stops the test before SQL() is dereferenced if nothing was prepared.
  ASSERT_NE(statement.SQL(), nullptr);
  const isc_stmt_handle prepared = statement.SQL()->Handle();
  Execute(update, {"n", "i"}, {TOleVariant::FromUtf8("dos"), TOleVariant::FromI4(2)});
  // An unchanged handle means the second Execute of the same text reused the prepared statement
  // instead of preparing it again.
  EXPECT_EQ(statement.SQL()->Handle(), prepared);
  EXPECT_EQ(file->Query("select name from t where id < 3 order by id"), (std::vector<Row>{{"uno"}, {"dos"}}));

  Execute("delete from t where id = ?", {"i"}, {TOleVariant::FromI4(3)});
  // The stored text has each ? replaced by a colon and its input's name, so the ? with input i
  // becomes :i.
  EXPECT_EQ(statement.SQL()->SQL().Strings(0), "delete from t where id = :i");
  EXPECT_EQ(Table().size(), 2u);
}

}  // namespace
