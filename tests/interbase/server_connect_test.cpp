// The InterBase data source through the loopback server: a server prefix in
// Location joined to the path in Data Source, the user name upper-cased and
// the password sent exactly as given.
#include <memory>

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

TEST_F(ServerConnectionTest, WrongPasswordsAreRefusedByTheServer) {
  struct Case {
    const char* Name;
    const char16_t* Password;
  } cases[] = {
      {"another password", u"wrong"},
      {"the password in other letters: sent as given", u"QUILLSTEM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ptr<IDBInitialize> datasource;
    CreateDatasource(datasource);
    SetInit(datasource.Get(), Properties(u"sysdba", c.Password));
    EXPECT_EQ(datasource->Initialize(), E_UNEXPECTED);
    EXPECT_EQ(TakeErrorDescription(),
              "Your user name and password are not defined. Ask your database administrator to set up a Firebird "
              "login");
    EXPECT_TRUE(Attachments(*db).empty());
    SetInit(datasource.Get(), {{DBPROP_AUTH_PASSWORD, u"quillstem"}});
    EXPECT_EQ(datasource->Initialize(), S_OK) << TakeErrorDescription();
  }
}

}  // namespace
