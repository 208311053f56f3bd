// The InterBase result data on its own, against an embedded database: the
// columns a result gets, the rows read by the direct moves beside the rows
// read through variants, row limits, procedures and updates, the transaction
// an open starts, table names, and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBErrors.h"
#include "IBSQL.h"
#include "IBTransaction.h"
#include "OleDbExecParams.h"
#include "OleDbProperties.h"
#include "TestDatabase.h"
#include "ZIBData.h"
#include "ZIBTraceLog.h"
#include "ZIBTypes.h"
#include "objbase.h"
#include "zibexceptions.h"
#include "zibtext.h"

namespace {

using zib::test::TestDatabase;

// COM is started apartment-threaded once for the whole test program. The trace log is made there
// as well, so TraceLog is set before any test runs, which one test checks. Teardown releases the
// OLE DB data conversion before COM is shut down.
class TComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CreateTraceLog();
  }
  void TearDown() override {
    ReleaseOleDbDataConvert();
    CoUninitialize();
  }
};
// Registering the environment from a namespace-scope initializer makes it run before main starts
// the tests; gtest owns the object it is given.
const auto* const ComEnvironment = ::testing::AddGlobalTestEnvironment(new TComEnvironment);

// Row 1 fills every column. Row 2 has text outside ASCII. Row 3 sets only the id, so NAME takes
// its default and the other columns are null. The numbers table holds 1..100 for the row limits.
// There is one procedure with outputs and one without. "My Table" needs quoting.
constexpr const char* Schema = R"(
create domain d_money as numeric(18,4) default 0 check (value >= 0);
create table people (
  id integer not null primary key,
  name varchar(30) default 'nobody',
  code char(10),
  raw char(4) character set octets,
  price numeric(9,2),
  total d_money,
  small smallint,
  big bigint,
  ratio float,
  amount double precision,
  born date,
  wakes time,
  seen timestamp,
  notes blob sub_type text,
  photo blob sub_type binary,
  wide numeric(18,6),
  constraint small_positive check (small >= 0));
insert into people values (1, 'Ana', 'ab', x'00412000', 123.45, 10.5, 3, 5000000000, 1.5, 2.25,
  '2024-02-29', '13:45:30', '2024-02-29 13:45:30', 'long text', x'DEADBEEF', -7.123456);
insert into people (id, name, code, notes) values (2, 'café', 'né', 'ação');
insert into people (id) values (3);
create table numbers (n integer);
set term ^ ;
execute block as declare i integer = 1; begin while (i <= 100) do begin insert into numbers values (:i); i = i + 1; end end^
create procedure p_out returns (b integer, c varchar(10)) as begin b = 7; c = 'seven'; end^
create procedure p_none as begin end^
set term ; ^
create table "My Table" (id integer);
insert into "My Table" values (1);
)";

// The holder takes one reference when the data is made and drops it when the holder goes out of
// scope, so the data lives for that scope.
struct TDataHolder {
  TZIBData* Data;
  explicit TDataHolder(TIBDatabase* database) : Data(new TZIBData(database)) { Data->AddRef(); }
  ~TDataHolder() { Data->Release(); }
  TZIBData* operator->() const { return Data; }
};

