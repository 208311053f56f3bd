// Connections and transactions against the real client library and the
// embedded engine.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBErrors.h"
#include "IBStatus.h"
#include "IBTransaction.h"
#include "TestDatabase.h"

namespace {

using zib::test::TestDatabase;
using Clock = std::chrono::steady_clock;

class DatabaseEmbeddedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetClientLibraryPath(""); }

  void SetUp() override { file = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded("create table t (i integer);")); }

  std::unique_ptr<TIBDatabase> Connect(const std::vector<std::string>& Params = {"user_name=SYSDBA"}) {
    auto db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName(file->ConnectionString());
    db->SetLoginPrompt(false);
    db->SetSQLDialect(3);
    db->SetParams(Params);
    db->Open();
    return db;
  }

  // Runs one statement inside the transaction, through the loaded library.
  void Execute(TIBDatabase& Db, TIBTransaction& Tr, const char* Sql) {
    Tr.CheckStatus(ClientLibrary().isc_dsql_execute_immediate(StatusVector(), Db.HandleAddress(), Tr.HandleAddress(),
                                                              0, Sql, 3, nullptr),
                   true);
  }

  std::string Rows() { return *file->Query("select count(*) from t")[0][0]; }

  // Dispatches the thread's messages until Done or the time runs out.
  static bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
    auto end = Clock::now() + Limit;
    MSG msg;
    while (!Done() && Clock::now() < end) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(5);
    }
    return Done();
  }

  std::unique_ptr<TestDatabase> file;
};

TEST_F(DatabaseEmbeddedTest, CommitRollbackAndRetaining) {
  auto db = Connect();
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(db->DBSQLDialect(), 3);
  EXPECT_EQ(db->SQLDialect(), 3);
  TIBTransaction tr(db.get());
  db->SetDefaultTransaction(&tr);
  tr.SetParams({"read_committed", "rec_version", "nowait"});

  struct Step {
    const char* Name;
    std::function<void()> End;
    bool ActiveAfter;
    const char* RowsAfter;
  } steps[] = {
      {"commit", [&] { tr.Commit(); }, false, "1"},
      {"rollback", [&] { tr.Rollback(); }, false, "1"},
      {"commit retaining", [&] { tr.CommitRetaining(); }, true, "2"},
      {"rollback retaining", [&] { tr.RollbackRetaining(); }, true, "2"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Name);
    if (!tr.Active()) tr.StartTransaction();
    Execute(*db, tr, "insert into t values (1)");
    s.End();
    EXPECT_EQ(tr.Active(), s.ActiveAfter);
    EXPECT_EQ(Rows(), s.RowsAfter);
  }
  // The retained transaction is ended by its default action at disconnect.
  Execute(*db, tr, "insert into t values (1)");
  db->Close();
  EXPECT_FALSE(tr.Active());
  EXPECT_EQ(Rows(), "3");
}

TEST_F(DatabaseEmbeddedTest, TwoTransactionsOnOneDatabase) {
  auto db = Connect();
  TIBTransaction first(db.get()), second(db.get());
  first.SetDefaultDatabase(db.get());
  second.SetDefaultDatabase(db.get());
  first.StartTransaction();
  second.StartTransaction();
  EXPECT_NE(first.Handle(), second.Handle());
  Execute(*db, first, "insert into t values (1)");
  Execute(*db, second, "insert into t values (2)");
  first.Commit();
  second.Rollback();
  EXPECT_EQ(*file->Query("select sum(i) from t")[0][0], "1");
}

TEST_F(DatabaseEmbeddedTest, OneTransactionOverTwoDatabases) {
  auto other = TestDatabase::CreateEmbedded("create table t (i integer);");
  auto db1 = Connect();
  TIBDatabase db2;
  db2.SetDatabaseName(other.ConnectionString());
  db2.SetLoginPrompt(false);
  db2.Open();
  TIBTransaction tr;
  tr.AddDatabase(db1.get());
  tr.AddDatabase(&db2);
  tr.StartTransaction();
  Execute(*db1, tr, "insert into t values (1)");
  Execute(db2, tr, "insert into t values (1)");
  tr.Commit();
  EXPECT_EQ(Rows(), "1");
  EXPECT_EQ(*other.Query("select count(*) from t")[0][0], "1");
}

