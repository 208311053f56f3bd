// Connections and transactions over the fake client library: the blocks they
// send, the failures the real server cannot be made to produce, and the
// bookkeeping between databases, transactions and their clients.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client_error_fixture.h"
#include "fake_client.h"
#include "IBBase.h"
#include "IBDatabase.h"
#include "IBErrors.h"
#include "IBTransaction.h"

namespace {

constexpr intptr_t kLockConflict = 335544345;

class DatabaseFakeTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = FakeClient::Use(FAKE_CLIENT_FULL); }

  std::unique_ptr<TIBDatabase> NewDatabase(const std::string& Name = "fake.fdb") {
    auto db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName(Name);
    db->SetLoginPrompt(false);
    db->SetParams({"user_name=SYSDBA", "password=pw"});
    return db;
  }

  // Dispatches the thread's messages until Done or the time runs out;
  // returns the number of timer messages seen.
  static int Pump(const std::function<bool()>& Done, std::chrono::milliseconds Limit) {
    auto end = std::chrono::steady_clock::now() + Limit;
    int timerMessages = 0;
    MSG msg;
    while (!Done() && std::chrono::steady_clock::now() < end) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        timerMessages += msg.message == WM_TIMER;
        DispatchMessageA(&msg);
      }
      Sleep(5);
    }
    return timerMessages;
  }

  FakeClient fake;
};

TEST_F(DatabaseFakeTest, AttachAndStartSendTheBlocks) {
  auto db1 = NewDatabase("one.fdb");
  auto db2 = NewDatabase("two.fdb");
  db1->Open();
  db2->Open();
  EXPECT_EQ(fake.LastBlock("dpb"), std::string("\x01\x1c\x06SYSDBA\x1d\x02pw", 13));
  EXPECT_EQ(db2->DPBLength(), 13);  // 1 + 8 + 2 + 2

  TIBTransaction tr;
  tr.AddDatabase(db1.get());
  tr.AddDatabase(db2.get());
  tr.SetParams({"read_committed", "nowait"});
  tr.StartTransaction();
  // One 24-byte entry per database, in list order, each with the block.
  ASSERT_EQ(fake.fake_last_teb_count(), 2);
  EXPECT_EQ(fake.fake_last_teb_database(0), db1->Handle());
  EXPECT_EQ(fake.fake_last_teb_database(1), db2->Handle());
  EXPECT_EQ(fake.LastBlock("tpb"), std::string("\x03\x0f\x07"));
  tr.Commit();

  tr.SetParams({});
  tr.StartTransaction();
  EXPECT_EQ(fake.LastBlock("tpb"), "");
  EXPECT_EQ(tr.TPBLength(), 0);
  tr.Rollback();
}

TEST_F(DatabaseFakeTest, BadParameterLineStopsBeforeTheLibrary) {
  auto db = NewDatabase();
  db->SetParams({"user_name=SYSDBA", "page_size=4096"});
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(ClientErrorOf([&] { db->Open(); }), 11);
  EXPECT_EQ(fake.fake_call_count("isc_attach_database"), 0);
  db->Params().Put(1, "lc_ctype=UTF8");
  db->Open();
  EXPECT_EQ(fake.LastBlock("dpb"), std::string("\x01\x1c\x06SYSDBA\x30\x04UTF8", 15));

  TIBTransaction tr;
  db->SetDefaultTransaction(&tr);
  tr.SetParams({"autocommit"});
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(ClientErrorOf([&] { tr.StartTransaction(); }), 13);
  EXPECT_EQ(fake.fake_call_count("isc_start_multiple"), 0);
  tr.SetParams({"concurrency"});
  tr.StartTransaction();
  EXPECT_EQ(fake.LastBlock("tpb"), std::string("\x03\x02"));
}

