// A consumer reads real tables and the catalogue through the provider: table
// rowsets through IOpenRowset with accessors, row limits, table names,
// changes that stay in the rowset, the transaction of each open, the column
// metadata rowset and schema rowsets.
#include <cstring>
#include <memory>

#include "connection_fixture.h"
#include "zibtext.h"

namespace {

using zib::test::TestDatabase;

// Row 2 of people has a null price and seen. The files row holds a text blob, a binary blob,
// octets, numeric(18,4), a date and a time, for the accessor test.
constexpr const char* Script = R"(
create table people (id integer not null primary key, name varchar(30), price numeric(9,2), seen timestamp);
insert into people values (1, 'Ana', 123.45, '2024-02-29 13:45:30');
insert into people values (2, 'Bia', null, null);
create table numbers (n integer);
set term ^ ;
execute block as declare i integer = 1; begin while (i <= 100) do begin insert into numbers values (:i); i = i + 1; end end^
set term ; ^
create table "My Table" (id integer);
insert into "My Table" values (1);
create view v_people as select id, name from people;
create table files (id integer, notes blob sub_type text, photo blob sub_type binary, raw char(4) character set octets,
                    total numeric(18,4), born date, wakes time);
insert into files values (1, 'ação e texto', x'DEADBEEF00', x'00410020', -12.3456, '2024-02-29', '13:45:30');
)";

// The consumer's buffer for the people accessor. Every binding points into it with offsetof. Name
// holds 30 UTF-16 characters plus a terminator.
struct TRowValues {
  LONG Id;
  DBSTATUS IdStatus;
  char16_t Name[31];
  DBLENGTH NameLength;
  DBSTATUS NameStatus;
  char Price[20];
  DBSTATUS PriceStatus;
  DBTIMESTAMP Seen;
  DBSTATUS SeenStatus;
};

// Value and status are always bound. The length part is added only when its offset is not zero, so
// a length can never be bound at offset 0. Memory is client-owned and the binding is not a
// parameter.
DBBINDING Binding(DBORDINAL ordinal, DBTYPE type, DBBYTEOFFSET value, DBLENGTH size, DBBYTEOFFSET status,
                  DBBYTEOFFSET length = 0) {
  DBBINDING b{};
  b.iOrdinal = ordinal;
  b.wType = type;
  b.obValue = value;
  b.cbMaxLen = size;
  b.obStatus = status;
  b.obLength = length;
  b.dwPart = DBPART_VALUE | DBPART_STATUS | (length ? DBPART(DBPART_LENGTH) : DBPART(0));
  b.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
  b.eParamIO = DBPARAMIO_NOTPARAM;
  return b;
}

// The embedded database is made once for the suite. Each test then connects to it and opens a
// session. TearDown drops the session before the data source.
class RowsetConsumerTest : public ConnectionTest {
 protected:
  static void SetUpTestSuite() {
    ConnectionTest::SetUpTestSuite();
    db = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded(Script));
  }
  static void TearDownTestSuite() {
    db.reset();
    ConnectionTest::TearDownTestSuite();
  }
  void SetUp() override {
    ConnectionTest::SetUp();
    Connect({{DBPROP_INIT_DATASOURCE, zib::Utf8ToUtf16(db->Path())}}, datasource);
    CreateSession(datasource.Get(), session);
  }
  void TearDown() override {
    session.Reset();
    datasource.Reset();
    ConnectionTest::TearDown();
  }

  // The name is passed as DBKIND_NAME. The MAXROWS set is sent only when maxRows is 0 or more, so
  // the default of -1 sends no properties. prop is filled after the set is built, which works
  // because the set holds its address.
  HRESULT Open(const char16_t* table, Ptr<IRowset>& rowset, LONG maxRows = -1) {
    DBID id{};
    id.eKind = DBKIND_NAME;
    id.uName.pwszName = const_cast<char16_t*>(table);
    DBPROP prop{};
    DBPROPSET set{&prop, 1, DBPROPSET_ROWSET};
    prop.dwPropertyID = DBPROP_MAXROWS;
    prop.vValue.vt = VT_I4;
    prop.vValue.lVal = maxRows;
    return session->OpenRowset(nullptr, &id, nullptr, IID_IRowset, maxRows >= 0 ? 1 : 0, &set,
                               rowset.OutUnknown());
  }
  // Rows are fetched in batches of 7 and each batch is released. The loop stops after a short
  // batch, or when GetNextRows neither returns S_OK nor hands back any rows. For 100 rows, 14 full
  // batches give 98, then a batch of 2 ends it, for a total of 100.
  static DBCOUNTITEM CountRows(IRowset* rowset) {
    DBCOUNTITEM total = 0, obtained = 0;
    HROW rows[7];
    HROW* out = rows;
    while (rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 7, &obtained, &out) == S_OK || obtained > 0) {
      total += obtained;
      rowset->ReleaseRows(obtained, rows, nullptr, nullptr, nullptr);
      if (obtained < 7) break;
    }
    return total;
  }

  static std::unique_ptr<TestDatabase> db;
  Ptr<IDBInitialize> datasource;
  Ptr<IOpenRowset> session;
};

