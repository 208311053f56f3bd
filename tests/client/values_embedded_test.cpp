// Descriptor entry values against the embedded engine: every read of every
// SQL type, writes by variant kind with what reaches the table, BLOBs through
// entries and streams, and both dialects' currency.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "embedded_statement_fixture.h"
#include "IBBlobStream.h"
#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBDateTime.h"
#include "IBErrors.h"
#include "IBSQL.h"
#include "IBSQLTypes.h"
#include "IBTransaction.h"
#include "zibtext.h"

namespace {

// Row 0 sets only id and s, so its BLOB and array columns are null; the read test relies on this.
constexpr const char* Schema = R"(
create table w (id integer not null, i integer, n numeric(15,2), d date, ts timestamp, tm time,
                s varchar(20), b blob sub_type text, a integer[3], bo boolean, bb blob sub_type binary,
                o varchar(4) character set octets);
insert into w (id, s) values (0, 'array row');
)";

class ValuesEmbeddedTest : public EmbeddedStatementTest {
 protected:
  void Connect(int Dialect) {
    // Dialect 1 knows no TIME type.
    EmbeddedStatementTest::Connect(
        Dialect == 3 ? Schema : "create table w (id integer not null, n numeric(15,2));", Dialect);
  }

  // Every test starts connected in dialect 3 with the full schema.
  void SetUp() override { Connect(3); }

  // The first column of a one-row select of Expression.
  std::unique_ptr<TIBSQL> Select(const std::string& Expression) {
    // rdb$database has exactly one row, so the query returns one row whose first column is
    // Expression.
    auto sql = Statement("select " + Expression + " from rdb$database");
    sql->ExecQuery();
    return sql;
  }
};

// The client error an action raises, -1 for none.
int ClientErrorOf(const std::function<void()>& Action) {
  // Only EIBClientError is caught and its SQLCode returned; server errors propagate.
  try {
    Action();
  } catch (const EIBClientError& e) {
    return e.SQLCode;
  }
  return -1;
}

// Renders kind and value as one string, so a table entry can check both; kinds not listed print
// their numeric vt.
std::string VariantText(const VARIANT& V) {
  switch (V.vt) {
    case VT_NULL: return "null";
    case VT_I4: return "I4 " + std::to_string(V.lVal);
    case VT_I8: return "I8 " + std::to_string(V.llVal);
    // CY is printed raw: the value times 10000, so 123.45 prints as 1234500.
    case VT_CY: return "CY " + std::to_string(V.cyVal.int64);
    case VT_R8: return "R8 " + FloatToText(V.dblVal);
    case VT_DATE: return "DATE " + DateTimeToText(V.date);
    case VT_BSTR: return "BSTR " + zib::Utf16ToUtf8(V.bstrVal);
    default: return "kind " + std::to_string(V.vt);
  }
}