TEST_F(DatabaseFakeTest, RefusedOperationsGiveTheirClientErrors) {
  auto db = NewDatabase();
  TIBTransaction tr;
  TIBBase link(nullptr);
  struct Case {
    const char* Name;
    int Code;
    std::function<void()> Action;
  } closed[] = {
      {"start without databases", 21, [&] { tr.StartTransaction(); }},
      {"commit while inactive", 18, [&] { tr.Commit(); }},
      {"link without database", 24, [&] { link.RequireDatabase(); }},
      {"link without transaction", 25, [&] { link.RequireTransaction(); }},
      {"negative idle time", 20, [&] { db->SetIdleTimer(-1); }},
      {"dialect 0", 87, [&] { db->SetSQLDialect(0); }},
      {"start on a closed database", 15, [&] { tr.AddDatabase(db.get()); tr.StartTransaction(); }},
      {"connect without a name", 17, [&] { TIBDatabase unnamed; unnamed.SetLoginPrompt(false); unnamed.Open(); }},
  };
  for (const auto& c : closed) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ClientErrorOf(c.Action), c.Code);
  }
  db->Open();
  tr.StartTransaction();
  link.SetDatabase(db.get());
  link.SetTransaction(&tr);
  Case open[] = {
      {"name of an open database", 16, [&] { db->SetDatabaseName("other.fdb"); }},
      {"params of an open database", 16, [&] { db->Params().Add("lc_ctype=UTF8"); }},
      {"params of an active transaction", 19, [&] { tr.Params().Clear(); }},
      {"second start", 19, [&] { tr.StartTransaction(); }},
      {"dialect above the database's", 87, [&] { db->SetSQLDialect(4); }},
  };
  for (const auto& c : open) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ClientErrorOf(c.Action), c.Code);
  }
  EXPECT_EQ(db->SQLDialect(), 1);
  EXPECT_EQ(db->Params().Count(), 2);
  EXPECT_NO_THROW(link.RequireTransaction());
  EXPECT_EQ(*link.DatabaseHandleAddress(), db->Handle());
  tr.Commit();
}

