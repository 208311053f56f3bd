// The database parameter block a data source sends, byte for byte, captured
// through the tests' fake client library (loaded in place of the real one by
// the data sources made in this process).
#include "fake_client.h"
#include "in_process_fixture.h"

namespace {

// Bytes turns each int into one char of the result, so Bytes({isc_dpb_version1}) is a one-byte
// string; only values from 0 to 255 keep their byte.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// One counted item: its code, its length, its bytes.
std::string Item(int code, const std::string& value) {
  // The length goes in a single byte before the value, so Item(isc_dpb_user_name, "SYSDBA") is the
  // code, then 6, then the six letters; a value can only be up to 255 bytes long.
  return Bytes({code, static_cast<int>(value.size())}) + value;
}

class ParameterBlockTest : public InProcessTest {
 protected:
  void SetUp() override {
    InProcessTest::SetUp();
    // The fake is taken in SetUp, before any data source in the test is made, so every Initialize
    // below goes through it and leaves its block there to be read.
    fake = FakeClient::Use(FAKE_CLIENT_FULL);
  }
  void TearDown() override {
    // The client library path is set back before the base teardown runs.
    SetClientLibraryPath("");
    InProcessTest::TearDown();
  }
  FakeClient fake;
};

TEST_F(ParameterBlockTest, DefaultsAndOptionalPropertiesAsTheLibraryReceivesThem) {
  const std::string version = Bytes({isc_dpb_version1});
  const std::string defaults = Item(isc_dpb_user_name, "SYSDBA") + Item(isc_dpb_password, "quillstem");
  // This is a three-byte item: the code, a length of 1 and a zero byte. Every expected block ends
  // with it.
  const std::string utf8Names = Bytes({isc_dpb_utf8_filename, 1, 0});
  struct Case {
    const char* Name;
    std::vector<InitProperty> Properties;
    std::string Block;
  } cases[] = {
      {"defaults: no lc_ctype or role item", {}, version + defaults + utf8Names},
      {"empty character set and role: no item either",
       {{PropCharacterSet, u""}, {PropRole, u""}},
       version + defaults + utf8Names},
      {"user upper-cased, password as given",
       {{DBPROP_AUTH_USERID, u"someone"}, {DBPROP_AUTH_PASSWORD, u"PassWord"}},
       version + Item(isc_dpb_user_name, "SOMEONE") + Item(isc_dpb_password, "PassWord") + utf8Names},
      {"character set", {{PropCharacterSet, u"UTF8"}}, version + defaults + Item(isc_dpb_lc_ctype, "UTF8") + utf8Names},
      {"role", {{PropRole, u"reader"}}, version + defaults + Item(isc_dpb_sql_role_name, "reader") + utf8Names},
      {"both, in this order",
       {{PropRole, u"reader"}, {PropCharacterSet, u"WIN1252"}},
       version + defaults + Item(isc_dpb_lc_ctype, "WIN1252") + Item(isc_dpb_sql_role_name, "reader") + utf8Names},
      {"names outside ASCII as UTF-8",
       {{DBPROP_AUTH_USERID, u"joão"}, {DBPROP_AUTH_PASSWORD, u"sënha"}},
       version + Item(isc_dpb_user_name, "JOãO") + Item(isc_dpb_password, "sënha") + utf8Names},
  };
  // Each case gets a new data source. The file name is set first and the case's properties after
  // it. The expected blocks show a fixed order of items: lc_ctype always comes before the role,
  // whatever order the properties were set in. Only ASCII letters of the user name are
  // upper-cased, as in "JOãO".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ptr<IDBInitialize> datasource;
    CreateInProcess(datasource);
    SetInit(datasource.Get(), {{DBPROP_INIT_DATASOURCE, u"fake.fdb"}});
    SetInit(datasource.Get(), c.Properties);
    ASSERT_EQ(datasource->Initialize(), S_OK) << TakeErrorDescription();
    EXPECT_EQ(fake.LastBlock("dpb"), c.Block);
  }
}

}  // namespace