TEST_F(ValuesEmbeddedTest, ReadsOfEveryType) {
  // -99 works as the marker because no case expects that value.
  constexpr int Err = -99;  // the read raises client error 38
  const double leapDay = EncodeDateDays(2024, 2, 29);
  struct Case {
    const char* Expression;
    const char* Text;
    int64_t Int64;  // Err: raises
    double Double;  // NAN: raises
    int64_t Currency;
    const char* Variant;
  } cases[] = {
      {"cast('ab' as char(5))", "ab", Err, NAN, Err, "BSTR ab"},
      {"cast(' 42' as varchar(5))", " 42", 42, 42, 420000, "BSTR  42"},
      {"cast('x12' as varchar(5))", "x12", Err, NAN, Err, "BSTR x12"},
      {"cast(123.45 as numeric(9,2))", "123.45", 123, 123.45, 1234500, "CY 1234500"},
      {"cast(-0.5 as numeric(4,1))", "-0.5", 0, -0.5, -5000, "CY -5000"},
      {"cast(1.000000000001 as numeric(18,12))", "1.000000000001", 1, 1.000000000001, 10000, "R8 1.000000000001"},
      {"cast(-7.123456 as numeric(18,6))", "-7.123456", -7, -7.123456, -71234, "R8 -7.123456"},
      {"cast(5000000000 as bigint)", "5000000000", 5000000000, 5e9, 50000000000000, "I8 5000000000"},
      {"cast(-3 as smallint)", "-3", -3, -3, -30000, "I4 -3"},
      {"cast(2.5 as double precision)", "2.5", 2, 2.5, 25000, "R8 2.5"},
      {"cast(-1.75 as float)", "-1.75", -1, -1.75, -17500, "R8 -1.75"},
      {"cast('2024-02-29' as date)", "2024-02-29", Err, NAN, Err, "DATE 2024-02-29"},
      {"cast('13:45:30' as time)", "13:45:30", Err, NAN, Err, "DATE 1899-12-30 13:45:30"},
      {"cast('2024-02-29 13:45:30.123' as timestamp)", "2024-02-29 13:45:30", Err, NAN, Err,
       "DATE 2024-02-29 13:45:30"},
      {"cast(null as integer)", "", 0, 0, 0, "null"},
      {"cast(null as varchar(3))", "", 0, 0, 0, "null"},
  };
  // Integer and currency reads truncate toward zero: -0.5 gives 0, -7.123456 gives -71234 rather
  // than -71234.56, and numeric(18,12) keeps only four decimals, so 1.000000000001 gives currency
  // 10000.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expression);
    auto sql = Select(c.Expression);
    TIBXSQLVAR& v = sql->FieldByIndex(0);
    // Text drops the char(5) padding and the timestamp's milliseconds but keeps the varchar's
    // leading space; a null reads as "".
    EXPECT_EQ(v.AsText(), c.Text);
    if (c.Int64 == Err) {
      EXPECT_EQ(ClientErrorOf([&] { v.AsInt64(); }), ceInvalidDataConversion);
    } else {
      EXPECT_EQ(v.AsInt64(), c.Int64);
    }
    if (std::isnan(c.Double)) {
      EXPECT_EQ(ClientErrorOf([&] { v.AsDouble(); }), ceInvalidDataConversion);
    } else {
      EXPECT_EQ(v.AsDouble(), c.Double);  // exact: scaled values carry the column's decimals only
    }
    if (c.Currency == Err) {
      EXPECT_EQ(ClientErrorOf([&] { v.AsCurrency(); }), ceInvalidDataConversion);
    } else {
      EXPECT_EQ(v.AsCurrency(), c.Currency);
    }
    VARIANT value = v.AsVariant();
    // The variant kind follows the storage: numeric(9,2) gives CY, numeric(18,x) and floats give
    // R8, smallint gives I4, bigint gives I8, and a time gives DATE on day zero, 1899-12-30.
    EXPECT_EQ(VariantText(value), c.Variant);
    // Releases any BSTR held by the variant.
    VariantClear(&value);
  }

  EXPECT_EQ(Select("cast('2024-02-29 13:45:30' as timestamp)")->FieldByIndex(0).AsDateTime(),
            leapDay + EncodeTimeFraction(13, 45, 30));
  // DATE counts days from 1899-12-30 with the time fraction added to the magnitude, so day -1 at
  // 06:00 is -1.25, not -0.75.
  EXPECT_EQ(Select("cast('1899-12-29 06:00' as timestamp)")->FieldByIndex(0).AsDateTime(), -1.25);
  // Text columns are parsed: a date string reads as a date, and a digit string reads as an int64
  // beyond the 32-bit range.
  EXPECT_EQ(Select("cast('2024-02-29' as varchar(20))")->FieldByIndex(0).AsDateTime(), leapDay);
  EXPECT_EQ(Select("cast('5000000000' as varchar(20))")->FieldByIndex(0).AsInt64(), 5000000000);
  // 5000000000 does not fit in 32 bits, so AsInt32 raises.
  EXPECT_EQ(ClientErrorOf([&] { Select("cast(5000000000 as bigint)")->FieldByIndex(0).AsInt32(); }),
            ceInvalidDataConversion);
  EXPECT_EQ(ClientErrorOf([&] { Select("1")->FieldByIndex(0).AsDateTime(); }), ceInvalidDataConversion);
  EXPECT_EQ(ClientErrorOf([&] { Select("1")->FieldByIndex(0).AsBlobId(); }), ceInvalidDataConversion);

  // BLOB and array columns.
  auto blob = Statement("insert into w (id, b) values (1, :b)");
  // Setting text on a BLOB parameter stores the text as the BLOB's content.
  blob->Params().ByName("b").SetAsText("blob text");
  blob->ExecQuery();
  // In descending id order, row 1 with the BLOB comes first, then row 0 with null columns.
  auto read = Statement("select b, a from w where id = 1 or id = 0 order by id desc");
  read->ExecQuery();
  EXPECT_EQ(read->FieldByIndex(0).AsText(), "blob text");
  VARIANT value = read->FieldByIndex(0).AsVariant();
  // The variant of a BLOB is the placeholder, even though its text is the content.
  EXPECT_EQ(VariantText(value), "BSTR (Blob)");
  VariantClear(&value);
  read->Next();
  EXPECT_EQ(read->FieldByIndex(0).AsText(), "");  // null BLOB
  EXPECT_EQ(read->FieldByIndex(1).AsText(), "");  // null array
  auto arrays = Statement("select a from w where id = 0");
  // Prepare alone is enough to describe the column type; no fetch is needed.
  arrays->Prepare();
  EXPECT_EQ(arrays->Fields().Vars(0).SQLType(), SQL_ARRAY);
}