std::unique_ptr<TestDatabase> RowsetConsumerTest::db;

// The table has two rows, so asking for 3 gives DB_S_ENDOFROWSET with 2 obtained. NameLength
// counts bytes: "Ana" in UTF-16 is 3 × 2 = 6.
TEST_F(RowsetConsumerTest, ReadsATableThroughAnAccessor) {
  Ptr<IRowset> rowset;
  ASSERT_EQ(Open(u"people", rowset), S_OK) << TakeErrorDescription();
  Ptr<IAccessor> accessor;
  ASSERT_EQ(rowset->QueryInterface(IID_IAccessor, accessor.OutVoid()), S_OK);
  DBBINDING bindings[] = {
      Binding(1, DBTYPE_I4, offsetof(TRowValues, Id), 4, offsetof(TRowValues, IdStatus)),
      Binding(2, DBTYPE_WSTR, offsetof(TRowValues, Name), sizeof(TRowValues::Name), offsetof(TRowValues, NameStatus),
              offsetof(TRowValues, NameLength)),
      Binding(3, DBTYPE_STR, offsetof(TRowValues, Price), sizeof(TRowValues::Price),
              offsetof(TRowValues, PriceStatus)),
      Binding(4, DBTYPE_DBTIMESTAMP, offsetof(TRowValues, Seen), sizeof(DBTIMESTAMP),
              offsetof(TRowValues, SeenStatus)),
  };
  HACCESSOR handle = 0;
  ASSERT_EQ(accessor->CreateAccessor(DBACCESSOR_ROWDATA, 4, bindings, sizeof(TRowValues), &handle, nullptr), S_OK)
      << TakeErrorDescription();
  DBCOUNTITEM obtained = 0;
  HROW rows[3];
  HROW* out = rows;
  ASSERT_EQ(rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 3, &obtained, &out), DB_S_ENDOFROWSET);
  ASSERT_EQ(obtained, 2u);
  TRowValues first{}, second{};
  ASSERT_EQ(rowset->GetData(rows[0], handle, &first), S_OK);
  EXPECT_EQ(first.Id, 1);
  EXPECT_EQ(std::u16string(first.Name), u"Ana");
  EXPECT_EQ(first.NameLength, 6u);
  EXPECT_STREQ(first.Price, "123.4500") << "a DECIMAL made from the currency value keeps its four decimals";
  EXPECT_EQ(first.Seen.year, 2024);
  EXPECT_EQ(first.Seen.day, 29);
  EXPECT_EQ(first.Seen.second, 30);
  ASSERT_EQ(rowset->GetData(rows[1], handle, &second), S_OK);
  EXPECT_EQ(second.PriceStatus, DBSTATUS_S_ISNULL);
  EXPECT_EQ(second.SeenStatus, DBSTATUS_S_ISNULL);
  EXPECT_EQ(rowset->ReleaseRows(2, rows, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(accessor->ReleaseAccessor(handle, nullptr), S_OK);
}

// The table is named in upper case here. Its blob, octet, decimal, date and time columns are each
// bound to a consumer type.
TEST_F(RowsetConsumerTest, BlobsOctetsNumbersAndDatesThroughAccessors) {
  Ptr<IRowset> rowset;
  ASSERT_EQ(Open(u"FILES", rowset), S_OK) << TakeErrorDescription();
  struct {
    char16_t Notes[40];
    DBLENGTH NotesLength;
    DBSTATUS NotesStatus;
    BYTE Photo[16];
    DBLENGTH PhotoLength;
    DBSTATUS PhotoStatus;
    BYTE Raw[8];
    DBLENGTH RawLength;
    DBSTATUS RawStatus;
    double Total;
    DBSTATUS TotalStatus;
    DBDATE Born;
    DBSTATUS BornStatus;
    char Wakes[20];
    DBSTATUS WakesStatus;
  } v{};
  using V = decltype(v);
  DBBINDING bindings[] = {
      Binding(2, DBTYPE_WSTR, offsetof(V, Notes), sizeof(V::Notes), offsetof(V, NotesStatus), offsetof(V, NotesLength)),
      Binding(3, DBTYPE_BYTES, offsetof(V, Photo), sizeof(V::Photo), offsetof(V, PhotoStatus), offsetof(V, PhotoLength)),
      Binding(4, DBTYPE_BYTES, offsetof(V, Raw), sizeof(V::Raw), offsetof(V, RawStatus), offsetof(V, RawLength)),
      Binding(5, DBTYPE_R8, offsetof(V, Total), 8, offsetof(V, TotalStatus)),
      Binding(6, DBTYPE_DBDATE, offsetof(V, Born), sizeof(DBDATE), offsetof(V, BornStatus)),
      Binding(7, DBTYPE_STR, offsetof(V, Wakes), sizeof(V::Wakes), offsetof(V, WakesStatus)),
  };
  Ptr<IAccessor> accessor;
  ASSERT_EQ(rowset->QueryInterface(IID_IAccessor, accessor.OutVoid()), S_OK);
  HACCESSOR handle = 0;
  // A row size of 0 is passed because only one row is read, into v.
  ASSERT_EQ(accessor->CreateAccessor(DBACCESSOR_ROWDATA, 6, bindings, 0, &handle, nullptr), S_OK);
  DBCOUNTITEM obtained = 0;
  HROW row;
  HROW* out = &row;
  ASSERT_EQ(rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &out), S_OK);
  EXPECT_EQ(rowset->GetData(row, handle, &v), S_OK);
  EXPECT_EQ(std::u16string(v.Notes), u"ação e texto");
  // The binary blob's length includes its trailing zero byte, so it is 5 rather than 4.
  EXPECT_EQ(v.PhotoLength, 5u);
  EXPECT_EQ(std::memcmp(v.Photo, "\xDE\xAD\xBE\xEF\x00", 5), 0);
  EXPECT_EQ(v.RawStatus, DBSTATUS_S_OK);
  EXPECT_EQ(std::memcmp(v.Raw, "\x00\x41\x00\x20", 4), 0) << "octets as stored";
  EXPECT_DOUBLE_EQ(v.Total, -12.3456);
  EXPECT_EQ(v.Born.year, 2024);
  EXPECT_EQ(v.Born.day, 29);
  EXPECT_STREQ(v.Wakes, "13:45:30");
  rowset->ReleaseRows(1, &row, nullptr, nullptr, nullptr);
  accessor->ReleaseAccessor(handle, nullptr);
}