TEST_F(DatabaseFakeTest, FailedCallsLeaveNoHandle) {
  struct Case {
    const char* Name;
    const char* Entry;
    bool Connected;  // afterwards
  } cases[] = {
      {"attach fails", "isc_attach_database", false},
      // Not left half open: the attachment made is detached again.
      {"dialect request fails", "isc_database_info", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto db = NewDatabase();
    fake.FailNext(c.Entry, kLockConflict, "lock conflict on no wait transaction.");
    try {
      db->Open();
      ADD_FAILURE() << "no error";
    } catch (const EIBInterBaseError& e) {
      EXPECT_STREQ(e.what(), "lock conflict on no wait transaction");
      EXPECT_EQ(e.ServerErrorCode, kLockConflict);
    }
    EXPECT_EQ(db->Connected(), c.Connected);
    EXPECT_EQ(db->Handle(), 0u);
    EXPECT_EQ(fake.fake_open_attachments(), 0);
  }

  auto db = NewDatabase();
  db->Open();
  TIBTransaction tr;
  db->SetDefaultTransaction(&tr);
  fake.FailNext("isc_start_multiple", kLockConflict);
  EXPECT_THROW(tr.StartTransaction(), EIBInterBaseError);
  EXPECT_FALSE(tr.Active());
  EXPECT_EQ(fake.fake_open_transactions(), 0);

  // Without force a failed end keeps the transaction and the connection.
  tr.StartTransaction();
  fake.FailNext("isc_commit_transaction", kLockConflict);
  EXPECT_THROW(tr.Commit(), EIBInterBaseError);
  EXPECT_TRUE(tr.Active());
  tr.Rollback();
  fake.FailNext("isc_detach_database", kLockConflict);
  EXPECT_THROW(db->Close(), EIBInterBaseError);
  EXPECT_TRUE(db->Connected());
  db->Close();
  EXPECT_EQ(fake.fake_open_attachments(), 0);
}

TEST_F(DatabaseFakeTest, ForcedEndsNeverRaise) {
  auto db = NewDatabase();
  db->Open();
  TIBTransaction tr;
  db->SetDefaultTransaction(&tr);
  TIBBase link(nullptr);
  link.SetDatabase(db.get());
  auto fail = [] { throw EIBClientError(ceSQLOpen, "IBSQL Open"); };
  link.OnTransactionEnding = fail;
  link.OnTransactionEnded = fail;
  link.OnDatabaseClosing = fail;
  link.OnDatabaseClosed = fail;
  // A later client is still told everything.
  TIBBase other(nullptr);
  other.SetDatabase(db.get());
  std::vector<std::string> told;
  other.OnTransactionEnded = [&] { told.push_back("TransactionEnded"); };
  other.OnDatabaseClosed = [&] { told.push_back("DatabaseClosed"); };
  tr.StartTransaction();

  // A failed commit falls back to a rollback; then the detach fails too.
  fake.FailNext("isc_commit_transaction", kLockConflict);
  fake.FailNext("isc_detach_database", kLockConflict);
  EXPECT_NO_THROW(db->ForceDisconnect());
  EXPECT_FALSE(tr.Active());
  EXPECT_FALSE(db->Connected());
  EXPECT_EQ(fake.fake_call_count("isc_rollback_transaction"), 1);
  EXPECT_EQ(fake.fake_open_transactions(), 0);
  EXPECT_EQ(told, (std::vector<std::string>{"TransactionEnded", "DatabaseClosed"}));
}

// A retaining default action would keep the transaction open past its
// database's detach; a forced end finishes it in full instead.
TEST_F(DatabaseFakeTest, ForcedEndWithRetainingActionEndsTheTransaction) {
  for (TTransactionAction action : {TACommitRetaining, TARollbackRetaining}) {
    SCOPED_TRACE(action);
    auto db = NewDatabase();
    db->Open();
    auto tr = std::make_unique<TIBTransaction>(db.get());
    db->SetDefaultTransaction(tr.get());
    tr->SetDefaultAction(action);
    tr->StartTransaction();
    db->Close();
    EXPECT_FALSE(tr->Active());
    EXPECT_EQ(fake.fake_open_transactions(), 0);
    EXPECT_EQ(fake.fake_open_attachments(), 0);
  }
  EXPECT_EQ(fake.fake_call_count("isc_commit_transaction"), 1);
  EXPECT_EQ(fake.fake_call_count("isc_rollback_transaction"), 1);
}

TEST_F(DatabaseFakeTest, DestroyingEndsAndDetaches) {
  auto db = NewDatabase();
  db->Open();
  auto* tr = new TIBTransaction(db.get());  // owned by the database
  db->SetDefaultTransaction(tr);
  tr->SetDefaultAction(TARollback);
  tr->StartTransaction();
  TIBBase link(nullptr);
  bool freed = false;
  link.OnDatabaseFreed = [&] { freed = true; };
  link.SetDatabase(db.get());
  EXPECT_EQ(link.Transaction(), tr);
  db.reset();
  EXPECT_TRUE(freed);
  EXPECT_EQ(link.Database(), nullptr);
  EXPECT_EQ(link.Transaction(), nullptr);
  EXPECT_EQ(fake.fake_call_count("isc_rollback_transaction"), 1);
  EXPECT_EQ(fake.fake_open_transactions(), 0);
  EXPECT_EQ(fake.fake_open_attachments(), 0);
}

TEST_F(DatabaseFakeTest, DialectIsReadAndLowered) {
  struct Case {
    const char* Name;
    int Reported;  // 0: the reply lacks the item
    int Dialect;
  } cases[] = {{"dialect 3", 3, 3}, {"dialect 1", 1, 1}, {"no dialect item", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fake.fake_set_dialect(c.Reported);
    auto db = NewDatabase();
    db->SetSQLDialect(3);
    int warnings = 0;
    db->OnDialectDowngradeWarning = [&](TComponent&) { ++warnings; };
    db->Open();
    EXPECT_EQ(db->DBSQLDialect(), c.Dialect);
    EXPECT_EQ(db->SQLDialect(), c.Dialect);
    EXPECT_EQ(warnings, c.Dialect < 3 ? 1 : 0);
    db->Close();
    EXPECT_EQ(db->DBSQLDialect(), 1);
    EXPECT_EQ(db->SQLDialect(), c.Dialect);
  }
}

TEST_F(DatabaseFakeTest, ConnectEventsAndClientNotices) {
  auto db = NewDatabase();
  std::vector<std::string> events;
  db->BeforeConnect = [&](TComponent&) { events.push_back("BeforeConnect"); };
  db->AfterConnect = [&](TComponent&) { events.push_back("AfterConnect"); };
  db->BeforeDisconnect = [&](TComponent&) { events.push_back("BeforeDisconnect"); };
  db->AfterDisconnect = [&](TComponent&) { events.push_back("AfterDisconnect"); };
  TIBTransaction tr;
  db->SetDefaultTransaction(&tr);
  TIBBase link(nullptr);
  link.SetTransaction(&tr);  // finds the database through the transaction
  EXPECT_EQ(link.Database(), db.get());
  link.OnDatabaseClosing = [&] { events.push_back("DatabaseClosing"); };
  link.OnDatabaseClosed = [&] { events.push_back("DatabaseClosed"); };
  link.OnTransactionEnding = [&] { events.push_back("TransactionEnding"); };
  link.OnTransactionEnded = [&] { events.push_back("TransactionEnded"); };

  db->SetConnected(true);
  db->SetConnected(true);  // no change, no events
  tr.SetActive(true);
  tr.CommitRetaining();  // clients are not told
  tr.SetActive(false);   // rolls back
  db->SetConnected(false);
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeConnect", "AfterConnect", "TransactionEnding",
                                               "TransactionEnded", "BeforeDisconnect", "DatabaseClosing",
                                               "DatabaseClosed", "AfterDisconnect"}));
  EXPECT_EQ(fake.fake_call_count("isc_rollback_transaction"), 1);
}