TEST_F(DatabaseEmbeddedTest, DialectOneDatabaseLowersTheDialect) {
  zib::test::DatabaseOptions options;
  options.dialect = 1;
  file = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded("", options));
  TIBDatabase db;
  db.SetDatabaseName(file->ConnectionString());
  db.SetLoginPrompt(false);
  db.SetSQLDialect(3);
  int warnings = 0;
  db.OnDialectDowngradeWarning = [&](TComponent&) { ++warnings; };
  db.Open();
  EXPECT_EQ(db.DBSQLDialect(), 1);
  EXPECT_EQ(db.SQLDialect(), 1);
  EXPECT_EQ(warnings, 1);
}

TEST_F(DatabaseEmbeddedTest, ServerMessagesReachTheCaller) {
  struct Case {
    const char* Name;
    std::string DatabaseName;
    std::vector<std::string> Params;
    const char* Fragment;  // part of the server's message
  } cases[] = {
      {"unknown file", file->Folder() + "/missing.fdb", {}, "I/O error"},
      {"unknown character set", file->ConnectionString(), {"lc_ctype=NO_SUCH_SET"}, "NO_SUCH_SET"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TIBDatabase db;
    db.SetDatabaseName(c.DatabaseName);
    db.SetLoginPrompt(false);
    db.SetParams(c.Params);
    try {
      db.Open();
      ADD_FAILURE() << "connected";
    } catch (const EIBInterBaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Fragment), std::string::npos) << e.what();
      EXPECT_LT(e.SQLCode, 0);
      EXPECT_NE(e.ServerErrorCode, 0);
      EXPECT_NE(std::string(e.what()).back(), '.');
    }
    EXPECT_FALSE(db.Connected());
  }
}

// An idle transaction ends with its default action between one and two
// intervals after its last library call, and only while the thread pumps.
TEST_F(DatabaseEmbeddedTest, IdleTransactionEndsWhilePumping) {
  constexpr int interval = 200;
  auto db = Connect();
  TIBTransaction tr(db.get());
  db->SetDefaultTransaction(&tr);
  int fired = 0;
  tr.OnIdleTimer = [&](TComponent&) { ++fired; };
  tr.SetIdleTimer(interval);
  tr.StartTransaction();
  Execute(*db, tr, "insert into t values (1)");
  auto lastCall = Clock::now();
  ASSERT_TRUE(PumpUntil([&] { return !tr.Active(); }, std::chrono::seconds(10)));
  auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastCall).count();
  EXPECT_GE(idle, interval - 10);  // the tick after the call only marks it
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(Rows(), "1");  // ended with the default action, commit
  EXPECT_TRUE(db->Connected());

  // Without pumping nothing happens, however long it stays idle.
  tr.StartTransaction();
  Sleep(3 * interval);
  EXPECT_TRUE(tr.Active());
  EXPECT_TRUE(PumpUntil([&] { return !tr.Active(); }, std::chrono::seconds(10)));
  EXPECT_EQ(fired, 2);
}

TEST_F(DatabaseEmbeddedTest, IdleDatabaseDisconnectsWhilePumping) {
  auto db = Connect();
  int fired = 0;
  db->OnIdleTimer = [&](TComponent&) { ++fired; };
  db->SetIdleTimer(100);
  EXPECT_TRUE(PumpUntil([&] { return !db->Connected(); }, std::chrono::seconds(10)));
  EXPECT_EQ(fired, 1);
  db->SetIdleTimer(0);
  db->Open();
  EXPECT_FALSE(PumpUntil([&] { return !db->Connected(); }, std::chrono::milliseconds(400)));
}

}  // namespace