// A limit of 0, like no limit, gives all 100 rows. The name is found in either case. The text of a
// select is also accepted in place of a table name.
TEST_F(RowsetConsumerTest, RowLimitsAndTableNames) {
  struct Case {
    const char16_t* Table;
    LONG MaxRows;
    DBCOUNTITEM Rows;
  } cases[] = {{u"numbers", 5, 5}, {u"numbers", 0, 100}, {u"NUMBERS", -1, 100}, {u"My Table", -1, 1},
               {u"select * from numbers", -1, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(zib::Utf16ToUtf8(c.Table) + " " + std::to_string(c.MaxRows));
    Ptr<IRowset> rowset;
    ASSERT_EQ(Open(c.Table, rowset, c.MaxRows), S_OK) << TakeErrorDescription();
    EXPECT_EQ(CountRows(rowset.Get()), c.Rows);
  }
  Ptr<IRowset> missing;
  EXPECT_NE(Open(u"no_such_table", missing), S_OK);
  EXPECT_NE(TakeErrorDescription().find("Table unknown"), std::string::npos);
  Ptr<IRowset> injected;
  // The injected name must fail, and a separate query then confirms that numbers still holds all
  // 100 rows.
  EXPECT_NE(Open(u"numbers; delete from numbers", injected), S_OK);
  TakeErrorDescription();
  EXPECT_EQ(db->Query("select count(*) from numbers")[0][0], "100");
}

// Two rows deleted through IRowsetChange disappear only from this rowset. Restarting it counts 98,
// while a new open still counts 100.
TEST_F(RowsetConsumerTest, ChangesStayInTheRowset) {
  Ptr<IRowset> rowset;
  ASSERT_EQ(Open(u"numbers", rowset), S_OK) << TakeErrorDescription();
  Ptr<IRowsetChange> change;
  ASSERT_EQ(rowset->QueryInterface(IID_IRowsetChange, change.OutVoid()), S_OK);
  DBCOUNTITEM obtained = 0;
  HROW rows[2];
  HROW* out = rows;
  ASSERT_EQ(rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 2, &obtained, &out), S_OK);
  DBROWSTATUS statuses[2];
  EXPECT_EQ(change->DeleteRows(DB_NULL_HCHAPTER, 2, rows, statuses), S_OK);
  rowset->ReleaseRows(2, rows, nullptr, nullptr, nullptr);
  rowset->RestartPosition(DB_NULL_HCHAPTER);
  EXPECT_EQ(CountRows(rowset.Get()), 98u);
  Ptr<IRowset> again;
  ASSERT_EQ(Open(u"numbers", again), S_OK);
  EXPECT_EQ(CountRows(again.Get()), 100u) << "the database is unchanged";
}

