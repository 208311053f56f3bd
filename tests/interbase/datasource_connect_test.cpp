// The InterBase data source against an embedded database: what Initialize
// sends to the server, what it refuses, and that a data source holds exactly
// one connection while initialised and none otherwise.
#include <cstdlib>
#include <memory>

#include "connection_fixture.h"
#include "zibtext.h"

namespace {

using zib::test::TestDatabase;

class EmbeddedConnectionTest : public ConnectionTest {
 protected:
  static void SetUpTestSuite() {
    ConnectionTest::SetUpTestSuite();
    // The role READER granted to user someone serves the role case, which connects as someone.
    db = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded("create role reader; grant reader to someone;"));
  }
  static void TearDownTestSuite() {
    db.reset();
    ConnectionTest::TearDownTestSuite();
  }
  static std::u16string Path() { return zib::Utf8ToUtf16(db->Path()); }
  // The trailing slash lets a location plus a bare file name, as the first properties case passes,
  // join into a full path.
  static std::u16string Folder() { return zib::Utf8ToUtf16(db->Folder() + "/"); }

  static std::unique_ptr<TestDatabase> db;
};

std::unique_ptr<TestDatabase> EmbeddedConnectionTest::db;

TEST_F(EmbeddedConnectionTest, DefaultsConnectAndOneConnectionLivesUntilUninitialize) {
  Ptr<IDBInitialize> datasource;
  // Only the path is given; user and password come from the provider's defaults, and the server
  // lists SYSDBA.
  Connect({{DBPROP_INIT_DATASOURCE, Path()}}, datasource);
  std::vector<SeenAttachment> seen = Attachments(*db);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].User, "SYSDBA");
  EXPECT_EQ(seen[0].Role, "NONE");
  EXPECT_EQ(seen[0].CharacterSetId, "0") << "no lc_ctype line without a character set";
  EXPECT_FALSE(seen[0].Remote);

  // A second Initialize is refused with DB_E_ALREADYINITIALIZED and opens no second connection.
  EXPECT_EQ(datasource->Initialize(), DB_E_ALREADYINITIALIZED);
  EXPECT_EQ(Attachments(*db).size(), 1u) << "the first connection stays open";
  {
    Ptr<IOpenRowset> session;
    CreateSession(datasource.Get(), session);
    // While a session is open, Uninitialize returns DB_E_OBJECTOPEN and keeps the connection; the
    // session is released at the block's end.
    EXPECT_EQ(datasource->Uninitialize(), DB_E_OBJECTOPEN);
    EXPECT_EQ(Attachments(*db).size(), 1u);
  }
  EXPECT_EQ(datasource->Uninitialize(), S_OK);
  EXPECT_TRUE(Attachments(*db).empty()) << "uninitialising closes the connection";

  // Initialised again from the properties as they stand then.
  SetInit(datasource.Get(), {{DBPROP_AUTH_USERID, u"someone"}});
  // Initialize reads the properties as they stand now: the path kept from before plus the new
  // user, which the server lists upper-cased.
  ASSERT_EQ(datasource->Initialize(), S_OK) << TakeErrorDescription();
  seen = Attachments(*db);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].User, "SOMEONE");
  // Releasing the last reference without calling Uninitialize must also close the connection.
  datasource.Reset();
  EXPECT_TRUE(Attachments(*db).empty()) << "releasing an initialised data source closes its connection";
}

