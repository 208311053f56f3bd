// The schema rowsets' data on its own, read from an embedded database's
// catalogue: every schema's rows for the objects the script made, and the
// COLUMNS restriction.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBTransaction.h"
#include "TestDatabase.h"
#include "ZIBData.h"
#include "ZIBSchemas.h"
#include "objbase.h"
#include "zibtext.h"

namespace {

using zib::test::TestDatabase;

// Checks the rows that BuildZIBSchema returns from the catalogue of one embedded database, which
// is created once for the suite from the script below. Each test opens its own TIBDatabase
// connection in SetUp. Rows turns a built rowset into a vector of maps from column name to text,
// and records the rowset's column count as it goes. Find then picks a row by one or two column
// values. Restrictions go in as a vector of variants, and TableRestriction builds one that
// restricts only the third entry, the table name.
constexpr const char* Schema = R"(
create domain d_money as numeric(18,4) check (value >= 0);
create table people (
  id integer not null primary key,
  name varchar(30) default 'nobody',
  code char(10),
  qty integer default 0,
  total d_money,
  seen timestamp,
  photo blob sub_type binary,
  constraint small_positive check (qty >= 0));
create table "O'BRIEN" (x integer);
create view v_people as select id, name from people;
set term ^ ;
create procedure p_out returns (b integer) as begin b = 7; end^
create procedure p_none as begin end^
set term ; ^
)";

// A schema's rows as text by column name.
using TRow = std::map<std::string, std::string>;

class SchemaDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // COM is initialized before the database is created, and uninitialized last in
    // TearDownTestSuite, after the shared database and the OLE DB conversion object are released.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetClientLibraryPath("");
    // The database is built once per suite, so every test reads the same catalogue and no test may
    // change it.
    file = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded(Schema));
  }
  static void TearDownTestSuite() {
    file.reset();
    ReleaseOleDbDataConvert();
    CoUninitialize();
  }
  // Each test connects anew as SYSDBA with dialect 3 and no login prompt; the fixture destroys db
  // after each test, long before TearDownTestSuite drops the file.
  void SetUp() override {
    db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName(file->ConnectionString());
    db->SetLoginPrompt(false);
    db->SetSQLDialect(3);
    db->SetParams({"user_name=SYSDBA"});
    db->Open();
  }

  // Walks every row and column by index. Nulls become the text "null"; other values are converted
  // to BSTR and then to UTF-8. R8 values get "R8 " in front so that their type shows, so QTY's
  // default 0 comes back as "R8 0". Columns with the same name would overwrite each other in the
  // map.
  std::vector<TRow> Rows(BYTE schema, const std::vector<TOleVariant>& restrictions = {}) {
    IOleDbRowsetData* built = BuildZIBSchema(*db, schema, restrictions);
    EXPECT_NE(built, nullptr);
    auto* data = static_cast<TZIBData*>(built);
    std::vector<TRow> rows;
    for (ULONG r = 0; r < data->RowCount(); ++r) {
      TRow row;
      for (ULONG c = 0; c < data->Columns().Count(); ++c) {
        TOleVariant value = data->GetValue(r, c);
        std::string text = "null";
        if (value.vt != VT_NULL) {
          TOleVariant converted;
          EXPECT_EQ(VariantChangeType(&converted, &value, 0, VT_BSTR), S_OK);
          text = (value.vt == VT_R8 ? "R8 " : "") + zib::Utf16ToUtf8(VariantText(converted));
        }
        row[data->Columns().Item(c)->Name] = text;
      }
      rows.push_back(row);
    }
    // Taken even when the rowset has no rows, which lets a test check the shape of an empty
    // schema.
    columnCount = data->Columns().Count();
    // Released only after every value has been copied out as a string.
    built->Release();
    return rows;
  }
  // Returns the first row matching column, and also column2 when it is given. at() throws
  // std::out_of_range if the rowset has no such column, and the pointer points into rows, so that
  // vector must outlive it.
  static const TRow* Find(const std::vector<TRow>& rows, const std::string& column, const std::string& value,
                          const std::string& column2 = "", const std::string& value2 = "") {
    for (const TRow& row : rows)
      if (row.at(column) == value && (column2.empty() || row.at(column2) == value2)) return &row;
    return nullptr;
  }
  // The first two entries are marked VT_ERROR and leave those positions unrestricted; the third
  // takes the table name as any variant, so tests can also pass numbers, empty values and objects.
  static std::vector<TOleVariant> TableRestriction(const VARIANT& name) {
    std::vector<TOleVariant> restrictions(3);
    restrictions[0].vt = VT_ERROR;
    restrictions[1].vt = VT_ERROR;
    restrictions[2] = name;
    return restrictions;
  }

  static std::unique_ptr<TestDatabase> file;
  std::unique_ptr<TIBDatabase> db;
  size_t columnCount = 0;
};