TEST_F(DatabaseFakeTest, DefaultsAndSlotLists) {
  auto db = NewDatabase();
  TIBTransaction* internal = db->InternalTransaction();
  ASSERT_NE(internal, nullptr);
  EXPECT_EQ(internal->DefaultDatabase(), db.get());
  EXPECT_GE(db->FindTransaction(internal), 0);
  EXPECT_EQ(db->FindDefaultTransaction(), nullptr);  // never the internal one

  auto a = std::make_unique<TIBTransaction>();
  auto b = std::make_unique<TIBTransaction>();
  a->SetDefaultDatabase(db.get());
  EXPECT_EQ(db->FindDefaultTransaction(), a.get());
  db->SetDefaultTransaction(b.get());
  EXPECT_EQ(db->FindDefaultTransaction(), b.get());
  EXPECT_EQ(b->FindDefaultDatabase(), db.get());
  // Replacing the default drops b from the list (its default database is not db)
  // but keeps a (whose default database is db).
  db->SetDefaultTransaction(a.get());
  EXPECT_EQ(db->FindTransaction(b.get()), -1);
  EXPECT_EQ(b->DatabaseCount(), 0);
  EXPECT_GE(db->FindTransaction(a.get()), 0);

  // A link without a database gets the transaction's new default database.
  TIBBase link(nullptr);
  link.SetTransaction(b.get());
  EXPECT_EQ(link.Database(), nullptr);
  b->SetDefaultDatabase(db.get());
  EXPECT_EQ(link.Database(), db.get());

  // Freeing the default transaction clears it everywhere.
  bool told = false;
  TIBBase linkA(nullptr);
  linkA.SetTransaction(a.get());
  linkA.OnTransactionFreed = [&] { told = true; };
  int slotOfA = db->FindTransaction(a.get());
  a.reset();
  EXPECT_TRUE(told);
  EXPECT_EQ(linkA.Transaction(), nullptr);
  EXPECT_EQ(db->DefaultTransaction(), nullptr);
  EXPECT_EQ(db->Transactions(slotOfA), nullptr);
  // The empty slot is taken by the next transaction added.
  TIBTransaction c;
  EXPECT_EQ(db->AddTransaction(&c), slotOfA);
  EXPECT_EQ(c.AddDatabase(db.get()), c.AddDatabase(db.get()));
  db.reset();
  EXPECT_EQ(b->DefaultDatabase(), nullptr);
  EXPECT_EQ(c.DatabaseCount(), 0);
}