TEST_F(ValuesEmbeddedTest, WritesByVariantKindReachTheTable) {
  auto insert = Statement("insert into w (id, i, n, d, ts, tm, s) values (:id, :i, :n, :d, :ts, :tm, :s)");
  auto select = Statement("select i, n, d, ts, tm, s from w where id = :id");
  const double leapDay = EncodeDateDays(2024, 2, 29);
  // Builds a variant of one kind: VariantInit, then the kind, then Assign fills the matching
  // member.
  auto variant = [](VARTYPE Kind, auto Assign) {
    VARIANT v;
    VariantInit(&v);
    v.vt = Kind;
    Assign(v);
    return v;
  };
  struct Case {
    const char* Param;
    VARIANT Value;
    short SQLType;  // what the entry becomes
    short Scale;
    const char* Stored;  // the column read back as text
  } cases[] = {
      {"i", variant(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), SQL_LONG, 0, "1"},
      {"i", variant(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_FALSE; }), SQL_LONG, 0, "0"},
      {"i", variant(VT_I2, [](VARIANT& v) { v.iVal = -12; }), SQL_LONG, 0, "-12"},
      {"i", variant(VT_UI1, [](VARIANT& v) { v.bVal = 200; }), SQL_LONG, 0, "200"},
      {"n", variant(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 15000; }), SQL_INT64, -4, "1.5"},
      {"n", variant(VT_R8, [](VARIANT& v) { v.dblVal = 2.25; }), SQL_DOUBLE, 0, "2.25"},
      {"n", variant(VT_I8, [](VARIANT& v) { v.llVal = 7; }), SQL_INT64, 0, "7"},
      {"d", variant(VT_DATE, [&](VARIANT& v) { v.date = leapDay; }), SQL_TIMESTAMP, 0, "2024-02-29"},
      {"ts", variant(VT_DATE, [&](VARIANT& v) { v.date = leapDay + 0.5; }), SQL_TIMESTAMP, 0, "2024-02-29 12:00:00"},
      {"tm", variant(VT_DATE, [&](VARIANT& v) { v.date = EncodeTimeFraction(6, 7, 8); }), SQL_TIMESTAMP, 0,
       "06:07:08"},
      {"s", variant(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocString(u"grüße"); }), SQL_TEXT, 0, "grüße"},
      {"s", variant(VT_NULL, [](VARIANT&) {}), -1, 0, ""},
      {"ts", variant(VT_EMPTY, [](VARIANT&) {}), -1, 0, ""},
  };
  // Incremented before use, so the first case writes row 101 and each case has its own row.
  int id = 100;
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.Param) + " " + VariantText(c.Value));
    ++id;
    insert->Params().ByName("id").SetAsInt32(id);
    // Every other column is set to null, so only the tested column is stored.
    for (const char* other : {"i", "n", "d", "ts", "tm", "s"}) insert->Params().ByName(other).SetIsNull(true);
    TIBXSQLVAR& param = insert->Params().ByName(c.Param);
    // The kind decides the entry's new type: BOOL, I2 and UI1 become SQL_LONG, CY becomes
    // SQL_INT64 with scale -4 (15000 is 1.5), R8 becomes SQL_DOUBLE, DATE becomes SQL_TIMESTAMP
    // even for the date and time columns, BSTR becomes SQL_TEXT, and NULL or EMPTY make the entry
    // null.
    param.SetAsVariant(c.Value);
    // The case's variant is cleared as soon as it has been set, releasing the BSTR of the "s"
    // case; the later insert still stores the text.
    VariantClear(&c.Value);
    if (c.SQLType < 0) {
      EXPECT_TRUE(param.IsNull());
    } else {
      EXPECT_FALSE(param.IsNull());
      EXPECT_EQ(param.SQLType(), c.SQLType);
      EXPECT_EQ(param.Entry()->sqlscale, c.Scale);
    }
    insert->ExecQuery();
    select->Params().ByName("id").SetAsInt32(id);
    select->ExecQuery();
    // Read back, the date column keeps only the date of the timestamp, and the time column only
    // its time.
    EXPECT_EQ(select->Fields().ByName(c.Param).AsText(), c.Stored);
    // Closed so the next case can run the select again.
    select->Close();
  }

  // Refused kinds leave the entry as it was.
  struct Refused {
    VARTYPE Kind;
    int Error;
  } refused[] = {{VT_ARRAY, ceNotSupported},    {VT_BYREF, ceNotPermitted}, {VT_DISPATCH, ceNotPermitted},
                 {VT_UNKNOWN, ceNotPermitted}, {VT_ERROR, ceNotPermitted}, {VT_VARIANT, ceNotPermitted},
                 {VT_ARRAY | VT_I4, ceNotSupported}};
  // The entry holds 5 beforehand, so each refusal can be shown to leave it unchanged.
  TIBXSQLVAR& i = insert->Params().ByName("i");
  i.SetAsInt32(5);
  for (const auto& r : refused) {
    SCOPED_TRACE(r.Kind);
    VARIANT v;
    VariantInit(&v);
    v.vt = r.Kind;
    // A bare VT_ARRAY, or one of anything but bytes, is not supported; BYREF, DISPATCH, UNKNOWN,
    // ERROR and a nested VARIANT are not permitted.
    EXPECT_EQ(ClientErrorOf([&] { i.SetAsVariant(v); }), r.Error);
    EXPECT_EQ(i.AsInt32(), 5);
  }
  // A boolean into BOOLEAN; a byte array into a binary BLOB and into octets.
  auto bytes = [](std::initializer_list<unsigned char> values) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    // A one-dimensional, zero-based SAFEARRAY of bytes; its data is locked for the copy and then
    // released.
    v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(values.size()));
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    std::copy(values.begin(), values.end(), static_cast<unsigned char*>(data));
    SafeArrayUnaccessData(v.parray);
    return v;
  };
  auto binary = Statement("insert into w (id, bo, bb, o) values (:id, :bo, :bb, :o)");
  binary->Params().ByName("id").SetAsInt32(200);
  binary->Params().ByName("bo").SetAsVariant(variant(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }));
  // Into a BOOLEAN column a VT_BOOL stays SQL_BOOLEAN, whereas into the integer column it became
  // SQL_LONG.
  EXPECT_EQ(binary->Params().ByName("bo").SQLType(), SQL_BOOLEAN);
  for (const char* name : {"bb", "o"}) {
    VARIANT v = bytes({0x00, 0xFF, 0x41});
    // The same three bytes go into the binary BLOB and into the octets varchar.
    binary->Params().ByName(name).SetAsVariant(v);
    VariantClear(&v);
  }
  binary->ExecQuery();
  auto check = Statement(
      "select iif(bo, 'yes', 'no') || octet_length(bb) || iif(bb = x'00FF41' and o = x'00FF41', 'same', 'diff')"
      " from w where id = 200");
  check->ExecQuery();
  // "yes" for the boolean, "3" for the BLOB's length, "same" because both columns hold 00 FF 41.
  EXPECT_EQ(check->FieldByIndex(0).AsText(), "yes3same");

  // Text that is no date for a date parameter.
  EXPECT_EQ(ClientErrorOf([&] { insert->Params().ByName("d").SetAsText("someday"); }), ceInvalidDataConversion);
}