class ResultDataTest : public ::testing::Test {
 protected:
  // One embedded database is made for the whole suite and shared by every test. Anything a test
  // writes to it must leave the rows as they were; the update test sets n = n for that reason.
  static void SetUpTestSuite() {
    SetClientLibraryPath("");
    file = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded(Schema));
  }
  static void TearDownTestSuite() { file.reset(); }

  // Each test opens its own connection and gets a fresh transaction as the default. It also gets a
  // new property storage that declares MAXROWS and UPDATABILITY. Updatability starts at 7 so a
  // test can tell whether an open reset it to 0.
  void SetUp() override {
    db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName(file->ConnectionString());
    db->SetLoginPrompt(false);
    db->SetSQLDialect(3);
    db->SetParams({"user_name=SYSDBA"});
    db->Open();
    tr = new TIBTransaction(db.get());
    db->SetDefaultTransaction(tr);
    auto sets = std::make_unique<TOleDbPropertySets>();
    properties = std::make_unique<TOleDbPropertyStorage>(std::move(sets));
    TOleDbPropertySet* rowset = properties->GetOrAddSet(psRowset);
    properties->DeclareProperty(rowset, DBPROP_MAXROWS);
    properties->DeclareProperty(rowset, DBPROP_UPDATABILITY);
    properties->SetValue(psRowset, TOleVariant::FromI4(DBPROP_UPDATABILITY), TOleVariant::FromI4(7));
  }

  // The parameters are kept in the fixture, not locally, so a test can read RowsAffected after the
  // open. A table name goes through ForTable, which builds the select itself.
  void Open(TDataHolder& data, const std::string& text, bool isCommand = true) {
    params = isCommand ? TOleDbExecParams::ForCommand(text) : TOleDbExecParams::ForTable(text, "");
    params.Properties = properties.get();
    data->Open(params);
  }
  // Reads a rowset property as the last open left it in the shared storage.
  LONG RowsetInteger(DBPROPID id) {
    TOleVariant value;
    EXPECT_TRUE(properties->GetValue(psRowset, TOleVariant::FromI4(LONG(id)), &value));
    return VariantInteger(value);
  }
  // A null cell gives the word "null". Any other value is changed to a BSTR by VariantChangeType
  // and returned as UTF-8.
  static std::string Text(TDataHolder& data, ULONG row, ULONG column) {
    TOleVariant value = data->GetValue(row, column);
    if (value.vt == VT_NULL) return "null";
    TOleVariant text;
    EXPECT_EQ(VariantChangeType(&text, &value, 0, VT_BSTR), S_OK);
    return zib::Utf16ToUtf8(VariantText(text));
  }
  // The message of what an action raises; empty when nothing.
  template <class Action>
  static std::string Failure(Action action) {
    // Only Exception is caught. Anything else thrown propagates and fails the test.
    try {
      action();
    } catch (const Exception& e) {
      return e.Message;
    }
    return "";
  }

  static std::unique_ptr<TestDatabase> file;
  std::unique_ptr<TIBDatabase> db;
  TIBTransaction* tr = nullptr;
  std::unique_ptr<TOleDbPropertyStorage> properties;
  TOleDbExecParams params;
};

std::unique_ptr<TestDatabase> ResultDataTest::file;

