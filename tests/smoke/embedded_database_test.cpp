#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zib::test {
namespace {

constexpr const char* kSetup = R"sql(
create table person (id integer not null primary key, name varchar(40), born date, salary numeric(9,2));
insert into person values (1, 'Ana', '1990-05-17', 1234.5);
insert into person values (2, 'João', null, null);
commit;
set term ^ ;
create procedure double_it (x integer) returns (y integer) as
begin
  y = x * 2; -- one statement of several in the body
  suspend;
end^
set term ; ^
)sql";

TEST(EmbeddedDatabaseTest, CreatesFillsAndReads) {
  auto db = TestDatabase::CreateEmbedded(kSetup);
  EXPECT_FALSE(db.OnServer());
  EXPECT_EQ(db.ConnectionString(), db.Path());
  ASSERT_TRUE(std::filesystem::exists(db.Path()));

  const std::vector<Row> expected = {
      {"1", "Ana", "1990-05-17", "1234.50"},
      {"2", "João", std::nullopt, std::nullopt},
  };
  EXPECT_EQ(db.Query("select id, name, born, salary from person order by id"), expected);

  db.Execute("update person set name = 'Maria' where id = 2; delete from person where id = 1;");
  EXPECT_EQ(db.Query("select id, name from person"), (std::vector<Row>{{"2", "Maria"}}));
  EXPECT_EQ(db.Query("select y from double_it(21)"), (std::vector<Row>{{"42"}}));
}

TEST(EmbeddedDatabaseTest, RemovesWhatItCreated) {
  std::string folder;
  {
    auto db = TestDatabase::CreateEmbedded("create table t (i integer);");
    folder = db.Folder();
    ASSERT_TRUE(std::filesystem::is_directory(folder));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(EmbeddedDatabaseTest, HonoursDialectPageSizeAndCharset) {
  struct Case {
    int dialect;
    int pageSize;
    const char* charset;
  };
  const Case cases[] = {{3, 0, ""}, {1, 4096, "ISO8859_1"}, {3, 16384, "UTF8"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dialect " << c.dialect << ", page size " << c.pageSize);
    auto db = TestDatabase::CreateEmbedded({}, {.dialect = c.dialect, .pageSize = c.pageSize, .charset = c.charset});
    const auto rows = db.Query(
        "select mon$sql_dialect, mon$page_size, trim(rdb$character_set_name) "
        "from mon$database cross join rdb$database");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], std::to_string(c.dialect));
    if (c.pageSize) {
      EXPECT_EQ(rows[0][1], std::to_string(c.pageSize));
    }
    EXPECT_EQ(rows[0][2], *c.charset ? c.charset : "NONE");
  }
}

TEST(EmbeddedDatabaseTest, FailingScriptNamesTheStatement) {
  try {
    TestDatabase::CreateEmbedded("create table t (i integer);\ninsert into missing values (1);");
    FAIL() << "a bad statement was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("insert into missing values (1)"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("MISSING"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zib::test