TEST_F(ValuesEmbeddedTest, NullsBothWaysAndTheSameNameRule) {
  // Together with row 0 from the schema the table now has two rows, and neither has i set.
  Statement("insert into w (id) values (7)")->ExecQuery();
  // A parameter that is not nullable becomes nullable to hold a null.
  auto sql = Statement("select count(*) from w where id = :v or i = :V or :v is null");
  TIBXSQLVAR& first = sql->Params().Vars(0);
  TIBXSQLVAR& second = sql->Params().Vars(1);
  // Marked non-nullable, so the null below has to make the entry nullable.
  first.SetIsNullable(false);
  second.SetIsNullable(false);
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_NULL;
  // Setting the first entry to null also makes the second and third null, since they share its
  // name.
  first.SetAsVariant(null);
  EXPECT_TRUE(first.IsNullable());
  EXPECT_TRUE(second.IsNull());
  EXPECT_TRUE(sql->Params().Vars(2).IsNull());
  EXPECT_EQ(sql->Params().Vars(2).SQLType(), SQL_NULL);  // described for the null test
  sql->ExecQuery();
  EXPECT_EQ(sql->FieldByIndex(0).AsInt32(), 2);  // every row
  sql->Close();

  VARIANT zero;
  VariantInit(&zero);
  zero.vt = VT_I4;
  zero.lVal = 0;
  // Setting the second entry, written :V, sets all three, so names match regardless of case.
  second.SetAsVariant(zero);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(sql->Params().Vars(i).IsNull());
    EXPECT_EQ(sql->Params().Vars(i).AsInt32(), 0);
  }
  sql->ExecQuery();
  // Only row 0 matches id = 0; row 7's i is null, and the null test is now false.
  EXPECT_EQ(sql->FieldByIndex(0).AsInt32(), 1);
}