// Ordinal 0 is the bookmark, so case i is column i. Character columns are one longer than
// declared: varchar(30) gives 31 and char(4) gives 5. A negative scale wraps in the BYTE:
// numeric(9,2) gives 256 - 2 = 254, and the d_money domain with scale 4 gives 252. ID is not null,
// so it has none of the nullable flags.
TEST_F(ResultDataTest, ColumnsDescribeEveryMappedType) {
  TDataHolder data(db.get());
  Open(data, "people", false);
  constexpr DBCOLUMNFLAGS Nullable = DBCOLUMNFLAGS_WRITEUNKNOWN | DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL;
  constexpr DBCOLUMNFLAGS Fixed = DBCOLUMNFLAGS_ISFIXEDLENGTH;
  constexpr DBCOLUMNFLAGS Negative = DBCOLUMNFLAGS_SCALEISNEGATIVE;
  struct Case {
    const char* Name;
    DBTYPE Type;
    ULONG Size;
    DBCOLUMNFLAGS Flags;
    BYTE Precision;
    BYTE Scale;
  } cases[] = {
      {"Bookmark", DBTYPE_I4, 4, DBCOLUMNFLAGS_ISBOOKMARK | Fixed, 0, 0},
      {"ID", DBTYPE_I4, 4, DBCOLUMNFLAGS_WRITEUNKNOWN | Fixed, 7, 0},
      {"NAME", DBTYPE_STR, 31, Nullable, 0, 0},
      {"CODE", DBTYPE_STR, 11, Nullable | Fixed, 0, 0},
      {"RAW", DBTYPE_BYTES, 5, Nullable | Fixed, 0, 0},
      {"PRICE", DBTYPE_DECIMAL, 16, Nullable | Negative | Fixed, 18, 254},
      {"TOTAL", DBTYPE_DECIMAL, 16, Nullable | Negative | Fixed, 18, 252},
      {"SMALL", DBTYPE_I2, 2, Nullable | Fixed, 5, 0},
      {"BIG", DBTYPE_I8, 8, Nullable | Fixed, 15, 0},
      {"RATIO", DBTYPE_R4, 4, Nullable | Negative | Fixed, 7, 0},
      {"AMOUNT", DBTYPE_R8, 8, Nullable | Negative | Fixed, 15, 0},
      {"BORN", DBTYPE_DATE, 8, Nullable | Fixed, 0, 0},
      {"WAKES", DBTYPE_DATE, 8, Nullable | Fixed, 0, 0},
      {"SEEN", DBTYPE_DATE, 8, Nullable | Fixed, 0, 0},
      {"NOTES", DBTYPE_BSTR, 8, Nullable, 0, 0},
      {"PHOTO", DBTYPE_BYTES, 8, Nullable | DBCOLUMNFLAGS_ISLONG, 0, 0},
      {"WIDE", DBTYPE_DECIMAL, 16, Nullable | Negative | Fixed, 18, 250},
  };
  ASSERT_EQ(data->Columns().Count(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const TOleDbColumn& column = *data->Columns().Item(i);
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(column.Name, c.Name);
    EXPECT_EQ(column.Ordinal, i);
    EXPECT_EQ(column.Type, c.Type);
    EXPECT_EQ(column.Size, c.Size);
    EXPECT_EQ(column.Flags, c.Flags);
    EXPECT_EQ(column.Precision, c.Precision);
    EXPECT_EQ(column.Scale, c.Scale);
  }
  EXPECT_EQ(data->RowCount(), 3u);
  // There is one relation name per column after the bookmark, 16 in all, indexed from 0.
  for (size_t i = 0; i + 1 < std::size(cases); ++i) EXPECT_EQ(data->RelationNames()[i], "PEOPLE");
}

// Pairs of catalogue type and subtype, each with the DBTYPE it must map to. Codes the map does not
// know throw an Exception, and its whole message is compared.
TEST_F(ResultDataTest, TypeMapOfCatalogueCodes) {
  struct Case {
    int Type, Sub;
    DBTYPE Expected;
  } cases[] = {
      {35, 0, DBTYPE_DBTIMESTAMP}, {510, 0, DBTYPE_DATE}, {8, 1, DBTYPE_DECIMAL}, {8, 0, DBTYPE_I4},
      {16, 2, DBTYPE_DECIMAL},     {14, 1, DBTYPE_BYTES}, {15, 0, DBTYPE_STR},    {261, 1, DBTYPE_BSTR},
      {261, 0, DBTYPE_BYTES},      {449, 0, DBTYPE_STR},  {453, 1, DBTYPE_BYTES}, {521, 1, DBTYPE_BSTR},
      {40, 0, DBTYPE_STR},         {9, 0, DBTYPE_I8},     {23, 0, DBTYPE_BOOL},   {32764, 0, DBTYPE_BOOL},     {550, 0, DBTYPE_I8},    {540, 0, DBTYPE_BYTES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + "/" + std::to_string(c.Sub));
    EXPECT_EQ(IbType2DBType(c.Type, c.Sub), c.Expected);
  }
  for (int unknown : {0, 24, 32766, 454}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(Failure([&] { IbType2DBType(unknown, 0); }), "Valor inesperado em IbType2DBType(");
  }
}

// Two data objects open the same text, one copying through variants. Each row's cells are then
// compared from column 1, skipping the bookmark. BSTR cells hold pointers, so they are compared by
// text, with a null BSTR counted as empty. Long columns are skipped. The computed columns add a
// null, a scale of 0, negative decimals and a boolean.
TEST_F(ResultDataTest, DirectMovesGiveTheRowsOfTheVariantWay) {
  TDataHolder direct(db.get()), variants(db.get());
  variants->CopyThroughVariants = true;
  const std::string text = "select p.*, cast(null as integer) as nothing, cast(-3 as numeric(4,0)) as dec0, "
                           "cast(2.5 as numeric(3,1)) as cur1, cast(-0.5 as numeric(4,1)) as cur2, -p.total as negative, p.id = 1 as yes from people p order by id";
  Open(direct, text);
  Open(variants, text);
  ASSERT_EQ(direct->RowCount(), 3u);
  ASSERT_EQ(variants->RowCount(), 3u);
  TOleDbColumns& columns = direct->Columns();
  for (ULONG row = 0; row < 3; ++row) {
    // RowDataAt gives the row's index into the row storage, which GetRowBuffer and IsNull both
    // take.
    const uint32_t a = direct->RowDataAt(row), b = variants->RowDataAt(row);
    for (size_t i = 1; i < columns.Count(); ++i) {
      const TOleDbColumn& column = *columns.Item(i);
      SCOPED_TRACE("row " + std::to_string(row) + " " + column.Name);
      ASSERT_EQ(direct->IsNull(a, i), variants->IsNull(b, i));
      const BYTE* x = direct->GetRowBuffer(a) + direct->ColumnOffset(i);
      const BYTE* y = variants->GetRowBuffer(b) + variants->ColumnOffset(i);
      if (column.Type == DBTYPE_BSTR) {
        BSTR s, t;
        std::memcpy(&s, x, sizeof s);
        std::memcpy(&t, y, sizeof t);
        EXPECT_EQ(zib::Utf16ToUtf8(s ? s : u""), zib::Utf16ToUtf8(t ? t : u""));
      } else if (!column.IsLong()) {
        EXPECT_EQ(std::memcmp(x, y, column.Size), 0);
      }
    }
  }
}

// Row 2 is id 3: NAME reads back as 'nobody', the column default, while CODE, NOTES and PRICE are
// null.
TEST_F(ResultDataTest, ValuesReadBack) {
  TDataHolder data(db.get());
  Open(data, "select id, name, code, raw, price, total, small, big, ratio, amount, born, wakes, seen, notes, wide "
             "from people order by id");
  struct Case {
    ULONG Row;
    const char* Column;
    const char* Text;
  } cases[] = {
      {0, "NAME", "Ana"},       {0, "CODE", "ab"},          {0, "PRICE", "123.45"},
      {0, "TOTAL", "10.5"},     {0, "SMALL", "3"},          {0, "BIG", "5000000000"},
      {0, "RATIO", "1.5"},      {0, "AMOUNT", "2.25"},      {0, "BORN", "2024-02-29"},
      {0, "WAKES", "13:45:30"}, {0, "SEEN", "2024-02-29 13:45:30"},
      {0, "NOTES", "long text"}, {0, "WIDE", "-7.123456"}, {1, "NAME", "café"},
      {1, "CODE", "né"},        {1, "NOTES", "ação"},       {2, "NAME", "nobody"}, {2, "CODE", "null"},
      {2, "NOTES", "null"},     {2, "PRICE", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Column) + " of row " + std::to_string(c.Row));
    EXPECT_EQ(Text(data, c.Row, data->Columns().FindByName(c.Column)->Index), c.Text);
  }
  // Octets keep their bytes, zeros and blanks included.
  const TOleDbColumn& raw = *data->Columns().FindByName("RAW");
  // The cell is found the same way the variant test finds it: the row buffer plus the column
  // offset. Five bytes are compared, which is the column size.
  const BYTE* cell = data->GetRowBuffer(data->RowDataAt(0)) + data->ColumnOffset(raw.Index);
  EXPECT_EQ(std::memcmp(cell, "\x00\x41\x20\x00\x00", 5), 0);
}

