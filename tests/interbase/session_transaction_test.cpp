// The session's transaction interfaces against an embedded database: the
// isolation levels as the server sees them, commit and abort by their flags,
// and the idle timeout set through the options object.
#include <chrono>
#include <cstring>
#include <memory>

#include "connection_fixture.h"
#include "zibtext.h"

namespace {

using zib::test::TestDatabase;
using Clock = std::chrono::steady_clock;

// Drives a session's ITransactionLocal, ITransaction and ITransactionOptions against one embedded
// database shared by the suite, and compares each result with what the server lists through
// Transactions and Attachments. For every test, SetUp connects a new data source and opens a
// session on it. TearDown releases the session before the data source. Info and Active wrap
// GetTransactionInfo, and Active also drains the pending error description so that later message
// checks see only their own step's text. PumpUntil dispatches the thread's messages, which the
// idle timeout needs in order to fire.
class SessionTransactionsTest : public ConnectionTest {
 protected:
  static void SetUpTestSuite() {
    ConnectionTest::SetUpTestSuite();
    // Created once; each test attaches to it again through its own data source.
    db = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded());
  }
  static void TearDownTestSuite() {
    db.reset();
    ConnectionTest::TearDownTestSuite();
  }
  void SetUp() override {
    ConnectionTest::SetUp();
    Connect({{DBPROP_INIT_DATASOURCE, zib::Utf8ToUtf16(db->Path())}}, datasource);
    CreateTransactionSession(datasource.Get(), session);
  }
  void TearDown() override {
    // The session goes first: as a later test shows, it keeps its data source connected for as
    // long as it lives.
    session.Reset();
    datasource.Reset();
    ConnectionTest::TearDown();
  }

  // GetTransactionInfo's result; the structure is filled also when it fails.
  HRESULT Info(XACTTRANSINFO& info) {
    // The 0xAB fill makes any field the call leaves unwritten differ from every expected value.
    std::memset(&info, 0xAB, sizeof info);
    return session->GetTransactionInfo(&info);
  }
  bool Active() {
    XACTTRANSINFO info;
    HRESULT result = Info(info);
    // Drains the description a refusal leaves, so the next TakeErrorDescription reads only the
    // following step's message.
    TakeErrorDescription();
    return result == S_OK;
  }

  static std::unique_ptr<TestDatabase> db;
  Ptr<IDBInitialize> datasource;
  Ptr<ITransactionLocal> session;
};

std::unique_ptr<TestDatabase> SessionTransactionsTest::db;

TEST_F(SessionTransactionsTest, IsolationLevelsReachTheServerAndAreReportedBack) {
  struct Case {
    const char* Name;
    ISOLEVEL Level;
    ISOLEVEL Reported;
    const char* IsolationMode;  // as the server lists it
    const char* ReadOnly;
    const char* LockTimeout;
  } cases[] = {
      {"unspecified", ISOLATIONLEVEL_UNSPECIFIED, ISOLATIONLEVEL_READCOMMITTED, "3", "0", "0"},
      {"read committed", ISOLATIONLEVEL_READCOMMITTED, ISOLATIONLEVEL_READCOMMITTED, "3", "0", "0"},
      {"repeatable read", ISOLATIONLEVEL_REPEATABLEREAD, ISOLATIONLEVEL_REPEATABLEREAD, "1", "0", "0"},
      {"serializable, read-only", ISOLATIONLEVEL_SERIALIZABLE, ISOLATIONLEVEL_SERIALIZABLE, "0", "1", "-1"},
      {"chaos: the library's defaults", ISOLATIONLEVEL_CHAOS, ISOLATIONLEVEL_UNSPECIFIED, "1", "0", "-1"},
      {"read uncommitted: the library's defaults", ISOLATIONLEVEL_READUNCOMMITTED, ISOLATIONLEVEL_UNSPECIFIED, "1",
       "0", "-1"},
  };
  // Unspecified is reported back as read committed. Chaos and read uncommitted do not map to a
  // level of their own: the server sees the isolation value "1" with lock timeout -1, and the
  // session reports them as unspecified.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Preset so that a call which leaves the level unwritten fails the check against 1.
    ULONG level = 0x5A5A;
    ASSERT_EQ(session->StartTransaction(c.Level, 0, nullptr, &level), S_OK) << TakeErrorDescription();
    EXPECT_EQ(level, 1u) << "local transactions do not nest";
    XACTTRANSINFO info;
    ASSERT_EQ(Info(info), S_OK);
    EXPECT_EQ(info.isoLevel, c.Reported);
    EXPECT_EQ(info.isoFlags, 0u);
    // Only synchronous commit is advertised and no retaining support is listed, even though commit
    // and abort retaining succeed in the next test.
    EXPECT_EQ(info.grfTCSupported, static_cast<DWORD>(XACTTC_SYNC));
    EXPECT_EQ(info.grfRMSupported, 0u);
    EXPECT_EQ(info.grfTCSupportedRetaining, 0u);
    EXPECT_EQ(info.grfRMSupportedRetaining, 0u);
    uint32_t handle = 0;
    // The unit of work's first four bytes hold the transaction handle; memcpy reads them without
    // assuming rgb is aligned.
    std::memcpy(&handle, info.uow.rgb, sizeof handle);
    EXPECT_NE(handle, 0u) << "the unit of work starts with the transaction's handle";

    std::vector<SeenTransaction> seen = Transactions(*db);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].IsolationMode, c.IsolationMode);
    EXPECT_EQ(seen[0].ReadOnly, c.ReadOnly);
    EXPECT_EQ(seen[0].LockTimeout, c.LockTimeout);

    // Each case commits, so the next one starts with nothing active.
    EXPECT_EQ(session->Commit(FALSE, XACTTC_NONE, 0), S_OK);
    EXPECT_TRUE(Transactions(*db).empty());
  }
}