TEST_F(ValuesEmbeddedTest, BlobsThroughEntriesAndStreams) {
  std::string big(40000, '\0');
  // 40000 bytes cycling through A to Z; the second case is an empty BLOB.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('A' + i % 26);
  auto insert = Statement("insert into w (id, b) values (:id, :b)");
  struct Case {
    int Id;
    std::string Content;
  } cases[] = {{1, big}, {2, ""}};
  for (const auto& c : cases) {
    insert->Params().ByName("id").SetAsInt32(c.Id);
    TMemoryStream source(c.Content);
    // The parameter is filled from the stream; even empty content gives a BLOB that is not null.
    insert->Params().ByName("b").LoadBlob(source);
    insert->ExecQuery();
  }
  auto select = Statement("select b from w where id = :id");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    select->Params().ByName("id").SetAsInt32(c.Id);
    select->ExecQuery();
    ASSERT_FALSE(select->Eof());
    EXPECT_FALSE(select->FieldByIndex(0).IsNull());
    EXPECT_EQ(select->FieldByIndex(0).AsText(), c.Content);
    TMemoryStream target;
    // SaveBlob writes the BLOB's bytes into the stream unchanged.
    select->FieldByIndex(0).SaveBlob(target);
    EXPECT_EQ(target.Bytes(), c.Content);

    // A read-write stream starts from the existing content.
    TIBBlobStream stream;
    // The stream needs a database, a transaction, a mode and the id of the BLOB to open.
    stream.SetDatabase(db.get());
    stream.SetTransaction(tr);
    stream.SetMode(bmReadWrite);
    stream.SetBlobId(select->FieldByIndex(0).AsBlobId());
    // Seeking to the end returns the new position, which is the content length.
    EXPECT_EQ(stream.Seek(0, soFromEnd), static_cast<int64_t>(c.Content.size()));
    // Two bytes beyond the end: the gap is zeros.
    stream.Seek(2, soFromEnd);
    stream.WriteBuffer("end", 3);
    // After Finalize the stream's BlobId is the written BLOB, which the update then stores in
    // place of the old one.
    stream.Finalize();
    select->Close();

    auto update = Statement("update w set b = :b where id = :id");
    update->Params().ByName("b").SetAsBlobId(stream.BlobId());
    update->Params().ByName("id").SetAsInt32(c.Id);
    update->ExecQuery();
    select->ExecQuery();
    // For the empty case this is two zero bytes followed by "end".
    EXPECT_EQ(select->FieldByIndex(0).AsText(), c.Content + std::string(2, '\0') + "end");
    select->Close();
  }

  // Without an active transaction the stream stops before the library.
  tr->Commit();
  TIBBlobStream stream;
  stream.SetDatabase(db.get());
  stream.SetTransaction(tr);
  char byte;
  EXPECT_EQ(ClientErrorOf([&] { stream.Read(&byte, 1); }), ceNotInTransaction);
}

