#include "FbClient.h"
#include "TestDatabase.h"
#include "TestServer.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

namespace zib::test {
namespace {

// Connects with plain client calls, as any program would.
std::string QueryOverServer(const std::string& connection, const std::string& password,
                            const char* sql) {
  isc_db_handle db = Attach(connection, kServerUser, password);
  ISC_STATUS_ARRAY status{};
  isc_tr_handle tr = 0;
  Fb().isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
  Check(status, "start transaction");
  isc_stmt_handle stmt = 0;
  Fb().isc_dsql_allocate_statement(status, &db, &stmt);
  Check(status, "allocate");
  XSQLDA sqlda{};
  sqlda.version = SQLDA_VERSION1;
  sqlda.sqln = 1;
  Fb().isc_dsql_prepare(status, &tr, &stmt, 0, sql, 3, &sqlda);
  Check(status, sql);
  char buffer[sizeof(short) + 64];
  short null = 0;
  sqlda.sqlvar[0].sqltype = SQL_VARYING | 1;
  sqlda.sqlvar[0].sqllen = 64;
  sqlda.sqlvar[0].sqldata = buffer;
  sqlda.sqlvar[0].sqlind = &null;
  Fb().isc_dsql_execute(status, &tr, &stmt, SQLDA_VERSION1, nullptr);
  Check(status, sql);
  Fb().isc_dsql_fetch(status, &stmt, SQLDA_VERSION1, &sqlda);
  Check(status, "fetch");
  short length;
  std::memcpy(&length, buffer, sizeof length);
  std::string value(buffer + sizeof length, length);
  Fb().isc_dsql_free_statement(status, &stmt, DSQL_drop);
  Fb().isc_commit_transaction(status, &tr);
  Fb().isc_detach_database(status, &db);
  return value;
}

TEST(ServerDatabaseTest, ConnectsOverLoopbackWithPassword) {
  ZIB_REQUIRE_SERVER();
  auto db = TestDatabase::CreateOnServer(
      "create table t (i integer, s varchar(10)); insert into t values (7, 'sete');");
  ASSERT_EQ(db.ConnectionString(), "localhost:" + db.Path());

  EXPECT_EQ(QueryOverServer(db.ConnectionString(), kServerPassword,
                            "select s || i from t"),
            "sete7");
  EXPECT_EQ(QueryOverServer(db.ConnectionString(), kServerPassword,
                            "select mon$remote_protocol from mon$attachments where mon$attachment_id = current_connection"),
            "TCPv4");

  // The file is the server's own, so the server can always reopen it.
  struct stat info{};
  ASSERT_EQ(stat(db.Path().c_str(), &info), 0);
  const passwd* account = getpwnam(kServerUserName);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(info.st_uid, account->pw_uid);
}

TEST(ServerDatabaseTest, RejectsWrongPassword) {
  ZIB_REQUIRE_SERVER();
  auto db = TestDatabase::CreateOnServer();
  EXPECT_THROW(QueryOverServer(db.ConnectionString(), "wrong", "select 1 from rdb$database"), FbError);
}

TEST(ServerDatabaseTest, RemovesWhatItCreated) {
  ZIB_REQUIRE_SERVER();
  std::string folder;
  {
    auto db = TestDatabase::CreateOnServer("create table t (i integer);");
    folder = db.Folder();
    ASSERT_TRUE(std::filesystem::exists(db.Path()));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace zib::test