TEST_F(EmbeddedConnectionTest, PropertiesBecomeTheConnectionTheServerSees) {
  struct Case {
    const char* Name;
    std::vector<InitProperty> Properties;
    const char* User;
    const char* Role;
    const char* CharacterSetId;
  } cases[] = {
      {"user name upper-cased, folder and file joined",
       {{DBPROP_AUTH_USERID, u"SomeOne"}, {DBPROP_INIT_LOCATION, Folder()}, {DBPROP_INIT_DATASOURCE, u"test.fdb"}},
       "SOMEONE", "NONE", "0"},
      {"location alone", {{DBPROP_INIT_LOCATION, Path()}}, "SYSDBA", "NONE", "0"},
      {"character set", {{DBPROP_INIT_DATASOURCE, Path()}, {PropCharacterSet, u"UTF8"}}, "SYSDBA", "NONE", "4"},
      {"role", {{DBPROP_INIT_DATASOURCE, Path()}, {DBPROP_AUTH_USERID, u"someone"}, {PropRole, u"reader"}}, "SOMEONE",
       "READER", "0"},
  };
  // Each case uses a fresh data source, released at the end of its iteration, so the next case can
  // expect exactly one attachment.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ptr<IDBInitialize> datasource;
    Connect(c.Properties, datasource);
    std::vector<SeenAttachment> seen = Attachments(*db);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].User, c.User);
    EXPECT_EQ(seen[0].Role, c.Role);
    EXPECT_EQ(seen[0].CharacterSetId, c.CharacterSetId);
  }
}

TEST_F(EmbeddedConnectionTest, RefusedConnectionsLeaveNothingBehindAndCanBeRetried) {
  // Refused marks the provider's own refusals, whose descriptions are compared whole; server
  // errors come as E_UNEXPECTED and are matched by a part of their text.
  const HRESULT Refused = static_cast<HRESULT>(0xFFFFFFFF);
  struct Case {
    const char* Name;
    std::vector<InitProperty> Properties;
    HRESULT Result;
    std::string Message;  // the whole description, or a part of the server's
  } cases[] = {
      {"no user name", {{DBPROP_INIT_DATASOURCE, Path()}, {DBPROP_AUTH_USERID, u""}}, Refused,
       "É necessário informar o nome e a senha"},
      {"no password", {{DBPROP_INIT_DATASOURCE, Path()}, {DBPROP_AUTH_PASSWORD, u""}}, Refused,
       "É necessário informar o nome e a senha"},
      {"no location", {}, Refused, "É necessário informar a localização do banco de dados"},
      {"wrong path", {{DBPROP_INIT_DATASOURCE, Folder() + u"missing.fdb"}}, E_UNEXPECTED,
       "I/O error during \"open\" operation for file"},
      {"unknown character set", {{DBPROP_INIT_DATASOURCE, Path()}, {PropCharacterSet, u"NO_SUCH_CS"}}, E_UNEXPECTED,
       "CHARACTER SET NO_SUCH_CS is not defined"},
      // Each would open the database named before the NUL.
      {"NUL in the data source", {{DBPROP_INIT_DATASOURCE, Path() + std::u16string(1, u'\0') + u".old"}}, Refused,
       "A localização do banco de dados contém um caractere nulo"},
      {"NUL in the location",
       {{DBPROP_INIT_LOCATION, Folder() + u"test.fdb" + std::u16string(1, u'\0')}, {DBPROP_INIT_DATASOURCE, u"x"}},
       Refused, "A localização do banco de dados contém um caractere nulo"},
      // Cut to its length byte, it would be another password.
      {"password longer than its length byte",
       {{DBPROP_INIT_DATASOURCE, Path()}, {DBPROP_AUTH_PASSWORD, std::u16string(256, u'p')}}, E_UNEXPECTED,
       "Parameter block value of password is longer than 255 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ptr<IDBInitialize> datasource;
    CreateDatasource(datasource);
    SetInit(datasource.Get(), c.Properties);
    EXPECT_EQ(datasource->Initialize(), c.Result);
    std::string description = TakeErrorDescription();
    if (c.Result == Refused)
      EXPECT_EQ(description, c.Message);
    else
      EXPECT_NE(description.find(c.Message), std::string::npos) << description;
    // A second take must find no error object, so each failure leaves exactly one.
    EXPECT_EQ(TakeErrorDescription(), "<none>") << "one error object";

    // After a refusal the data source must be as new: no session can be created and the server
    // lists no attachment.
    Ptr<IDBCreateSession> create;
    ASSERT_EQ(datasource->QueryInterface(IID_IDBCreateSession, create.OutVoid()), S_OK);
    Ptr<IUnknown> session;
    EXPECT_EQ(create->CreateSession(nullptr, IID_IUnknown, session.Out()), E_UNEXPECTED) << "still uninitialised";
    EXPECT_TRUE(Attachments(*db).empty());

    // Put right, the same data source connects from scratch.
    SetInit(datasource.Get(), {{DBPROP_INIT_DATASOURCE, Path()},
                               {DBPROP_INIT_LOCATION, u""},
                               {DBPROP_AUTH_USERID, u"sysdba"},
                               {DBPROP_AUTH_PASSWORD, u"any"},
                               {PropCharacterSet, u""}});
    // Every property a case may have changed is overwritten with a working value, the empty
    // location and character set included, so the retry on the same object connects whatever the
    // case set.
    EXPECT_EQ(datasource->Initialize(), S_OK) << TakeErrorDescription();
    EXPECT_EQ(Attachments(*db).size(), 1u);
  }
}

}  // namespace