TEST_F(ValuesEmbeddedTest, CurrencyInBothDialects) {
  for (int dialect : {3, 1}) {
    SCOPED_TRACE(dialect);
    if (dialect == 1) {
      // The transaction is committed and the database closed before reconnecting in dialect 1 with
      // the smaller table.
      tr->Commit();
      db->Close();
      Connect(1);
    }
    auto insert = Statement("insert into w (id, n) values (:id, :n)");
    insert->Params().ByName("id").SetAsInt32(50);
    VARIANT money;
    VariantInit(&money);
    money.vt = VT_CY;
    money.cyVal.int64 = 15000;  // 1.5
    TIBXSQLVAR& n = insert->Params().ByName("n");
    n.SetAsVariant(money);
    // A CY parameter becomes SQL_INT64 with scale -4 in dialect 3 and SQL_DOUBLE with scale 0 in
    // dialect 1.
    EXPECT_EQ(n.SQLType(), dialect == 3 ? SQL_INT64 : SQL_DOUBLE);
    EXPECT_EQ(n.Entry()->sqlscale, dialect == 3 ? -4 : 0);
    // In dialect 3 AsInt64 truncates 1.5 to 1; in dialect 1 the double 1.5 times 10 gives 15.
    EXPECT_EQ(dialect == 3 ? n.AsInt64() : static_cast<int64_t>(n.AsDouble() * 10), dialect == 3 ? 1 : 15);
    insert->ExecQuery();

    auto select = Statement("select n from w where id = 50");
    select->ExecQuery();
    TIBXSQLVAR& column = select->FieldByIndex(0);
    // Dialect 1 keeps numeric(15,2) as a scaled double.
    EXPECT_EQ(column.SQLType(), dialect == 3 ? SQL_INT64 : SQL_DOUBLE);
    // Both dialects read the column back as CY 15000.
    EXPECT_EQ(column.AsCurrency(), 15000);
    EXPECT_EQ(column.AsDouble(), 1.5);
    EXPECT_EQ(column.AsText(), "1.5");
  }
}

TEST_F(ValuesEmbeddedTest, DatesByDialectAndTheLibrarysEncoding) {
  const DATE when = EncodeDateDays(1969, 7, 20) + EncodeTimeFraction(20, 17, 40);
  auto sql = Statement("select cast(:d as date), cast(:t as time), cast(:ts as timestamp) from rdb$database");
  sql->Params().ByName("d").SetAsDate(when);
  sql->Params().ByName("t").SetAsTime(when);
  sql->Params().ByName("ts").SetAsDateTime(when + 0.4 / 86400);  // milliseconds dropped
  // SetAsDate and SetAsTime give the DATE and TIME types, whereas a DATE variant gave
  // SQL_TIMESTAMP.
  EXPECT_EQ(sql->Params().ByName("d").SQLType(), SQL_TYPE_DATE);
  EXPECT_EQ(sql->Params().ByName("t").SQLType(), SQL_TYPE_TIME);
  sql->ExecQuery();
  EXPECT_EQ(sql->FieldByIndex(0).AsText(), "1969-07-20");
  EXPECT_EQ(sql->FieldByIndex(1).AsText(), "20:17:40");
  EXPECT_EQ(sql->FieldByIndex(2).AsText(), "1969-07-20 20:17:40");
  // The timestamp compares equal to when, so the 0.4 seconds added above were lost on the way to
  // the server.
  EXPECT_EQ(sql->FieldByIndex(2).AsDateTime(), when);
  // Out of the calendar's range.
  EXPECT_EQ(ClientErrorOf([&] { sql->Params().ByName("ts").SetAsDateTime(1e10); }), ceInvalidDataConversion);
}

TEST_F(ValuesEmbeddedTest, StatementsAfterTheirDatabaseOrTransactionEnded) {
  auto sql = Statement("select id from w");
  sql->ExecQuery();
  // Committing the transaction closes the open cursor.
  tr->Commit();
  EXPECT_FALSE(sql->Open());
  EXPECT_EQ(ClientErrorOf([&] { sql->ExecQuery(); }), ceNotInTransaction);
  db->Close();
  // Once the database is closed, that check comes first and ceDatabaseClosed is raised instead of
  // ceNotInTransaction.
  EXPECT_EQ(ClientErrorOf([&] { sql->ExecQuery(); }), ceDatabaseClosed);
}

}  // namespace
