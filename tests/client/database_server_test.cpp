// Connections through the loopback server, where passwords are checked.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBErrors.h"
#include "IBTransaction.h"
#include "TestDatabase.h"
#include "TestServer.h"

namespace {

using zib::test::TestDatabase;

class DatabaseServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZIB_REQUIRE_SERVER();
    // Replaces any path that FakeClient::Use set for a fake build before this suite's components
    // load the client library.
    SetClientLibraryPath("");
  }

  // Dialect 3 is asked for so that a dialect-one database can show the lowering. The password goes
  // straight into Params, because with the login prompt off those lines are what the attach sends.
  static std::unique_ptr<TIBDatabase> NewDatabase(const TestDatabase& File, const std::string& Password) {
    auto db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName(File.ConnectionString());
    db->SetLoginPrompt(false);
    db->SetSQLDialect(3);
    db->SetParams({"user_name=" + std::string(zib::test::kServerUser), "password=" + Password});
    return db;
  }
};

// A full attach, start, commit and detach cycle against the server. DBSQLDialect here is the
// dialect read back from the database, not the one requested.
TEST_F(DatabaseServerTest, AttachesAsSysdba) {
  auto file = TestDatabase::CreateOnServer();
  auto db = NewDatabase(file, zib::test::kServerPassword);
  db->Open();
  EXPECT_EQ(db->DBSQLDialect(), 3);
  TIBTransaction tr(db.get());
  db->SetDefaultTransaction(&tr);
  tr.StartTransaction();
  tr.Commit();
  db->Close();
}

// The server's own message text, SQL code and primary error code reach EIBInterBaseError
// unchanged. The final check shows that a refused attach leaves the component closed.
TEST_F(DatabaseServerTest, WrongPasswordGivesTheServersMessage) {
  auto file = TestDatabase::CreateOnServer();
  auto db = NewDatabase(file, "not-the-password");
  try {
    db->Open();
    FAIL() << "connected with a wrong password";
  } catch (const EIBInterBaseError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Your user name and password are not defined. Ask your database administrator to set up a Firebird "
              "login");
    EXPECT_EQ(e.SQLCode, -902);
    EXPECT_EQ(e.ServerErrorCode, 335544472);
  }
  EXPECT_FALSE(db->Connected());
}

// Unlike NewDatabase, this does not switch the login prompt off, so OnLogin runs and fills in the
// password that Params lacks. The server accepting it shows that the handler's password reaches
// the attach.
TEST_F(DatabaseServerTest, LoginStepSuppliesThePassword) {
  auto file = TestDatabase::CreateOnServer();
  TIBDatabase db;
  db.SetDatabaseName(file.ConnectionString());
  db.SetParams({"user_name=SYSDBA"});
  db.OnLogin = [](TIBDatabase&, std::string&, std::string& Password) {
    Password = zib::test::kServerPassword;
    return true;
  };
  db.Open();
  EXPECT_TRUE(db.Connected());
}

// Both the dialect read from the database and the requested 3 come down to 1, and the downgrade
// warning fires exactly once.
TEST_F(DatabaseServerTest, DialectOneDatabaseLowersTheDialect) {
  zib::test::DatabaseOptions options;
  options.dialect = 1;
  auto file = TestDatabase::CreateOnServer("", options);
  auto db = NewDatabase(file, zib::test::kServerPassword);
  int warnings = 0;
  db->OnDialectDowngradeWarning = [&](TComponent&) { ++warnings; };
  db->Open();
  EXPECT_EQ(db->DBSQLDialect(), 1);
  EXPECT_EQ(db->SQLDialect(), 1);
  EXPECT_EQ(warnings, 1);
}

}  // namespace