// Listing a database in a transaction, or a transaction in a database, links
// both ways: the database's close ends the transaction, and whichever goes
// first leaves nothing behind in the other's list.
TEST_F(DatabaseFakeTest, LinkingFromEitherSideListsBoth) {
  struct Case {
    const char* Name;
    std::function<void(TIBDatabase&, TIBTransaction&)> Link;
  } cases[] = {
      {"transaction adds the database", [](TIBDatabase& d, TIBTransaction& t) { t.AddDatabase(&d); }},
      {"database adds the transaction", [](TIBDatabase& d, TIBTransaction& t) { d.AddTransaction(&t); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto tr = std::make_unique<TIBTransaction>();
    auto db = NewDatabase();
    db->Open();
    c.Link(*db, *tr);
    EXPECT_GE(db->FindTransaction(tr.get()), 0);
    EXPECT_GE(tr->FindDatabase(db.get()), 0);
    tr->StartTransaction();
    db->Close();
    EXPECT_FALSE(tr->Active());
    EXPECT_EQ(fake.fake_open_transactions(), 0);

    db.reset();
    EXPECT_EQ(tr->DatabaseCount(), 0);
    db = NewDatabase();
    c.Link(*db, *tr);
    tr.reset();
    EXPECT_EQ(db->TransactionCount(), 1);  // the internal transaction
    db->Open();
    db->Close();
  }
}

// A component freed on another thread than the one that started its idle
// timer stops the timer too: its thread gets no further ticks.
TEST_F(DatabaseFakeTest, IdleTimerStoppedFromAnotherThread) {
  std::unique_ptr<TIBTransaction> tr;
  std::promise<void> started, freed;
  int ticksAfterFree = -1;
  std::thread owner([&] {
    tr = std::make_unique<TIBTransaction>();
    tr->SetIdleTimer(10);
    started.set_value();
    freed.get_future().wait();
    ticksAfterFree = Pump([] { return false; }, std::chrono::milliseconds(100));
  });
  started.get_future().wait();
  tr.reset();
  freed.set_value();
  owner.join();
  EXPECT_EQ(ticksAfterFree, 0);
}

// An idle handler's failure has no caller to go to: it stays in the timer's
// dispatch instead of unwinding through the thread's message loop.
TEST_F(DatabaseFakeTest, IdleHandlerFailureStaysInTheTimer) {
  auto db = NewDatabase();
  db->Open();
  db->OnIdleTimer = [](TComponent&) { throw 42; };
  db->SetIdleTimer(10);
  EXPECT_NO_THROW(Pump([&] { return !db->Connected(); }, std::chrono::seconds(10)));
  EXPECT_FALSE(db->Connected());
}

TEST_F(DatabaseFakeTest, LoginStep) {
  auto db = NewDatabase();
  db->SetLoginPrompt(true);
  db->SetParams({"user_name=sysdba"});

  // Without a handler nobody is asked: Params as they stand.
  db->Open();
  EXPECT_EQ(fake.LastBlock("dpb"), std::string("\x01\x1c\x06sysdba", 9));
  db->Close();

  std::string seenUser;
  db->OnLogin = [&](TIBDatabase&, std::string& User, std::string& Password) {
    seenUser = User;
    User = "SYSDBA";
    Password = "secret";
    return true;
  };
  db->Open();
  EXPECT_EQ(seenUser, "sysdba");
  EXPECT_EQ(fake.LastBlock("dpb"), std::string("\x01\x1c\x06SYSDBA\x1d\x06secret", 17));
  EXPECT_EQ(db->Params().Lines(), std::vector<std::string>{"user_name=sysdba"});
  db->Close();

  db->OnLogin = [](TIBDatabase&, std::string&, std::string&) { return false; };
  int calls = fake.fake_call_count("isc_attach_database");
  try {
    db->Open();
    FAIL() << "no error";
  } catch (const EIBClientError& e) {
    EXPECT_EQ(e.SQLCode, ceOperationCancelled);
    EXPECT_STREQ(e.what(), "Operation cancelled at user's request");
  }
  EXPECT_EQ(fake.fake_call_count("isc_attach_database"), calls);

  // The login's block is not reused once the prompt is off.
  db->SetLoginPrompt(false);
  db->Open();
  EXPECT_EQ(fake.LastBlock("dpb"), std::string("\x01\x1c\x06sysdba", 9));
}

}  // namespace
