// How a consumer's transaction ends, as the server sees it: a row written
// inside it is counted from a connection of the test's own. The row is written
// through the data source's own connection and transaction (in-process),
// as no OLE DB interface of the provider can change data yet.
#include <chrono>
#include <functional>
#include <memory>

#include "IBDatabase.h"
#include "IBTransaction.h"
#include "in_process_fixture.h"
#include "windows.h"
#include "zibtext.h"

namespace {

using zib::test::TestDatabase;
using Clock = std::chrono::steady_clock;

// The objects of one case; each may be released by the case's ending.
struct Consumer {
  Ptr<IDBInitialize> Datasource;
  Ptr<ITransactionLocal> Session;
  Ptr<ITransactionLocal> Other;  // a second session of the same data source
  // Sessions are dropped before the data source, the order in which a consumer gives them up.
  void Release() {
    Session.Reset();
    Other.Reset();
    Datasource.Reset();
  }
};

// Dispatches the thread's messages until Done or the time runs out.
bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
  // Done is checked between rounds that dispatch every pending message, with a 5 ms sleep so the
  // loop does not spin. The final Done() reports the state at exit, so a condition met just as
  // time ran out still counts.
  auto end = Clock::now() + Limit;
  MSG msg;
  while (!Done() && Clock::now() < end) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
  return Done();
}

bool Active(ITransactionLocal* session) {
  XACTTRANSINFO info;
  HRESULT result = session->GetTransactionInfo(&info);
  // Any error object the call left is taken here so it cannot surface in a later
  // TakeErrorDescription check.
  TakeErrorDescription();
  // Only S_OK counts as active; any failure, such as having no transaction, reads as inactive.
  return result == S_OK;
}

class ConsumerTransactionsTest : public InProcessTest {
 protected:
  static void SetUpTestSuite() {
    InProcessTest::SetUpTestSuite();
    // One embedded database serves the whole suite; each case writes its own key into table t, so
    // cases never count each other's rows.
    db = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded("create table t (k varchar(60));"));
  }
  static void TearDownTestSuite() {
    db.reset();
    InProcessTest::TearDownTestSuite();
  }

  void Open(Consumer& c) {
    CreateInProcess(c.Datasource);
    // SetInit takes UTF-16, so the UTF-8 path is converted.
    SetInit(c.Datasource.Get(), {{DBPROP_INIT_DATASOURCE, zib::Utf8ToUtf16(db->Path())}});
    ASSERT_EQ(c.Datasource->Initialize(), S_OK) << TakeErrorDescription();
    // A second session of the same data source lets cases release one session and check the effect
    // on the other.
    CreateTransactionSession(c.Datasource.Get(), c.Session);
    CreateTransactionSession(c.Datasource.Get(), c.Other);
  }
  static int Seen(const std::string& key) {
    // The count is read from the suite's own connection, so a row the provider has not committed
    // yet counts as 0. A missing value reads as -1, which matches no expected count.
    return std::stoi(db->Query("select count(*) from t where k = '" + key + "'").at(0).at(0).value_or("-1"));
  }

  static std::unique_ptr<TestDatabase> db;
};

std::unique_ptr<TestDatabase> ConsumerTransactionsTest::db;