// Right after an open, GetTransactionInfo fails because the open has already committed its own
// transaction. Once the consumer starts one, an open inside it leaves it running, and the commit
// ends it.
TEST_F(RowsetConsumerTest, EachOpenCommitsItsOwnTransactionButNoneInsideTheConsumers) {
  Ptr<ITransactionLocal> transactions;
  ASSERT_EQ(session->QueryInterface(IID_ITransactionLocal, transactions.OutVoid()), S_OK);
  XACTTRANSINFO info;
  Ptr<IRowset> rowset;
  ASSERT_EQ(Open(u"numbers", rowset), S_OK);
  EXPECT_NE(transactions->GetTransactionInfo(&info), S_OK) << "committed at the end of the open";
  TakeErrorDescription();
  ASSERT_EQ(transactions->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr), S_OK);
  Ptr<IRowset> inside;
  ASSERT_EQ(Open(u"numbers", inside), S_OK);
  EXPECT_EQ(transactions->GetTransactionInfo(&info), S_OK) << "still the consumer's";
  EXPECT_EQ(transactions->Commit(FALSE, 0, 0), S_OK);
}

// GetAvailableColumns reports 3 optional columns. Their ids are freed once the columns rowset has
// been made. The metadata rowset has one row for the bookmark and one for each of the four people
// columns, and only ID is a key.
TEST_F(RowsetConsumerTest, KeyColumnInTheColumnsRowset) {
  Ptr<IRowset> rowset;
  ASSERT_EQ(Open(u"people", rowset), S_OK);
  Ptr<IColumnsRowset> columns;
  ASSERT_EQ(rowset->QueryInterface(IID_IColumnsRowset, columns.OutVoid()), S_OK);
  DBORDINAL available = 0;
  DBID* ids = nullptr;
  ASSERT_EQ(columns->GetAvailableColumns(&available, &ids), S_OK);
  ASSERT_EQ(available, 3u);
  Ptr<IRowset> metadata;
  ASSERT_EQ(columns->GetColumnsRowset(nullptr, available, ids, IID_IRowset, 0, nullptr, metadata.OutUnknown()), S_OK)
      << TakeErrorDescription();
  CoTaskMemFree(ids);
  Ptr<IColumnsInfo> info;
  ASSERT_EQ(metadata->QueryInterface(IID_IColumnsInfo, info.OutVoid()), S_OK);
  DBID keyId = DBCOLUMN_KEYCOLUMN, tableId = DBCOLUMN_BASETABLENAME;
  DBORDINAL ordinals[2];
  DBID wanted[] = {keyId, tableId};
  ASSERT_EQ(info->MapColumnIDs(2, wanted, ordinals), S_OK);
  Ptr<IAccessor> accessor;
  ASSERT_EQ(metadata->QueryInterface(IID_IAccessor, accessor.OutVoid()), S_OK);
  struct {
    VARIANT_BOOL Key;
    DBSTATUS KeyStatus;
    char16_t Table[40];
    DBSTATUS TableStatus;
  } value{};
  // The key is bound at offset 0 with 2 bytes, the size of a VARIANT_BOOL. The table name gets 80
  // bytes, which is 40 UTF-16 characters.
  DBBINDING bindings[] = {Binding(ordinals[0], DBTYPE_BOOL, 0, 2, offsetof(decltype(value), KeyStatus)),
                          Binding(ordinals[1], DBTYPE_WSTR, offsetof(decltype(value), Table), 80,
                                  offsetof(decltype(value), TableStatus))};
  HACCESSOR handle = 0;
  ASSERT_EQ(accessor->CreateAccessor(DBACCESSOR_ROWDATA, 2, bindings, 0, &handle, nullptr), S_OK);
  DBCOUNTITEM obtained = 0;
  HROW rows[5];
  HROW* out = rows;
  metadata->GetNextRows(DB_NULL_HCHAPTER, 0, 5, &obtained, &out);
  ASSERT_EQ(obtained, 5u) << "the bookmark and four columns";
  const VARIANT_BOOL expected[] = {VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(metadata->GetData(rows[i + 1], handle, &value), S_OK);
    EXPECT_EQ(value.Key, expected[i]);
    EXPECT_EQ(std::u16string(value.Table), u"PEOPLE");
  }
  metadata->ReleaseRows(obtained, rows, nullptr, nullptr, nullptr);
  accessor->ReleaseAccessor(handle, nullptr);
}