TEST_F(SessionTransactionsTest, CommitAndAbortFollowTheirFlags) {
  Ptr<ITransaction> transaction;
  ASSERT_EQ(session->QueryInterface(IID_ITransaction, transaction.OutVoid()), S_OK);
  struct Step {
    const char* Name;
    std::function<HRESULT()> Call;
    HRESULT Result;
    const char* Message;
    bool ActiveAfter;
  } steps[] = {
      {"start", [&] { return session->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr); }, S_OK,
       "<none>", true},
      {"asynchronous commit is refused and commits nothing",
       [&] { return session->Commit(FALSE, XACTTC_ASYNC_PHASEONE, 0); }, XACT_E_NOTSUPPORTED, "<none>", true},
      {"phase-one commit is refused", [&] { return transaction->Commit(FALSE, XACTTC_SYNC_PHASEONE, 0); },
       XACT_E_NOTSUPPORTED, "<none>", true},
      {"a second start is refused",
       [&] { return session->StartTransaction(ISOLATIONLEVEL_REPEATABLEREAD, 0, nullptr, nullptr); },
       XACT_E_XTIONEXISTS, "Transaction is active", true},
      {"commit retaining", [&] { return transaction->Commit(TRUE, XACTTC_SYNC, 0); }, S_OK, "<none>", true},
      {"abort retaining", [&] { return transaction->Abort(nullptr, TRUE, FALSE); }, S_OK, "<none>", true},
      {"commit through ITransaction", [&] { return transaction->Commit(FALSE, XACTTC_SYNC, 0); }, S_OK, "<none>",
       false},
      {"abort with nothing active", [&] { return session->Abort(nullptr, FALSE, FALSE); }, XACT_E_NOTRANSACTION,
       "Transaction is not active", false},
      {"commit with nothing active", [&] { return session->Commit(FALSE, XACTTC_NONE, 0); }, XACT_E_NOTRANSACTION,
       "Transaction is not active", false},
      {"unknown isolation level", [&] { return session->StartTransaction(0x1234, 0, nullptr, nullptr); },
       XACT_E_ISOLATIONLEVEL, "<none>", false},
      {"isolation flags", [&] { return session->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 1, nullptr, nullptr); },
       XACT_E_NOISORETAIN, "<none>", false},
      {"start again", [&] { return session->StartTransaction(ISOLATIONLEVEL_UNSPECIFIED, 0, nullptr, nullptr); },
       S_OK, "<none>", true},
      {"abort", [&] { return session->Abort(nullptr, FALSE, TRUE); }, S_OK, "<none>", false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    EXPECT_EQ(s.Call(), s.Result);
    EXPECT_EQ(TakeErrorDescription(), s.Message);
    EXPECT_EQ(Active(), s.ActiveAfter);
    EXPECT_EQ(Transactions(*db).size(), s.ActiveAfter ? 1u : 0u);
  }

  // The refused second start left the first transaction as it was.
  ASSERT_EQ(session->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr), S_OK);
  // A second start at another level is refused, and the info below still shows the first
  // transaction's read committed level.
  EXPECT_EQ(session->StartTransaction(ISOLATIONLEVEL_SERIALIZABLE, 0, nullptr, nullptr), XACT_E_XTIONEXISTS);
  XACTTRANSINFO info;
  ASSERT_EQ(Info(info), S_OK);
  EXPECT_EQ(info.isoLevel, ISOLATIONLEVEL_READCOMMITTED);
  EXPECT_EQ(session->Commit(FALSE, XACTTC_SYNC, 0), S_OK);

  // Without a transaction the information is filled, then refused.
  EXPECT_EQ(Info(info), XACT_E_NOTRANSACTION);
  EXPECT_EQ(TakeErrorDescription(), "Transaction is not active");
  // Although the call is refused, the structure still reports read committed and synchronous
  // commit support.
  EXPECT_EQ(info.isoLevel, ISOLATIONLEVEL_READCOMMITTED);
  EXPECT_EQ(info.grfTCSupported, static_cast<DWORD>(XACTTC_SYNC));
  EXPECT_EQ(info.isoFlags, 0u);
  // A null structure is rejected with E_INVALIDARG.
  EXPECT_EQ(session->GetTransactionInfo(nullptr), E_INVALIDARG);
}