TEST_F(ConsumerTransactionsTest, EveryEndNotAskedToCommitRollsBack) {
  struct Case {
    const char* Name;
    bool ConsumerStarted;  // false: the transaction is started as a statement starts its own
    std::function<void(Consumer&)> End;
    // The rows with the key expected afterwards: 1 when the ending commits, 0 when it rolls back.
    int Committed;
  } cases[] = {
      {"commit", true, [](Consumer& c) { EXPECT_EQ(c.Session->Commit(FALSE, XACTTC_SYNC, 0), S_OK); }, 1},
      {"abort", true, [](Consumer& c) { EXPECT_EQ(c.Session->Abort(nullptr, FALSE, FALSE), S_OK); }, 0},
      {"idle timeout",
       true,
       [](Consumer& c) {
         Ptr<ITransactionOptions> options;
         ASSERT_EQ(c.Session->GetOptionsObject(options.Out()), S_OK);
         XACTOPT timeout{};
         // The timeout is 50 ms; the case then waits up to 10 s for the transaction to end by
         // itself.
         timeout.ulTimeout = 50;
         ASSERT_EQ(options->SetOptions(&timeout), S_OK);
         EXPECT_TRUE(PumpUntil([&] { return !Active(c.Session.Get()); }, std::chrono::seconds(10)));
       },
       0},
      {"an asynchronous commit refused, then the session released",
       true,
       [](Consumer& c) {
         // The refused asynchronous commit must leave the transaction running, so the release that
         // follows decides its end, which this case expects to be a rollback.
         EXPECT_EQ(c.Session->Commit(FALSE, XACTTC_ASYNC, 0), XACT_E_NOTSUPPORTED);
         EXPECT_TRUE(Active(c.Session.Get())) << "left active";
         c.Session.Reset();
       },
       0},
      {"the starting session released, another still open",
       true,
       [](Consumer& c) {
         c.Session.Reset();
         // Releasing the starting session ends the transaction for the whole data source, so the
         // other session sees none.
         EXPECT_FALSE(Active(c.Other.Get()));
       },
       0},
      {"another session released first, then the starting one",
       true,
       [](Consumer& c) {
         c.Other.Reset();
         EXPECT_TRUE(Active(c.Session.Get())) << "not the other session's to end";
         c.Session.Reset();
       },
       0},
      {"sessions and data source released",
       true,
       [](Consumer& c) { c.Release(); },
       0},
      {"committed retaining, then released: the row was committed",
       true,
       [](Consumer& c) {
         // With fRetaining TRUE the row is committed and a transaction stays open. Releasing the
         // session then ends only the retained transaction, so the row stays counted.
         EXPECT_EQ(c.Session->Commit(TRUE, XACTTC_SYNC, 0), S_OK);
         c.Session.Reset();
       },
       1},
      {"a statement's own transaction still commits when the data source goes",
       false,
       [](Consumer& c) { c.Release(); },
       1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string key = "case " + std::to_string(++n);
    Consumer consumer;
    Open(consumer);
    // Either the consumer starts a read-committed transaction through the session, or the data
    // source's default transaction is started directly, the way a statement starts its own.
    if (c.ConsumerStarted)
      ASSERT_EQ(consumer.Session->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr), S_OK);
    else
      DatabaseOf(consumer.Datasource.Get())->DefaultTransaction()->StartTransaction();
    // ExecuteInDatasource uses the data source's default transaction, so the insert lands in
    // whichever transaction was just started.
    ExecuteInDatasource(consumer.Datasource.Get(), "insert into t values ('" + key + "')");
    EXPECT_EQ(Seen(key), 0) << "not committed yet";
    c.End(consumer);
    // Released again after End, so every case counts only after the data source is gone.
    consumer.Release();
    EXPECT_EQ(Seen(key), c.Committed);
    // No user transaction may remain on the server after the release, whatever the ending was.
    EXPECT_TRUE(Transactions(*db).empty());
  }
}

// After a consumer's transaction ended, the data source's transaction is the
// statements' own again: its forced end commits.
TEST_F(ConsumerTransactionsTest, AfterTheConsumersTransactionTheDefaultEndIsCommitAgain) {
  struct Case {
    const char* Name;
    std::function<void(Consumer&)> End;
  } cases[] = {
      {"commit", [](Consumer& c) { EXPECT_EQ(c.Session->Commit(FALSE, XACTTC_SYNC, 0), S_OK); }},
      {"abort", [](Consumer& c) { EXPECT_EQ(c.Session->Abort(nullptr, FALSE, FALSE), S_OK); }},
      {"idle timeout",
       [](Consumer& c) {
         Ptr<ITransactionOptions> options;
         ASSERT_EQ(c.Session->GetOptionsObject(options.Out()), S_OK);
         XACTOPT timeout{};
         timeout.ulTimeout = 50;
         ASSERT_EQ(options->SetOptions(&timeout), S_OK);
         EXPECT_TRUE(PumpUntil([&] { return !Active(c.Session.Get()); }, std::chrono::seconds(10)));
         // The timeout is set back to 0 so the option cannot end the default transaction this case
         // starts next.
         timeout.ulTimeout = 0;
         ASSERT_EQ(options->SetOptions(&timeout), S_OK);
       }},
      {"the starting session released", [](Consumer& c) { c.Session.Reset(); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string key = "after " + std::to_string(++n);
    Consumer consumer;
    Open(consumer);
    ASSERT_EQ(consumer.Session->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr), S_OK);
    c.End(consumer);
    // The default transaction is started again after the consumer's one ended. Releasing
    // everything must commit this insert, so Seen reports 1.
    DatabaseOf(consumer.Datasource.Get())->DefaultTransaction()->StartTransaction();
    ExecuteInDatasource(consumer.Datasource.Get(), "insert into t values ('" + key + "')");
    consumer.Release();
    EXPECT_EQ(Seen(key), 1);
  }
}

}  // namespace