namespace {

// The server's own account of itself, after Initialize.
TEST_F(EmbeddedConnectionTest, DataSourceInformationComesFromTheServer) {
  auto readOnly = TestDatabase::CreateEmbedded("create table t (i int);");
  // gfix switches the second database to read-only outside the provider; a zero exit code is
  // required.
  ASSERT_EQ(std::system(("gfix -mode read_only '" + readOnly.Path() + "' >/dev/null 2>&1").c_str()), 0);
  struct Case {
    const char* Name;
    std::u16string Path;
    bool ReadOnly;
  } cases[] = {
      {"read-write database", Path(), false},
      {"read-only database", zib::Utf8ToUtf16(readOnly.Path()), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ptr<IDBInitialize> datasource;
    Connect({{DBPROP_INIT_DATASOURCE, c.Path}}, datasource);
    PropertyRead read;
    ReadProperty(datasource.Get(), DBPROPSET_DATASOURCEINFO, DBPROP_DBMSNAME, read);
    ASSERT_EQ(read.Result, S_OK);
    EXPECT_EQ(Utf8(read.Value.bstrVal), "Firebird");
    ReadProperty(datasource.Get(), DBPROPSET_DATASOURCEINFO, DBPROP_DBMSVER, read);
    ASSERT_EQ(read.Result, S_OK);
    ASSERT_EQ(read.Value.vt, VT_BSTR);
    // rfind with position 0 can only match at the start, so this checks that the version begins
    // with "3.0.".
    EXPECT_EQ(Utf8(read.Value.bstrVal).rfind("3.0.", 0), 0u) << Utf8(read.Value.bstrVal);
    ReadProperty(datasource.Get(), DBPROPSET_DATASOURCEINFO, DBPROP_DATASOURCEREADONLY, read);
    ASSERT_EQ(read.Result, S_OK);
    // DBPROP_DATASOURCEREADONLY must follow the mode that gfix set on each database.
    EXPECT_EQ(read.Value.boolVal, c.ReadOnly ? VARIANT_TRUE : VARIANT_FALSE);
  }
  // The database is set back to read-write mode.
  ASSERT_EQ(std::system(("gfix -mode read_write '" + readOnly.Path() + "' >/dev/null 2>&1").c_str()), 0);
}

// A user name outside ASCII reaches the server as written, whatever the
// process locale (this process keeps the C locale). Paths: names_test.cpp.
TEST_F(EmbeddedConnectionTest, UserNameOutsideAsciiIsSentAsWritten) {
  Ptr<IDBInitialize> datasource;
  // The user name carries a non-ASCII letter, passed in UTF-16 like every init property.
  Connect({{DBPROP_INIT_DATASOURCE, Path()}, {DBPROP_AUTH_USERID, u"joão"}}, datasource);
  std::vector<SeenAttachment> seen = Attachments(*db);
  ASSERT_EQ(seen.size(), 1u);
  // Only the ASCII letters are upper-cased; the ã comes back unchanged in the UTF-8 bytes the
  // monitoring query returns.
  EXPECT_EQ(seen[0].User, "JOãO") << "upper-cased in ASCII only";
}

}  // namespace
