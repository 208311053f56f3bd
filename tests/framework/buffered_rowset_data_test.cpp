// Buffered rowset data: the row layout, null bits, growth, deletion with
// reuse, bookmarks that stay with their rows, and values by index and key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OleDbRowsetData.h"
#include "objbase.h"

namespace {

// Registered once for the whole test binary. SetUp enters an apartment-threaded COM apartment
// before any test runs, and TearDown undoes it after the last test.
class TComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override {
    // The shared data-convert object is released here, while COM is still initialized, before
    // CoUninitialize runs.
    ReleaseOleDbDataConvert();
    CoUninitialize();
  }
};
// gtest takes ownership of the environment. The pointer is kept only so that registration happens
// during static initialization, before main runs the tests.
const auto* const ComEnvironment = ::testing::AddGlobalTestEnvironment(new TComEnvironment);

// Holds one counted reference to a new rowset data.
template <class T = TSimpleRowsetData>
struct TDataHolder {
  // The holder adds one reference to the new object and drops it in its destructor, so each holder
  // keeps the data alive exactly for its own scope.
  T* Data = new T();
  TDataHolder() { Data->AddRef(); }
  ~TDataHolder() { Data->Release(); }
  T* operator->() const { return Data; }
};

// A text variant names a column by its name, while an integer variant (FromI2(2), FromI4(1) below)
// names it by column index.
TOleVariant Key(const char* name) { return TOleVariant::FromUtf8(name); }