// The third restriction is the table name, so the columns rowset lists only the four columns of
// people. The later cases check just whether each schema rowset is empty. The script creates no
// procedures, so that one is expected to be empty, and so is the provider types rowset.
TEST_F(RowsetConsumerTest, SchemaRowsets) {
  Ptr<IDBSchemaRowset> schemas;
  ASSERT_EQ(session->QueryInterface(IID_IDBSchemaRowset, schemas.OutVoid()), S_OK);
  VARIANT restrictions[3];
  for (VARIANT& v : restrictions) VariantInit(&v);
  Variant::Text(&restrictions[2], u"people");
  Ptr<IRowset> columns;
  ASSERT_EQ(schemas->GetRowset(nullptr, DBSCHEMA_COLUMNS, 3, restrictions, IID_IRowset, 0, nullptr,
                               columns.OutUnknown()),
            S_OK)
      << TakeErrorDescription();
  VariantClear(&restrictions[2]);
  EXPECT_EQ(CountRows(columns.Get()), 4u);
  struct Case {
    const GUID* Schema;
    bool Rows;
  } cases[] = {{&DBSCHEMA_TABLES, true},         {&DBSCHEMA_VIEWS, true},       {&DBSCHEMA_PROCEDURES, false},
               {&DBSCHEMA_CHARACTER_SETS, true}, {&DBSCHEMA_COLLATIONS, true},  {&DBSCHEMA_CHECK_CONSTRAINTS, true},
               {&DBSCHEMA_PROVIDER_TYPES, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(GUIDToString(*c.Schema));
    Ptr<IRowset> rowset;
    ASSERT_EQ(schemas->GetRowset(nullptr, *c.Schema, 0, nullptr, IID_IRowset, 0, nullptr, rowset.OutUnknown()),
              S_OK)
        << TakeErrorDescription();
    EXPECT_EQ(CountRows(rowset.Get()) > 0, c.Rows);
  }
}

}  // namespace