std::unique_ptr<TestDatabase> SchemaDataTest::file;

TEST_F(SchemaDataTest, TablesAndViews) {
  // Four restrictions all naming PEOPLE still return the view and a system table, so this schema
  // ignores its restrictions.
  std::vector<TOleVariant> ignored(4, TOleVariant::FromUtf8("PEOPLE"));
  const std::vector<TRow> tables = Rows(1, ignored);
  struct Case {
    const char* Name;
    const char* Type;
  } cases[] = {{"PEOPLE", "TABLE"}, {"V_PEOPLE", "VIEW"}, {"RDB$RELATIONS", "SYSTEM TABLE"}, {"O'BRIEN", "TABLE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRow* row = Find(tables, "TABLE_NAME", c.Name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->at("TABLE_TYPE"), c.Type);
  }
  // Only the one user view appears here, and its definition keeps the script's text as written.
  const std::vector<TRow> views = Rows(27);
  ASSERT_EQ(views.size(), 1u) << "one row per view";
  EXPECT_EQ(views[0].at("TABLE_NAME"), "V_PEOPLE");
  EXPECT_NE(views[0].at("VIEW_DEFINITION").find("select id, name from people"), std::string::npos);
}

TEST_F(SchemaDataTest, ColumnsOfATable) {
  // The lower-case "people" still finds all seven columns of PEOPLE.
  const std::vector<TRow> columns = Rows(2, TableRestriction(TOleVariant::FromUtf8("people")));
  ASSERT_EQ(columns.size(), 7u);
  struct Case {
    const char* Name;
    const char* HasDefault;
    const char* Default;
    const char* Nullable;
    const char* DataType;
    LONG Flags;
  } cases[] = {
      {"ID", "0", "null", "0", "3", 0x1004},
      {"NAME", "-1", "'nobody'", "-1", "129", 0x1064},
      {"CODE", "0", "null", "-1", "129", 0x1074},
      {"QTY", "-1", "R8 0", "-1", "3", 0x1064},
      {"TOTAL", "0", "null", "-1", "14", 0x5064},
      {"SEEN", "0", "null", "-1", "135", 0x1064},
      {"PHOTO", "0", "null", "-1", "128", 0x10E4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRow* row = Find(columns, "COLUMN_NAME", c.Name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->at("TABLE_NAME"), "PEOPLE");
    EXPECT_EQ(row->at("COLUMN_HASDEFAULT"), c.HasDefault);
    EXPECT_EQ(row->at("COLUMN_DEFAULT"), c.Default);
    EXPECT_EQ(row->at("IS_NULLABLE"), c.Nullable);
    EXPECT_EQ(row->at("DATA_TYPE"), c.DataType);
    EXPECT_EQ(row->at("COLUMN_FLAGS"), std::to_string(c.Flags));
    // Every column, not only the timestamp SEEN, reports the same DATETIME_PRECISION.
    EXPECT_EQ(row->at("DATETIME_PRECISION"), "4");
  }
  // TOTAL takes its type from the domain: numeric(18,4) shows as the scale -4.
  EXPECT_EQ(Find(columns, "COLUMN_NAME", "TOTAL")->at("DOMAIN_NAME"), "D_MONEY");
  EXPECT_EQ(Find(columns, "COLUMN_NAME", "TOTAL")->at("NUMERIC_SCALE"), "-4");
}

TEST_F(SchemaDataTest, TheColumnsRestriction) {
  TOleVariant empty, number = TOleVariant::FromI4(42), unknown;
  unknown.vt = VT_UNKNOWN;
  unknown.punkVal = nullptr;
  struct Case {
    const char* Name;
    TOleVariant Value;
    size_t Rows;
  } cases[] = {
      {"a quote inside", TOleVariant::FromUtf8("o'brien"), 1},
      {"a quote that would end the text", TOleVariant::FromUtf8("x' or '1'='1"), 0},
      {"empty", empty, 0},
      {"a number", number, 0},
      {"longer than any name", TOleVariant::FromUtf8(std::string(300, 'a')), 0},
  };
  // Only the exact name matches, so "o'brien" finds the one column of O'BRIEN. Text that would
  // close a quoted literal, an empty value, a number and a 300-character name each give no rows
  // instead of an error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Rows(2, TableRestriction(c.Value)).size(), c.Rows);
  }
  try {
    // A VT_UNKNOWN restriction, even one with a null pointer, raises an Exception instead of
    // returning rows.
    Rows(2, TableRestriction(unknown));
    ADD_FAILURE() << "an unknown object is no name";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "The TABLE_NAME restriction cannot be read as a table name");
  }
  // Without restrictions the rows span user tables, views and system tables.
  const std::vector<TRow> all = Rows(2);
  EXPECT_NE(Find(all, "TABLE_NAME", "PEOPLE", "COLUMN_NAME", "ID"), nullptr);
  EXPECT_NE(Find(all, "TABLE_NAME", "V_PEOPLE", "COLUMN_NAME", "NAME"), nullptr);
  EXPECT_NE(Find(all, "TABLE_NAME", "RDB$RELATIONS", "COLUMN_NAME", "RDB$RELATION_NAME"), nullptr);
  // After all these requests the connection's internal transaction is no longer active.
  EXPECT_FALSE(db->InternalTransaction()->Active()) << "each request commits its transaction";
}