// The read buffer is larger than the blob. A count of 4 therefore shows the stream stops at the
// blob's end. Row 2's photo was never inserted, so it is null.
TEST_F(ResultDataTest, BinaryBlobsAreReadAsLongValues) {
  TDataHolder data(db.get());
  Open(data, "select photo from people order by id");
  const TOleDbColumn& photo = *data->Columns().Item(1);
  auto stream = data->GetLongDataStream(photo, data->RowDataAt(0), STGM_READ);
  ASSERT_TRUE(stream);
  ASSERT_EQ(stream->Size(), 4u);
  BYTE bytes[8] = {};
  EXPECT_EQ(stream->Read(bytes, sizeof bytes), 4u);
  EXPECT_EQ(std::memcmp(bytes, "\xDE\xAD\xBE\xEF", 4), 0);
  EXPECT_TRUE(data->IsNull(data->RowDataAt(1), 1));
}

// Only 5 cuts the rows. A limit of 0 reads all 100, and limits of 100 and 250 also read all 100,
// because the table has no more. The property storage is shared, so each pass overwrites the limit
// of the one before.
TEST_F(ResultDataTest, MaxRowsLimitsTheRowsRead) {
  for (LONG limit : {5, 0, 100, 250}) {
    SCOPED_TRACE(limit);
    properties->SetValue(psRowset, TOleVariant::FromI4(DBPROP_MAXROWS), TOleVariant::FromI4(limit));
    TDataHolder data(db.get());
    Open(data, "numbers", false);
    EXPECT_EQ(data->RowCount(), limit == 5 ? 5u : 100u);
    EXPECT_EQ(RowsetInteger(DBPROP_UPDATABILITY), 7) << "a select leaves the updatability";
  }
}

