// A database path outside ASCII opens the file it names, whatever the process
// locale. The client library fixes the character set it converts names with
// at its first conversion, so nothing in this program attaches before the
// provider: the database is made by isql-fb in a process of its own.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "connection_fixture.h"
#include "zibtext.h"

namespace {

namespace fs = std::filesystem;

class AccentedPathTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    folder = fs::temp_directory_path() / ("zibnames-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path plain = folder / "plain.fdb";
    const std::string create = "echo \"create database '" + plain.string() + "';\" | isql-fb -q >/dev/null 2>&1";
    ASSERT_EQ(std::system(create.c_str()), 0);
    fs::copy_file(plain, folder / "caminho-ção-ü.fdb");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ConnectionTest::TearDown();
  }
  fs::path folder;
};

TEST_F(AccentedPathTest, OpensTheFileItNames) {
  struct Case {
    const char* Name;
    std::vector<InitProperty> Properties;
  } cases[] = {
      {"path in Data Source", {{DBPROP_INIT_DATASOURCE, zib::Utf8ToUtf16((folder / "caminho-ção-ü.fdb").string())}}},
      {"folder in Location",
       {{DBPROP_INIT_LOCATION, zib::Utf8ToUtf16(folder.string() + "/")},
        {DBPROP_INIT_DATASOURCE, u"caminho-ção-ü.fdb"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ptr<IDBInitialize> datasource;
    Connect(c.Properties, datasource);
  }
  // The plain file gone, the accented one alone still opens.
  fs::remove(folder / "plain.fdb");
  Ptr<IDBInitialize> datasource;
  Connect(cases[0].Properties, datasource);
}

}  // namespace