TEST_F(SchemaDataTest, ProceduresConstraintsCharacterSetsCollationsAndProviderTypes) {
  const std::vector<TRow> procedures = Rows(16);
  ASSERT_NE(Find(procedures, "PROCEDURE_NAME", "P_OUT"), nullptr);
  EXPECT_EQ(Find(procedures, "PROCEDURE_NAME", "P_OUT")->at("PROCEDURE_TYPE"), "3");
  EXPECT_EQ(Find(procedures, "PROCEDURE_NAME", "P_NONE")->at("PROCEDURE_TYPE"), "2");
  EXPECT_NE(Find(procedures, "PROCEDURE_NAME", "P_OUT")->at("PROCEDURE_DEFINITION").find("b = 7"), std::string::npos);

  const std::vector<TRow> checks = Rows(6);
  const TRow* check = Find(checks, "CONSTRAINT_NAME", "SMALL_POSITIVE");
  ASSERT_NE(check, nullptr);
  EXPECT_NE(check->at("DESCRIPTION"), "null") << "the trigger that enforces it";

  const std::vector<TRow> sets = Rows(5);
  ASSERT_NE(Find(sets, "CHARACTER_SET_NAME", "OCTETS"), nullptr);
  EXPECT_EQ(Find(sets, "CHARACTER_SET_NAME", "UTF8")->at("NUMBER_OF_CHARACTERS"), "null");

  const std::vector<TRow> collations = Rows(7);
  ASSERT_NE(Find(collations, "COLLATION_NAME", "UNICODE_CI", "CHARACTER_SET_NAME", "UTF8"), nullptr);
  // Every collation row, whatever its character set, reports PAD SPACE.
  for (const TRow& row : collations) EXPECT_EQ(row.at("PAD_ATTRIBUTE"), "PAD SPACE");

  // This schema returns no rows but still exposes 21 columns, which columnCount has recorded from
  // this very call.
  EXPECT_TRUE(Rows(3).empty());
  EXPECT_EQ(columnCount, 21u);
  // An unserved schema number yields a null rowset, not an empty one.
  EXPECT_EQ(BuildZIBSchema(*db, 29, {}), nullptr) << "INDEXES is not served";
}

}  // namespace
