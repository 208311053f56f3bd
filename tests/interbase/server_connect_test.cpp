// The InterBase data source through the loopback server: a server prefix in
// Location joined to the path in Data Source, the user name upper-cased and
// the password sent exactly as given.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "connection_fixture.h"
#include "TestServer.h"
#include "zibtext.h"

namespace {

using zib::test::TestDatabase;

class ServerConnectionTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    ZIB_REQUIRE_SERVER();
    db = std::make_unique<TestDatabase>(TestDatabase::CreateOnServer());
  }
  std::vector<InitProperty> Properties(const char16_t* user, const char16_t* password) {
    return {{DBPROP_INIT_LOCATION, u"localhost:"},
            {DBPROP_INIT_DATASOURCE, zib::Utf8ToUtf16(db->Path())},
            {DBPROP_AUTH_USERID, user},
            {DBPROP_AUTH_PASSWORD, password}};
  }

  std::unique_ptr<TestDatabase> db;
};

TEST_F(ServerConnectionTest, LowerCaseUserConnectsThroughTheServer) {
  Ptr<IDBInitialize> datasource;
  Connect(Properties(u"sysdba", u"quillstem"), datasource);
  std::vector<SeenAttachment> seen = Attachments(*db);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].User, "SYSDBA");
  EXPECT_TRUE(seen[0].Remote);
  EXPECT_EQ(datasource->Uninitialize(), S_OK);
  EXPECT_TRUE(Attachments(*db).empty());
}

TEST_F(ServerConnectionTest, RefusedLoginsAreAuthenticationFailures) {
  struct Case {
    const char* Name;
    const char16_t* User;
    const char16_t* Password;
  } cases[] = {
      {"another password", u"sysdba", u"wrong"},
      {"the password in other letters: sent as given", u"sysdba", u"QUILLSTEM"},
      {"unknown user", u"nobody_here", u"quillstem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ptr<IDBInitialize> datasource;
    CreateDatasource(datasource);
    SetInit(datasource.Get(), Properties(c.User, c.Password));
    EXPECT_EQ(datasource->Initialize(), DB_SEC_E_AUTH_FAILED);
    EXPECT_EQ(TakeErrorDescription(),
              "Your user name and password are not defined. Ask your database administrator to set up a Firebird "
              "login");
    EXPECT_TRUE(Attachments(*db).empty());
    SetInit(datasource.Get(), {{DBPROP_AUTH_USERID, u"sysdba"}, {DBPROP_AUTH_PASSWORD, u"quillstem"}});
    EXPECT_EQ(datasource->Initialize(), S_OK) << TakeErrorDescription();
  }
}

// The password goes as UTF-8 bytes whatever the process locale (this one
// keeps the C locale), so the server's check of them passes.
TEST_F(ServerConnectionTest, PasswordOutsideAsciiLogsIn) {
  const std::string user = "ZIB_ACCENT_" + std::to_string(getpid());
  // isql in UTF-8, so that the server stores the password's UTF-8 bytes.
  auto isql = [&](const std::string& statement) {
    const std::string command = "echo \"" + statement + ";\" | isql-fb -q -ch UTF8 -user " + db->User() +
                                " -password " + db->Password() + " '" + db->ConnectionString() + "' >/dev/null 2>&1";
    return std::system(command.c_str());
  };
  ASSERT_EQ(isql("create user " + user + " password 'sënhä-ção'"), 0);
  Ptr<IDBInitialize> datasource;
  CreateDatasource(datasource);
  SetInit(datasource.Get(), Properties(zib::Utf8ToUtf16(user).c_str(), u"sënhä-ção"));
  EXPECT_EQ(datasource->Initialize(), S_OK) << TakeErrorDescription();
  std::vector<SeenAttachment> seen = Attachments(*db);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].User, user);
  datasource.Reset();
  EXPECT_EQ(isql("drop user " + user), 0);
}

}  // namespace