// A procedure gives one row: the bookmark plus one column per output, none of them writable.
// Updatability drops to 0. A procedure with no outputs still gives one row, holding only the
// bookmark.
TEST_F(ResultDataTest, ProceduresGiveOneReadOnlyRowAndUpdatesNone) {
  {
    TDataHolder data(db.get());
    Open(data, "execute procedure p_out");
    ASSERT_EQ(data->RowCount(), 1u);
    ASSERT_EQ(data->Columns().Count(), 3u);
    EXPECT_EQ(Text(data, 0, 1), "7");
    EXPECT_EQ(Text(data, 0, 2), "seven");
    for (size_t i = 1; i < 3; ++i)
      EXPECT_EQ(data->Columns().Item(i)->Flags & (DBCOLUMNFLAGS_WRITE | DBCOLUMNFLAGS_WRITEUNKNOWN), 0u);
    EXPECT_EQ(RowsetInteger(DBPROP_UPDATABILITY), 0);
  }
  {
    TDataHolder data(db.get());
    Open(data, "execute procedure p_none");
    EXPECT_EQ(data->RowCount(), 1u);
    EXPECT_EQ(data->Columns().Count(), 1u) << "only the bookmark";
  }
  {
    // The procedure block above left updatability at 0. Setting it back to 7 shows that the 0
    // checked after the update comes from the update itself.
    properties->SetValue(psRowset, TOleVariant::FromI4(DBPROP_UPDATABILITY), TOleVariant::FromI4(7));
    TDataHolder data(db.get());
    Open(data, "update numbers set n = n where n <= 3");
    EXPECT_EQ(data->RowCount(), 0u);
    EXPECT_EQ(params.RowsAffected, 3);
    EXPECT_EQ(RowsetInteger(DBPROP_UPDATABILITY), 0);
  }
}

// With no transaction active, the open starts one and commits it. The trace log's last line shows
// the table name upper-cased into the select. A transaction the test started is left active, and
// the rollback ends it.
TEST_F(ResultDataTest, AnOpenCommitsOnlyTheTransactionItStarted) {
  TDataHolder data(db.get());
  Open(data, "numbers", false);
  EXPECT_FALSE(tr->Active()) << "started and committed by the open";
  ASSERT_NE(TraceLog, nullptr);
  EXPECT_EQ(TraceLog->Strings(TraceLog->Count() - 1), "TZIBData.Open = SELECT * FROM NUMBERS");

  tr->StartTransaction();
  TDataHolder inside(db.get());
  Open(inside, "numbers", false);
  EXPECT_TRUE(tr->Active()) << "left as it was";
  tr->Rollback();

  // Failures end the transaction they started too.
  struct Case {
    const char* Text;
    const char* Message;
  } failures[] = {
      {"select * from no_such_table", "Table unknown"},
      {"select * from numbers where n = :n", "Número de parâmetros incorreto. Tente chamar \"Parameters.Refresh\""},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.Text);
    TDataHolder failing(db.get());
    const std::string message = Failure([&] { Open(failing, c.Text); });
    // Messages are matched as substrings, since the full text may carry more than the part checked
    // here.
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    EXPECT_FALSE(tr->Active());
  }
}

// Plain identifiers are upper-cased and left unquoted. Anything else is quoted, with inner quotes
// doubled, so a"b becomes "a""b". An empty name becomes "".
TEST_F(ResultDataTest, TableNamesCannotChangeTheStatement) {
  struct Case {
    const char* Name;
    const char* Statement;
  } cases[] = {
      {"people", "SELECT * FROM PEOPLE"},
      {"T$1_x", "SELECT * FROM T$1_X"},
      {"My Table", "SELECT * FROM \"My Table\""},
      {"a\"b", "SELECT * FROM \"a\"\"b\""},
      {"numbers; drop table people", "SELECT * FROM \"numbers; drop table people\""},
      {"", "SELECT * FROM \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TZIBData::TableSelect(c.Name), c.Statement);
  }
  TDataHolder blank(db.get());
  Open(blank, "My Table", false);
  EXPECT_EQ(blank->RowCount(), 1u);
  TDataHolder injected(db.get());
  // The injected text fails to open. The row count is then read through the database file's own
  // query, outside this connection, and must still be 100.
  EXPECT_NE(Failure([&] { Open(injected, "people where 1=0; delete from numbers", false); }), "");
  EXPECT_EQ(file->Query("select count(*) from numbers")[0][0], "100");
}

}  // namespace