// Only Exception is caught and anything else propagates. Callers test find(...) == 0, so they
// check that the message begins with the expected text rather than equals it.
template <class Body>
std::string FailureText(Body body) {
  try {
    body();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "no failure";
}

// Bookmark, ID, NAME: five rows with ID 1..5.
class BufferedDataTest : public ::testing::Test {
 protected:
  // Column indexes are 0 for the bookmark, 1 for ID and 2 for the nullable NAME. Prepare must come
  // before any row, because it fixes the row layout. Each AppendRow leaves the cursor on the new
  // row, which is why SetValueByKey writes into the row just appended.
  void SetUp() override {
    Data->Columns().AddBookmark("Bookmark", DBTYPE_I4);
    Data->Columns().Add("ID", DBTYPE_I4, 4, 0);
    Data->Columns().Add("NAME", DBTYPE_WSTR, 20, DBCOLUMNFLAGS_ISNULLABLE);
    Data->Prepare();
    for (LONG i = 1; i <= 5; ++i) {
      Data->AppendRow();
      Data->SetValueByKey(Key("ID"), TOleVariant::FromI4(i));
      // Integer key 2 reaches NAME by index, so both kinds of key are used while filling.
      Data->SetValueByKey(TOleVariant::FromI2(2), TOleVariant::FromUtf8("row " + std::to_string(i)));
    }
  }
  // Bookmark values are assigned by the data itself, so tests capture them here instead of
  // assuming numbers.
  uint32_t BookmarkOf(ULONG row) { return uint32_t(VariantInteger(Data->GetValue(row, 0))); }
  LONG IdAt(ULONG row) { return VariantInteger(Data->GetValue(row, 1)); }

  TDataHolder<> Data;
};

TEST(BufferedLayoutTest, ColumnsFollowEachOtherAndTheTrailerEndsTheRow) {
  TDataHolder<> data;
  data->Columns().Add("A", DBTYPE_I4, 4, 0);
  data->Columns().Add("B", DBTYPE_WSTR, 62, 0);
  data->Columns().Add("C", DBTYPE_R8, 8, 0);
  // SetCapacity needs the row size, which is known only after Prepare.
  EXPECT_EQ(FailureText([&] { data->SetCapacity(5); }).find("Row buffer size is not initialized"), 0u);
  data->Prepare();
  EXPECT_EQ(data->ColumnOffset(0), 0u);
  EXPECT_EQ(data->ColumnOffset(1), 4u);
  EXPECT_EQ(data->ColumnOffset(2), 66u);
  // Offsets are running sums with no padding. A takes bytes 0..3, B takes 4..65 and C takes
  // 66..73, so the columns end at 74. The 82-byte row therefore carries an 8-byte trailer after
  // them.
  EXPECT_EQ(data->RowSize(), 82u);
}

// Capacity grows in steps of 25. Twenty-five appends fill exactly 25 slots, and the 26th grows
// capacity to 50 with the cursor on index 25.
TEST(BufferedLayoutTest, AppendsGrowByTheStep) {
  TDataHolder<> data;
  data->Columns().Add("A", DBTYPE_I4, 4, 0);
  data->Prepare();
  for (int i = 0; i < 25; ++i) data->AppendRow();
  EXPECT_EQ(data->Capacity(), 25u);
  data->AppendRow();
  EXPECT_EQ(data->Capacity(), 50u);
  EXPECT_EQ(data->RowCount(), 26u);
  EXPECT_EQ(data->Cursor(), 25);
  // Shrinking the capacity also cuts the row count to 10. Clear drops all storage and puts the
  // cursor back before the first row (-1).
  data->SetCapacity(10);
  EXPECT_EQ(data->RowCount(), 10u);
  data->Clear();
  EXPECT_EQ(data->Capacity(), 0u);
  EXPECT_EQ(data->Cursor(), -1);
}

TEST(BufferedLayoutTest, NullBitsInlineUpTo32ColumnsAndInAnArrayBeyond) {
  // Row size stays at columns * 2 + 8 for 32, 33 and 70 columns alike: 72, 74 and 148 bytes. The
  // trailer does not grow, so null bits for more than 32 columns cannot all live inside the row.
  for (int columns : {32, 33, 70}) {
    SCOPED_TRACE(columns);
    for (bool startNull : {false, true}) {
      TDataHolder<> data;
      for (int i = 0; i < columns; ++i) data->Columns().Add("C" + std::to_string(i), DBTYPE_I2, 2, 0);
      // NewRowsStartNull decides the null state every column of a new row starts in.
      data->NewRowsStartNull = startNull;
      data->Prepare();
      EXPECT_EQ(data->RowSize(), ULONG(columns * 2 + 8));
      for (int r = 0; r < 3; ++r) data->AppendRow();
      // RowDataAt gives the handle of a row's buffer, and the null-bit calls take that handle
      // rather than a row index.
      const uint32_t middle = data->RowDataAt(1);
      for (int i = 0; i < columns; ++i) EXPECT_EQ(data->IsNull(middle, size_t(i)), startNull);
      // Only the last column's bit is flipped. With 33 or 70 columns this bit lies past the first
      // 32, and the checks below show rows 0 and 2 keep their own bits.
      data->SetNull(middle, size_t(columns - 1), !startNull);
      data->SetValue(1, 0, TOleVariant::FromI4(7));
      EXPECT_EQ(data->IsNull(middle, size_t(columns - 1)), !startNull);
      EXPECT_FALSE(data->IsNull(middle, 0)) << "a written value is not null";
      EXPECT_EQ(data->IsNull(data->RowDataAt(0), size_t(columns - 1)), startNull) << "other rows keep theirs";
      EXPECT_EQ(data->IsNull(data->RowDataAt(2), size_t(columns - 1)), startNull);
      // When rows start null, the flip made the last column non-null, so it reads as VT_I2.
      // Otherwise the flip made it null, so it reads as VT_NULL.
      EXPECT_EQ(data->GetValue(1, ULONG(columns - 1)).vt, startNull ? VT_I2 : VT_NULL);
    }
  }
}

TEST_F(BufferedDataTest, DeletedRowsMoveToTheEndAndBookmarksStayWithTheirRows) {
  const uint32_t b3 = BookmarkOf(3), b4 = BookmarkOf(4), b1 = BookmarkOf(1);
  // Row index 1 holds ID 2. After deletion the remaining IDs read 1, 3, 4, 5 at indexes 0..3, and
  // the lookups below show bookmarks follow their rows to the new indexes.
  Data->DeleteRowData(Data->RowDataAt(1));
  EXPECT_EQ(Data->RowCount(), 4u);
  EXPECT_EQ(IdAt(1), 3);
  EXPECT_EQ(IdAt(3), 5);
  EXPECT_EQ(Data->GetBookmarkRowIndex(reinterpret_cast<const BYTE*>(&b3)), 2u);
  EXPECT_EQ(Data->GetBookmarkRowIndex(reinterpret_cast<const BYTE*>(&b4)), 3u);
  // GotoBookmark moves the cursor to the row holding the bookmark, so the keyed read sees that
  // row's ID.
  Data->GotoBookmark(reinterpret_cast<const BYTE*>(&b4));
  EXPECT_EQ(VariantInteger(Data->GetValueByKey(Key("ID"))), 5);

  // Neither the deleted row's bookmark nor values that name no row lead anywhere.
  for (uint32_t bad : {b1, 0u, 0xFFFFFFFFu, 1000u}) {
    // Each rejected value raises EOleDbException with DB_E_BADBOOKMARK rather than a plain
    // Exception.
    SCOPED_TRACE(bad);
    try {
      Data->GetBookmarkRowIndex(reinterpret_cast<const BYTE*>(&bad));
      ADD_FAILURE() << "accepted";
    } catch (const EOleDbException& e) {
      EXPECT_EQ(e.ErrorCode, DB_E_BADBOOKMARK);
    }
  }
  // The next append reuses the buffer, cleared.
  Data->AppendRow();
  // Capacity stays at 25 because the new row takes the deleted buffer parked after the live rows.
  // That buffer comes back cleared, so NAME is an empty BSTR, neither null nor the old text.
  EXPECT_EQ(Data->Capacity(), 25u);
  EXPECT_EQ(Data->GetValue(4, 2).vt, VT_BSTR);
  EXPECT_EQ(VariantText(Data->GetValue(4, 2)), u"");
  EXPECT_EQ(Data->GetBookmarkRowIndex(reinterpret_cast<const BYTE*>(&b3)), 2u);
}

TEST_F(BufferedDataTest, TheCursorStopsBeforeTheFirstAndAfterTheLastRow) {
  // The cursor runs from -1 (before the first row) to RowCount (after the last). Moving 10 forward
  // stops at 5 with csEOF, and moving 10 back stops at -1 with csBOF.
  EXPECT_EQ(Data->MoveCursor(cmBeforeFirst, 0), csBOF);
  EXPECT_EQ(Data->MoveCursor(cmForward, 10), csEOF);
  EXPECT_EQ(Data->Cursor(), 5);
  EXPECT_EQ(Data->MoveCursor(cmBackward, 10), csBOF);
  EXPECT_EQ(Data->Cursor(), -1);
  // From -1, two steps forward land on index 1. cmNone reports the state without moving.
  EXPECT_EQ(Data->MoveCursor(cmForward, 2), csOnRow);
  EXPECT_EQ(Data->MoveCursor(cmNone, 0), csOnRow);
  TOleDbRowHandles handles;
  TOleDbRowHandle* handle = handles.CreateHandle();
  // GetCurrentRow fills the handle with the current row's buffer, the same handle RowDataAt
  // returns.
  EXPECT_EQ(Data->GetCurrentRow(*handle), csOnRow);
  EXPECT_EQ(handle->RowData(), Data->RowDataAt(1));
  EXPECT_EQ(Data->MoveCursor(cmAfterLast, 0), csEOF);
  EXPECT_EQ(Data->GetCurrentRow(*handle), csEOF);
  // SetRowIndex places the cursor directly. GetBookmark then points at the current row's 4
  // bookmark bytes, which are compared raw.
  Data->SetRowIndex(3);
  EXPECT_EQ(VariantInteger(Data->GetValueByKey(Key("ID"))), 4);
  const uint32_t bookmark = BookmarkOf(3);
  EXPECT_EQ(std::memcmp(Data->GetBookmark(), &bookmark, 4), 0);
}

TEST_F(BufferedDataTest, ValuesByKey) {
  Data->SetRowIndex(0);
  EXPECT_EQ(VariantText(Data->GetValueByKey(Key("NAME"))), u"row 1");
  Data->SetValueByKey(Key("NAME"), TOleVariant());  // VT_EMPTY: an empty text, not null
  EXPECT_EQ(Data->GetValueByKey(Key("NAME")).vt, VT_BSTR);
  TOleVariant null;
  null.vt = VT_NULL;
  // Only VT_NULL makes the column null, whereas VT_EMPTY above stores an empty text.
  Data->SetValueByKey(Key("NAME"), null);
  EXPECT_EQ(Data->GetValueByKey(Key("NAME")).vt, VT_NULL);
  *static_cast<LONG*>(Data->LocateValue(TOleVariant::FromI4(1), true)) = 99;
  // LocateValue(key, true) returns a writable pointer into the current row's cell. Here key 1 is
  // ID, so writing 99 through the pointer changes the stored ID.
  EXPECT_EQ(IdAt(0), 99);
  // Only a terminator is written, giving an empty string in a column that was null.
  static_cast<char16_t*>(Data->LocateValue(Key("NAME"), true))[0] = 0;
  EXPECT_EQ(Data->GetValueByKey(Key("NAME")).vt, VT_BSTR) << "the writing form clears the null indicator";

  TOleVariant keys, values;
  // SetValuesByKeys takes two parallel variant vectors and writes pair i into the current row (row
  // 0): ID = 7 and NAME = "seven".
  keys.vt = values.vt = VT_ARRAY | VT_VARIANT;
  keys.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  values.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  LONG i = 0;
  TOleVariant id = Key("ID"), name = Key("NAME"), seven = TOleVariant::FromI4(7), text = Key("seven");
  SafeArrayPutElement(keys.parray, &i, &id);
  SafeArrayPutElement(values.parray, &i, &seven);
  i = 1;
  SafeArrayPutElement(keys.parray, &i, &name);
  SafeArrayPutElement(values.parray, &i, &text);
  Data->SetValuesByKeys(keys, values);
  EXPECT_EQ(IdAt(0), 7);
  EXPECT_EQ(VariantText(Data->GetValue(0, 2)), u"seven");

  struct Case {
    const char* Name;
    TOleVariant Key;
    const char* Message;
  };
  TOleVariant real;
  real.vt = VT_R8;
  real.dblVal = 1;
  // A VT_R8 key is refused even though its value 1 is integral. Index 3 lies past the three
  // columns, and -1 is refused. The name "id" is unknown because lookup is case-sensitive.
  const Case cases[] = {
      {"double", real, "Invalid column index"},
      {"beyond the columns", TOleVariant::FromI4(3), "Invalid column index"},
      {"negative", TOleVariant::FromI2(-1), "Invalid column index"},
      {"unknown name", Key("id"), "Invalid column name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FailureText([&] { Data->GetValueByKey(c.Key); }).find(c.Message), 0u);
  }
  SafeArrayDestroy(values.parray);
  values.parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  // The values vector now has one element against two keys, and that mismatch raises the failure.
  EXPECT_EQ(FailureText([&] { Data->SetValuesByKeys(keys, values); }).find("Assertion failure"), 0u);
}

TEST(BufferedValuesTest, NoRowsAndUnsupportedBookmarks) {
  TDataHolder<> data;
  data->Columns().AddBookmark("Bookmark", DBTYPE_I2);
  data->Columns().Add("A", DBTYPE_I4, 4, 0);
  data->Prepare();
  // With no rows appended, reading by index and writing by key both fail before any column lookup.
  EXPECT_EQ(FailureText([&] { data->GetValue(0, 1); }).find("No rows available"), 0u);
  EXPECT_EQ(FailureText([&] { data->SetValueByKey(TOleVariant::FromI2(1), TOleVariant::FromI4(1)); })
                .find("No rows available"),
            0u);
  data->AppendRow();
  const BYTE bookmark[4] = {1, 0, 0, 0};
  // The bookmark column here is DBTYPE_I2, and lookup refuses that type. The whole message is
  // compared, not just its start.
  EXPECT_EQ(FailureText([&] { data->GetBookmarkRowIndex(bookmark); }), "Bookmark type is unsupoorted");

  TDataHolder<> plain;
  plain->Columns().Add("A", DBTYPE_I4, 4, 0);
  plain->Prepare();
  plain->AppendRow();
  // Without a bookmark column, GetBookmark fails even though a row exists.
  EXPECT_EQ(FailureText([&] { plain->GetBookmark(); }).find("Bookmark column is not available"), 0u);
}

TEST_F(BufferedDataTest, AccessorsWriteAndReadTheRows) {
  TOleDbAccessors accessors;
  DBBINDING bindings[2] = {};
  // Binding 0 reads NAME (ordinal 2) as narrow text in buffer bytes 0..15, with its status at
  // 16..19. Binding 1 carries the bookmark (ordinal 0) as I4 at 20..23, so 24 bytes hold both.
  bindings[0].iOrdinal = 2;
  bindings[0].wType = DBTYPE_STR;
  bindings[0].cbMaxLen = 16;
  bindings[0].dwPart = DBPART_VALUE | DBPART_STATUS;
  bindings[0].obStatus = 16;
  bindings[1].iOrdinal = 0;
  bindings[1].wType = DBTYPE_I4;
  bindings[1].obValue = 20;
  bindings[1].dwPart = DBPART_VALUE;
  TOleDbAccessor* accessor = accessors.Create(DBACCESSOR_ROWDATA, 0, bindings, 2);
  // The extra reference keeps the accessor alive until the Release at the end.
  accessor->AddRef();
  const uint32_t row = Data->RowDataAt(4);
  // NAME is made null first, so reading "Zoe" back later shows that writing through the accessor
  // cleared the null bit.
  Data->SetNull(row, 2, true);
  BYTE buffer[24] = "Zoe";
  const uint32_t before = BookmarkOf(4);
  // The bookmark is not written: its binding fails.
  EXPECT_EQ(Data->SetRowFromAccessor(row, buffer, *accessor), DB_S_ERRORSOCCURRED);
  // The stored bookmark is unchanged despite the buffer offering a value for it.
  EXPECT_EQ(BookmarkOf(4), before);
  std::memset(buffer, 0, sizeof(buffer));
  // Reading back succeeds for both bindings. The bookmark arrives at offset 20 and matches the
  // row's own value.
  EXPECT_EQ(Data->GetRowToAccessor(tkCurrent, row, buffer, *accessor), S_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "Zoe");
  uint32_t bookmark;
  std::memcpy(&bookmark, buffer + 20, 4);
  EXPECT_EQ(bookmark, BookmarkOf(4));
  accessor->Release();
}

}  // namespace