TEST_F(SessionTransactionsTest, ASessionKeepsItsDataSourceConnectedUntilItIsReleased) {
  // The test drops its own data source reference first, so only the session holds the connection;
  // a transaction can still start on it.
  datasource.Reset();
  ASSERT_EQ(session->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr), S_OK)
      << TakeErrorDescription();
  EXPECT_EQ(Transactions(*db).size(), 1u);
  Ptr<IGetDataSource> getDatasource;
  ASSERT_EQ(session->QueryInterface(IID_IGetDataSource, getDatasource.OutVoid()), S_OK);
  Ptr<IDBInitialize> parent;
  ASSERT_EQ(getDatasource->GetDataSource(IID_IDBInitialize, parent.OutUnknown()), S_OK);
  // While the session exists, Uninitialize is refused with DB_E_OBJECTOPEN and the attachment
  // stays.
  EXPECT_EQ(parent->Uninitialize(), DB_E_OBJECTOPEN);
  parent.Reset();
  getDatasource.Reset();
  // The attachment disappears only once parent, getDatasource and session have all been released.
  session.Reset();
  EXPECT_TRUE(Attachments(*db).empty()) << "the last reference gone, the connection is closed";
}

// Dispatches the thread's messages until Done or the time runs out.
bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
  // Done is checked before every pass and once more after the loop, so the result reflects the
  // state at return even if the limit has run out. Each pass empties the queue and then sleeps 5
  // ms.
  auto end = Clock::now() + Limit;
  MSG msg;
  while (!Done() && Clock::now() < end) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
  return Done();
}

TEST_F(SessionTransactionsTest, IdleTimeoutThroughTheOptionsObjectEndsTheTransaction) {
  // A null out parameter is rejected before any options object is handed out.
  EXPECT_EQ(session->GetOptionsObject(nullptr), E_INVALIDARG);
  Ptr<ITransactionOptions> options;
  ASSERT_EQ(session->GetOptionsObject(options.Out()), S_OK);
  XACTOPT read;
  std::memset(&read, 0xAB, sizeof read);
  // The 0xAB fill shows that GetOptions writes both fields: a fresh object has timeout 0 and a
  // zeroed description.
  ASSERT_EQ(options->GetOptions(&read), S_OK);
  EXPECT_EQ(read.ulTimeout, 0u);
  EXPECT_EQ(std::string(read.szDescription, 4), std::string(4, '\0'));

  XACTOPT written{};
  written.ulTimeout = 0xFFFFFFF0u;  // beyond the timer's range: read back as given
  std::strcpy(written.szDescription, "nightly load");
  ASSERT_EQ(options->SetOptions(&written), S_OK);
  ASSERT_EQ(options->GetOptions(&read), S_OK);
  EXPECT_EQ(read.ulTimeout, 0xFFFFFFF0u);
  EXPECT_STREQ(read.szDescription, "nightly load");
  // 200 ms is the timeout kept for the rest of the test, and a later session reads it back.
  written.ulTimeout = 200;
  ASSERT_EQ(options->SetOptions(&written), S_OK);

  ASSERT_EQ(session->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr), S_OK);
  // 700 ms of plain Sleep is more than three times the timeout, yet no messages are dispatched
  // meanwhile.
  Sleep(700);
  EXPECT_TRUE(Active()) << "the timer fires only while the thread dispatches its messages";
  // Pumping for up to ten seconds must end the transaction; Done polls GetTransactionInfo through
  // Active on each pass.
  EXPECT_TRUE(PumpUntil([&] { return !Active(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(Transactions(*db).empty()) << "ended at the server too";

  // The options belong to the data source's transaction: every session sees them.
  Ptr<ITransactionLocal> second;
  // A second session on the same data source reads back the 200 ms and the description that the
  // first one set.
  CreateTransactionSession(datasource.Get(), second);
  Ptr<ITransactionOptions> secondOptions;
  ASSERT_EQ(second->GetOptionsObject(secondOptions.Out()), S_OK);
  ASSERT_EQ(secondOptions->GetOptions(&read), S_OK);
  EXPECT_EQ(read.ulTimeout, 200u);
  EXPECT_STREQ(read.szDescription, "nightly load");
  EXPECT_EQ(options->SetOptions(nullptr), E_INVALIDARG);
}

}  // namespace
