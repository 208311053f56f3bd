// Accessors and data conversion: IAccessor and IConvertType on a small test
// object, the DBTYPE name table, and the transfers between a hand-made row and
// consumer buffers through a test rowset data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "OleDbFastMove.h"
#include "OleDbProv.h"
#include "com_environment_fixture.h"
#include "objbase.h"

namespace {

// An object that offers IAccessor and IConvertType the way rowsets and
// commands do.
class TTestAccessorObject : public TOleDbBase,
                            public TOleDbAccessorMethods<TTestAccessorObject>,
                            public TOleDbConvertTypeMethods<TTestAccessorObject> {
 public:
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  TOleDbAccessorRules Rules;
  // Exposed so tests can check how many accessors the storage holds after a failed creation.
  TOleDbAccessorStorage& AccessorStorage() { return FStorage; }
  // Conversion queries for this object are answered by RowsetCanConvert.
  HRESULT CheckConversion(DBTYPE from, DBTYPE to, DBCONVERTFLAGS flags) { return RowsetCanConvert(from, to, flags); }

 private:
  // The storage owns a fresh accessor collection; the lambda returns Rules as they are when it is
  // called, so tests can change Rules between cases on one object.
  TOleDbAccessorStorage FStorage{std::make_unique<TOleDbAccessors>(), [this] { return Rules; }};
};

// Lists the two interfaces this object adds and chains to TOleDbBase's table for the rest; the
// tables are built once as function statics.
const TInterfaceTable& TTestAccessorObject::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY(TTestAccessorObject, IAccessor),
      ZIB_INTERFACE_ENTRY(TTestAccessorObject, IConvertType),
  };
  static const TInterfaceTable table{entries, &TOleDbBase::ClassInterfaces()};
  return table;
}

// Length and status offsets default to 0; dwMemOwner, pObject, pBindExt and the other fields stay
// zero, and a zero dwMemOwner means client-owned memory.
DBBINDING Binding(DBORDINAL ordinal, DBTYPE type, DBBYTEOFFSET value, DBLENGTH maxLen = 0,
                  DBPART parts = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS, DBBYTEOFFSET length = 0,
                  DBBYTEOFFSET status = 0) {
  DBBINDING b{};
  b.iOrdinal = ordinal;
  b.wType = type;
  b.obValue = value;
  b.obLength = length;
  b.obStatus = status;
  b.cbMaxLen = maxLen;
  b.dwPart = parts;
  return b;
}

class AccessorTest : public ::testing::Test {
 protected:
  // The AddRef before and Release after QueryInterface keep the object alive during the query and
  // leave Accessor holding the one reference TearDown releases.
  void SetUp() override {
    FObject = new TTestAccessorObject();
    FObject->Initialize();
    FObject->AddRef();
    // These are the rules most tests use; the by-reference cases show the third field permits
    // DBACCESSOR_PASSBYREF.
    FObject->Rules = {true, true, false};
    ASSERT_EQ(FObject->QueryInterface(IID_IAccessor, reinterpret_cast<void**>(&Accessor)), S_OK);
    FObject->Release();
  }
  void TearDown() override { Accessor->Release(); }

  // An empty vector passes a count of 0, which is how tests ask for a null accessor.
  HRESULT Create(DBACCESSORFLAGS flags, std::vector<DBBINDING> bindings, HACCESSOR* handle,
                 DBBINDSTATUS* statuses = nullptr, DBLENGTH rowSize = 0) {
    return Accessor->CreateAccessor(flags, bindings.size(), bindings.data(), rowSize, handle, statuses);
  }

  TTestAccessorObject* FObject = nullptr;
  IAccessor* Accessor = nullptr;
};

// Checks run in a fixed order: missing bindings are reported before bad flags, so the first case
// has an invalid flag value too and still gets E_INVALIDARG.
TEST_F(AccessorTest, CreationChecksFlagsInTheirOrder) {
  struct Case {
    const char* Name;
    TOleDbAccessorRules Rules;
    DBACCESSORFLAGS Flags;
    bool NullBindings;
    HRESULT Expected;
  };
  // 0x22 is row data plus a bit above DBACCESSOR_INHERITED (0x10); parameter data is accepted only
  // when the first rule field is false, as on a command.
  const Case cases[] = {
      {"bindings missing", {true, true, false}, 0, true, E_INVALIDARG},
      {"no flags", {true, true, false}, 0, false, DB_E_BADACCESSORFLAGS},
      {"flags above inherited", {false, true, false}, 0x22, false, DB_E_BADACCESSORFLAGS},
      {"parameter data alone on a rowset", {true, true, false}, DBACCESSOR_PARAMETERDATA, false, DB_E_BADACCESSORFLAGS},
      {"parameter data on a command", {false, false, false}, DBACCESSOR_PARAMETERDATA, false, S_OK},
      {"by reference without the property", {true, true, false}, DBACCESSOR_ROWDATA | DBACCESSOR_PASSBYREF, false,
       DB_E_BYREFACCESSORNOTSUPPORTED},
      {"by reference with the property", {true, true, true}, DBACCESSOR_ROWDATA | DBACCESSOR_PASSBYREF, false, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FObject->Rules = c.Rules;
    DBBINDING b = Binding(1, DBTYPE_I4, 0);
    // Preset to a non-null value so each failure visibly writes DB_NULL_HACCESSOR back.
    HACCESSOR handle = 77;
    // A Flags of 0 in the table means no flags, sent as DBACCESSOR_INVALID.
    EXPECT_EQ(Accessor->CreateAccessor(c.Flags ? c.Flags : DBACCESSOR_INVALID, 1, c.NullBindings ? nullptr : &b, 0,
                                       &handle, nullptr),
              c.Expected);
    if (c.Expected == S_OK) {
      EXPECT_NE(handle, DB_NULL_HACCESSOR);
      // Handles must fit in 32 bits; the bad-handle test below relies on handles with high bits
      // set being rejected.
      EXPECT_LE(handle, 0xFFFFFFFFu);
      EXPECT_EQ(Accessor->ReleaseAccessor(handle, nullptr), S_OK);
    } else {
      EXPECT_EQ(handle, DB_NULL_HACCESSOR);
    }
  }
  // Zero bindings cannot excuse a null handle pointer.
  EXPECT_EQ(Accessor->CreateAccessor(DBACCESSOR_ROWDATA, 0, nullptr, 0, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(AccessorTest, EachBindingGetsItsStatusAndOneBadBindingFailsTheCall) {
  struct Case {
    const char* Name;
    DBBINDING Binding;
    DBBINDSTATUS Expected;
  };
  // Copies the good binding and applies one change, so each case differs from it in just one
  // field.
  auto with = [](DBBINDING b, auto change) {
    change(b);
    return b;
  };
  // Value at 0 (4 bytes), length at 8 (8 bytes), status at 16 (4 bytes): the last part ends at
  // byte 20, the row size passed below.
  const DBBINDING good = Binding(1, DBTYPE_I4, 0, 0, DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS, 8, 16);
  // Each bound part must end within the 20-byte row: with an 8-byte DBLENGTH, length at 13 ends at
  // 21, and I4 value or status at 17 also ends at 21; offsets of unbound parts are not checked;
  // provider-owned memory is allowed only for pointer types such as BSTR or a by-reference WSTR.
  const Case cases[] = {
      {"good", good, DBBINDSTATUS_OK},
      {"no parts", with(good, [](DBBINDING& b) { b.dwPart = 0; }), DBBINDSTATUS_BADBINDINFO},
      {"by reference array", with(good, [](DBBINDING& b) { b.wType = DBTYPE_I4 | DBTYPE_BYREF | DBTYPE_ARRAY; }),
       DBBINDSTATUS_BADBINDINFO},
      {"by reference vector", with(good, [](DBBINDING& b) { b.wType = DBTYPE_I4 | DBTYPE_BYREF | DBTYPE_VECTOR; }),
       DBBINDSTATUS_BADBINDINFO},
      {"array vector", with(good, [](DBBINDING& b) { b.wType = DBTYPE_I4 | DBTYPE_ARRAY | DBTYPE_VECTOR; }),
       DBBINDSTATUS_BADBINDINFO},
      {"null type", with(good, [](DBBINDING& b) { b.wType = DBTYPE_NULL; }), DBBINDSTATUS_BADBINDINFO},
      {"empty type", with(good, [](DBBINDING& b) { b.wType = DBTYPE_EMPTY; }), DBBINDSTATUS_BADBINDINFO},
      {"reserved bit", with(good, [](DBBINDING& b) { b.wType = DBTYPE_I4 | DBTYPE_RESERVED; }),
       DBBINDSTATUS_BADBINDINFO},
      {"provider owned I4", with(good, [](DBBINDING& b) { b.dwMemOwner = DBMEMOWNER_PROVIDEROWNED; }),
       DBBINDSTATUS_BADBINDINFO},
      {"provider owned BSTR",
       with(good, [](DBBINDING& b) { b.dwMemOwner = DBMEMOWNER_PROVIDEROWNED, b.wType = DBTYPE_BSTR; }),
       DBBINDSTATUS_OK},
      {"provider owned WSTR by reference",
       with(good, [](DBBINDING& b) { b.dwMemOwner = DBMEMOWNER_PROVIDEROWNED, b.wType = DBTYPE_WSTR | DBTYPE_BYREF; }),
       DBBINDSTATUS_OK},
      // The row is 20 bytes long.
      {"status part ends the row", with(good, [](DBBINDING& b) { b.obStatus = 16; }), DBBINDSTATUS_OK},
      {"status part past the row", with(good, [](DBBINDING& b) { b.obStatus = 17; }), DBBINDSTATUS_BADBINDINFO},
      {"length part past the row", with(good, [](DBBINDING& b) { b.obLength = 13; }), DBBINDSTATUS_BADBINDINFO},
      {"value part past the row", with(good, [](DBBINDING& b) { b.obValue = 17; }), DBBINDSTATUS_BADBINDINFO},
      {"string past the row", with(good, [](DBBINDING& b) { b.wType = DBTYPE_WSTR, b.cbMaxLen = 21; }),
       DBBINDSTATUS_BADBINDINFO},
      {"offset wrapping around", with(good, [](DBBINDING& b) { b.obValue = ~DBBYTEOFFSET(0) - 1; }),
       DBBINDSTATUS_BADBINDINFO},
      {"unbound part anywhere", with(good, [](DBBINDING& b) { b.dwPart = DBPART_VALUE, b.obStatus = 1000; }),
       DBBINDSTATUS_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HACCESSOR handle = 0;
    // Preset to 99 so the test proves the status was written.
    DBBINDSTATUS status = 99;
    HRESULT hr = Create(DBACCESSOR_ROWDATA, {c.Binding}, &handle, &status, 20);
    EXPECT_EQ(status, c.Expected);
    // One bad binding fails the whole call with DB_E_ERRORSOCCURRED.
    EXPECT_EQ(hr, c.Expected == DBBINDSTATUS_OK ? S_OK : DB_E_ERRORSOCCURRED);
    if (hr == S_OK) Accessor->ReleaseAccessor(handle, nullptr);
  }
  // Ordinal 0 without bookmarks: the other bindings' statuses are still written.
  FObject->Rules = {true, false, false};
  DBBINDSTATUS statuses[3] = {99, 99, 99};
  HACCESSOR handle = 5;
  // Validation continues past the bad middle binding, so every binding still gets its own status.
  EXPECT_EQ(Create(DBACCESSOR_ROWDATA, {Binding(1, DBTYPE_I4, 0), Binding(0, DBTYPE_I4, 4), good}, &handle, statuses),
            DB_E_ERRORSOCCURRED);
  EXPECT_EQ(statuses[0], DBBINDSTATUS_OK);
  EXPECT_EQ(statuses[1], DBBINDSTATUS_BADORDINAL);
  EXPECT_EQ(statuses[2], DBBINDSTATUS_OK);
  // A failed creation leaves a null handle and stores no accessor.
  EXPECT_EQ(handle, DB_NULL_HACCESSOR);
  EXPECT_EQ(FObject->AccessorStorage().Accessors().Count(), 0u);
}

TEST_F(AccessorTest, ReferenceCountsAndTheSharedNullAccessor) {
  HACCESSOR first = 0, second = 0, other = 0;
  // Two requests for a null accessor with the same flags share one handle, whose reference count
  // then counts both.
  ASSERT_EQ(Create(DBACCESSOR_ROWDATA, {}, &first), S_OK);
  ASSERT_EQ(Create(DBACCESSOR_ROWDATA, {}, &second), S_OK);
  EXPECT_EQ(first, second);
  ASSERT_EQ(Create(DBACCESSOR_ROWDATA | DBACCESSOR_OPTIMIZED, {}, &other), S_OK);
  EXPECT_NE(other, first) << "a null accessor is shared only with the same flags";
  DBREFCOUNT count = 0;
  // Two creations plus this AddRef make 3; the releases below bring it to 2, 1 and finally 0.
  EXPECT_EQ(Accessor->AddRefAccessor(first, &count), S_OK);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(Accessor->ReleaseAccessor(first, &count), S_OK);
  EXPECT_EQ(Accessor->ReleaseAccessor(first, &count), S_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(Accessor->ReleaseAccessor(first, &count), S_OK);
  EXPECT_EQ(count, 0u);
  // Released, unknown, beyond 32 bits: refused, never followed.
  for (HACCESSOR bad : {first, HACCESSOR(12345), (HACCESSOR(1) << 32) | other, HACCESSOR(0)}) {
    SCOPED_TRACE(bad);
    count = 7;
    EXPECT_EQ(Accessor->AddRefAccessor(bad, &count), DB_E_BADACCESSORHANDLE);
    EXPECT_EQ(Accessor->ReleaseAccessor(bad, nullptr), DB_E_BADACCESSORHANDLE);
    DBACCESSORFLAGS flags;
    DBCOUNTITEM n = 9;
    // Preset to a non-null value so the failed call is seen to null the array pointer and zero the
    // count.
    DBBINDING* bindings = reinterpret_cast<DBBINDING*>(1);
    EXPECT_EQ(Accessor->GetBindings(bad, &flags, &n, &bindings), DB_E_BADACCESSORHANDLE);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(bindings, nullptr);
  }
  // The OPTIMIZED null accessor is separate and still alive after the shared one is gone.
  EXPECT_EQ(Accessor->ReleaseAccessor(other, nullptr), S_OK);
}

TEST_F(AccessorTest, GetBindingsCopiesTheBindingsAndTheirObjects) {
  DBOBJECT object{STGM_READ, IID_ISequentialStream};
  DBBINDEXT extension{};
  // An IUNKNOWN binding keeps its DBOBJECT, so a consumer can ask for a stream object.
  DBBINDING blob = Binding(2, DBTYPE_IUNKNOWN, 0, 0, DBPART_VALUE | DBPART_STATUS, 0, 8);
  blob.pObject = &object;
  DBBINDING text = Binding(1, DBTYPE_WSTR, 16, 40, DBPART_VALUE | DBPART_LENGTH, 56);
  text.pBindExt = &extension;
  text.pObject = &object;  // not a value of IUNKNOWN: dropped
  text.bPrecision = 3;
  text.bScale = 1;
  HACCESSOR handle = 0;
  ASSERT_EQ(Create(DBACCESSOR_ROWDATA, {blob, text}, &handle), S_OK);
  // Changing the caller's DBOBJECT after creation must not affect what GetBindings returns.
  object.iid = IID_IUnknown;  // the accessor keeps its own copy

  DBACCESSORFLAGS flags = 0;
  DBCOUNTITEM count = 0;
  DBBINDING* bindings = nullptr;
  // A null flags pointer is rejected even though the handle is good.
  EXPECT_EQ(Accessor->GetBindings(handle, nullptr, &count, &bindings), E_INVALIDARG);
  ASSERT_EQ(Accessor->GetBindings(handle, &flags, &count, &bindings), S_OK);
  EXPECT_EQ(flags, DBACCESSOR_ROWDATA);
  ASSERT_EQ(count, 2u);
  ASSERT_NE(bindings[0].pObject, nullptr);
  EXPECT_NE(bindings[0].pObject, &object);
  EXPECT_EQ(bindings[0].pObject->dwFlags, DWORD(STGM_READ));
  EXPECT_EQ(bindings[0].pObject->iid, IID_ISequentialStream);
  // The DBOBJECT on the WSTR binding and its extension are not kept.
  EXPECT_EQ(bindings[1].pObject, nullptr);
  EXPECT_EQ(bindings[1].pBindExt, nullptr);
  EXPECT_EQ(bindings[1].iOrdinal, 1u);
  EXPECT_EQ(bindings[1].obValue, 16u);
  EXPECT_EQ(bindings[1].obLength, 56u);
  EXPECT_EQ(bindings[1].cbMaxLen, 40u);
  EXPECT_EQ(bindings[1].wType, DBTYPE_WSTR);
  EXPECT_EQ(bindings[1].bPrecision, 3);
  EXPECT_EQ(bindings[1].bScale, 1);
  // Returned DBOBJECTs are separate CoTaskMem blocks that the caller frees along with the array.
  CoTaskMemFree(bindings[0].pObject);
  CoTaskMemFree(bindings);

  HACCESSOR empty = 0;
  ASSERT_EQ(Create(DBACCESSOR_ROWDATA, {}, &empty), S_OK);
  // A null accessor yields a count of 0 and a null array, overwriting this preset.
  bindings = reinterpret_cast<DBBINDING*>(1);
  EXPECT_EQ(Accessor->GetBindings(empty, &flags, &count, &bindings), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(bindings, nullptr);
  Accessor->ReleaseAccessor(empty, nullptr);
  Accessor->ReleaseAccessor(handle, nullptr);
}

// I4 to GUID is unsupported and gives S_FALSE; DBCONVERTFLAGS_PARAMETER is refused on this object;
// DBCONVERTFLAGS_FROMVARIANT needs a VARIANT source, with or without ISLONG.
TEST_F(AccessorTest, CanConvertAsksTheConversionLibrary) {
  IConvertType* convert = nullptr;
  ASSERT_EQ(Accessor->QueryInterface(IID_IConvertType, reinterpret_cast<void**>(&convert)), S_OK);
  struct Case {
    DBTYPE From, To;
    DBCONVERTFLAGS Flags;
    HRESULT Expected;
  };
  const Case cases[] = {
      {DBTYPE_I4, DBTYPE_WSTR, DBCONVERTFLAGS_COLUMN, S_OK},
      {DBTYPE_I4, DBTYPE_GUID, DBCONVERTFLAGS_COLUMN, S_FALSE},
      {DBTYPE_I4, DBTYPE_WSTR, DBCONVERTFLAGS_PARAMETER, DB_E_BADCONVERTFLAG},
      {DBTYPE_I4, DBTYPE_WSTR, DBCONVERTFLAGS_FROMVARIANT, DB_E_BADTYPE},
      {DBTYPE_I4, DBTYPE_WSTR, DBCONVERTFLAGS_FROMVARIANT | DBCONVERTFLAGS_ISLONG, DB_E_BADTYPE},
      {DBTYPE_VARIANT, DBTYPE_I4, DBCONVERTFLAGS_FROMVARIANT, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To << " flags " << c.Flags);
    EXPECT_EQ(convert->CanConvert(c.From, c.To, c.Flags), c.Expected);
  }
  convert->Release();
}

// Surrounding whitespace is trimmed and case is ignored, but an inner space is kept; the table
// uses the VARCHAR-style aliases, so DBTYPE_WSTR itself is not a name, and 131 and 138 are
// DBTYPE_NUMERIC and DBTYPE_PROPVARIANT.
TEST(DBTypeNameMapTest, NamesAreTrimmedAndMatchedInAnyCase) {
  struct Case {
    const char* Name;
    bool Found;
    DBTYPE Type;
  };
  const Case cases[] = {
      {"DBTYPE_WVARCHAR", true, DBTYPE_WSTR}, {"  dbtype_wvarchar\t", true, DBTYPE_WSTR},
      {"DBTYPE_I8", true, DBTYPE_I8},         {"DBTYPE_LONGVARBINARY", true, DBTYPE_BYTES},
      {"dbtype_Numeric", true, 131},          {"DBTYPE_VARCHAR", true, DBTYPE_STR},
      {"DBTYPE_PROPVARIANT", true, 138},      {"DBTYPE_WSTR", false, 0},
      {"DBTYPE_I 4", false, 0},               {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Preset to a value no case expects, so a found name is seen to write the type.
    DBTYPE type = 0xFFFF;
    EXPECT_EQ(TDBTypeNameMap::Find(c.Name, type), c.Found);
    if (c.Found) {
      EXPECT_EQ(type, c.Type);
    }
  }
}

// ---- Transfers ------------------------------------------------------------------------

// A long value read as a stream.
class TBytesStream : public TOleDbStream {
 public:
  explicit TBytesStream(std::vector<BYTE> bytes) : FBytes(std::move(bytes)) {}
  // Reads are clamped to what remains, so a read at the end returns 0 and copies nothing.
  size_t Read(void* buffer, size_t count) override {
    count = std::min(count, FBytes.size() - FPosition);
    std::memcpy(buffer, FBytes.data() + FPosition, count);
    FPosition += count;
    return count;
  }
  // Writes are refused by reporting 0 bytes written.
  size_t Write(const void*, size_t) override { return 0; }
  uint64_t Size() const override { return FBytes.size(); }

 private:
  std::vector<BYTE> FBytes;
  size_t FPosition = 0;
};

// One hand-made row: each column in an 8-byte aligned slot, a null flag and
// the last state SetColumnState was told per column.
class TTestRowsetData : public TOleDbRowsetData {
 public:
  // Must run after all columns are added and before Cell is used: each slot is rounded up to 8
  // bytes (NAME's 62 to 64, NOTE's 21 to 24), the row is stored as 64-bit words so slots stay
  // aligned, and one extra word is spare.
  void Prepare() {
    size_t offset = 0;
    for (size_t i = 0; i < Columns().Count(); ++i) {
      FOffsets.push_back(offset);
      offset += (Columns().Item(i)->Size + 7) / 8 * 8;
    }
    FRow.assign(offset / 8 + 1, 0);
    Null.assign(Columns().Count(), false);
    States.assign(Columns().Count(), -1);
  }
  void* Cell(size_t index) { return reinterpret_cast<BYTE*>(FRow.data()) + FOffsets[index]; }

  // The kind and row arguments are ignored: every transfer sees the single hand-made row.
  void GetColumnBuffer(TOleDbTransferKind, uint32_t, TOleDbColumnBuffer& buffer, const TOleDbColumn& column) override {
    buffer.Data = Cell(column.Index);
    buffer.Size = column.Size;
    buffer.IsNull = Null[column.Index];
  }
  // Cursor movement plays no part in these tests, so both hooks just report the cursor before the
  // first row.
  TOleDbCursorState MoveCursor(TOleDbCursorMove, DBROWCOUNT) override { return csBOF; }
  TOleDbCursorState GetCurrentRow(TOleDbRowHandle&) override { return csBOF; }
  // Records what the accessor layer decided for the column; a null state sets the null flag and
  // any other state clears it, so later reads see the value.
  void SetColumnState(uint32_t, const TOleDbColumn& column, DBSTATUS&, TOleDbColumnState state) override {
    Null[column.Index] = state == cstNull;
    States[column.Index] = state;
  }
  // Without long data the base class's stream hook is used, which the long-column test expects to
  // give no stream.
  std::unique_ptr<TOleDbStream> GetLongDataStream(const TOleDbColumn&, uint32_t, DWORD) override {
    if (!HasLongData) return TOleDbRowsetData::GetLongDataStream(Columns().Item(0)[0], 0, 0);
    return std::make_unique<TBytesStream>(LongData);
  }

  std::vector<bool> Null;
  std::vector<int> States;
  bool HasLongData = false;
  std::vector<BYTE> LongData;

 private:
  std::vector<size_t> FOffsets;
  std::vector<uint64_t> FRow;
};

// Column indexes double as binding ordinals because the bookmark sits at index 0; colCount is one
// past the last column and serves as a bad ordinal.
enum : ULONG { colBookmark, colId, colName, colNote, colAmount, colBlob, colCount };

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Data = new TTestRowsetData();
    Data->AddRef();
    TOleDbColumns& columns = Data->Columns();
    columns.AddBookmark("Bookmark", DBTYPE_I4);
    columns.Add("ID", DBTYPE_I4, 4, 0);
    columns.Add("NAME", DBTYPE_WSTR, 62, DBCOLUMNFLAGS_ISNULLABLE);
    columns.Add("NOTE", DBTYPE_STR, 21, DBCOLUMNFLAGS_ISNULLABLE);
    // Size 19 is that of a DB_NUMERIC; precision 18 and scale 2.
    columns.Add("AMOUNT", DBTYPE_NUMERIC, 19, 0, 18, 2);
    columns.Add("BLOB", DBTYPE_BYTES, 8, DBCOLUMNFLAGS_ISLONG);
    Data->Prepare();
    SetI4(colBookmark, 1);
    SetI4(colId, 42);
    // Twenty characters are 40 bytes, which fits NAME's 62.
    SetName(u"abcdefghijklmnopqrst");
    std::strcpy(static_cast<char*>(Data->Cell(colNote)), "twelve");
    // Sign 1 is positive; the little-endian magnitude 0x3039 is 12345, which at scale 2 reads
    // 123.45.
    DB_NUMERIC amount{18, 2, 1, {}};
    amount.val[0] = 0x39;
    amount.val[1] = 0x30;  // 123.45
    std::memcpy(Data->Cell(colAmount), &amount, sizeof(amount));
    // The 0xCC fill lets UntouchedOutside spot any byte a transfer writes outside its parts.
    std::memset(Buffer, 0xCC, sizeof(Buffer));
  }
  void TearDown() override {
    for (TOleDbAccessor* accessor : FAccessors) accessor->Release();
    Data->Release();
  }

  void SetI4(ULONG column, LONG value) { std::memcpy(Data->Cell(column), &value, 4); }
  // Zeroing the whole cell first keeps a terminator after shorter names; names over 31 units would
  // overrun the cell.
  void SetName(std::u16string_view name) {
    std::memset(Data->Cell(colName), 0, 62);
    std::memcpy(Data->Cell(colName), name.data(), name.size() * 2);
  }
  // Each accessor gets an extra reference released in TearDown; the returned reference points at
  // the accessor object and stays valid while the vector grows.
  const TOleDbAccessor& Make(std::vector<DBBINDING> bindings, DBACCESSORFLAGS flags = DBACCESSOR_ROWDATA) {
    FAccessors.push_back(Accessors.Create(flags, 0, bindings.data(), bindings.size()));
    FAccessors.back()->AddRef();
    return *FAccessors.back();
  }
  template <class T>
  T At(size_t offset) const {
    T value;
    std::memcpy(&value, Buffer + offset, sizeof(T));
    return value;
  }
  template <class T>
  void Put(size_t offset, const T& value) {
    std::memcpy(Buffer + offset, &value, sizeof(T));
  }
  // Buffer bytes outside the given ranges still hold the fill.
  bool UntouchedOutside(std::vector<std::pair<size_t, size_t>> ranges) const {
    for (size_t i = 0; i < sizeof(Buffer); ++i) {
      bool inside = false;
      for (auto [from, size] : ranges) inside |= i >= from && i < from + size;
      if (!inside && Buffer[i] != 0xCC) return false;
    }
    return true;
  }

  TTestRowsetData* Data = nullptr;
  TOleDbAccessors Accessors;
  BYTE Buffer[256];

 private:
  std::vector<TOleDbAccessor*> FAccessors;
};

// The NAME binding gives 10 bytes, room for four UTF-16 characters plus a terminator, so its value
// is cut and its status becomes truncated.
TEST_F(TransferTest, ReadsEachColumnIntoItsParts) {
  // NAME truncated to 4 characters; value, length and status of each binding.
  const TOleDbAccessor& accessor = Make({
      Binding(colId, DBTYPE_I4, 0, 0, DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS, 8, 16),
      Binding(colName, DBTYPE_WSTR, 20, 10, DBPART_VALUE | DBPART_STATUS, 0, 32),
      Binding(colNote, DBTYPE_WSTR, 40, 40, DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS, 80, 88),
      Binding(colAmount, DBTYPE_STR, 96, 20, DBPART_VALUE, 0, 0),
      Binding(colBookmark, DBTYPE_BYTES, 120, 4, DBPART_VALUE | DBPART_LENGTH, 128),
  });
  EXPECT_EQ(Data->GetRowToAccessor(tkCurrent, 0, Buffer, accessor), S_OK);
  EXPECT_EQ(At<LONG>(0), 42);
  EXPECT_EQ(At<DBLENGTH>(8), 4u);
  EXPECT_EQ(At<DBSTATUS>(16), DBSTATUS_S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Buffer + 20)), u"abcd");
  EXPECT_EQ(At<DBSTATUS>(32), DBSTATUS_S_TRUNCATED);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Buffer + 40)), u"twelve");
  // Lengths count bytes without the terminator: "twelve" is 6 units, so 12.
  EXPECT_EQ(At<DBLENGTH>(80), 12u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer + 96)), "123.45");
  EXPECT_EQ(At<LONG>(120), 1);
  EXPECT_EQ(At<DBLENGTH>(128), 4u);
  // Each range is exactly what its part writes, e.g. 14 bytes for "twelve" with its terminator and
  // 7 for "123.45" with its terminator.
  EXPECT_TRUE(UntouchedOutside({{0, 4}, {8, 8}, {16, 4}, {20, 10}, {32, 4}, {40, 14}, {80, 8}, {88, 4}, {96, 7},
                                {120, 4}, {128, 8}}));
}

TEST_F(TransferTest, ANullValueSetsOnlyTheStatus) {
  Data->Null[colName] = true;
  const TOleDbAccessor& accessor = Make({Binding(colName, DBTYPE_WSTR, 0, 40, DBPART_VALUE | DBPART_LENGTH |
                                                                                 DBPART_STATUS, 48, 56)});
  EXPECT_EQ(Data->GetRowToAccessor(tkCurrent, 0, Buffer, accessor), S_OK);
  EXPECT_EQ(At<DBSTATUS>(56), DBSTATUS_S_ISNULL);
  // A null column writes only the status: neither the value nor the bound length at 48 is touched.
  EXPECT_TRUE(UntouchedOutside({{56, 4}}));
}

TEST_F(TransferTest, FailingBindingsAreCountedInTheResult) {
  std::strcpy(static_cast<char*>(Data->Cell(colNote)), "not a number");
  const DBBINDING good = Binding(colId, DBTYPE_WSTR, 0, 40, DBPART_VALUE | DBPART_STATUS, 0, 40);
  const DBBINDING badText = Binding(colNote, DBTYPE_I4, 48, 0, DBPART_VALUE | DBPART_STATUS, 0, 52);
  const DBBINDING unsupported = Binding(colId, DBTYPE_GUID, 56, 0, DBPART_VALUE | DBPART_STATUS, 0, 72);
  // One binding succeeding among failures gives DB_S_ERRORSOCCURRED; with all failing the result
  // becomes DB_E_ERRORSOCCURRED, and with no bindings S_OK.
  EXPECT_EQ(Data->GetRowToAccessor(tkCurrent, 0, Buffer, Make({good, badText, unsupported})), DB_S_ERRORSOCCURRED);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Buffer)), u"42");
  EXPECT_EQ(At<DBSTATUS>(40), DBSTATUS_S_OK);
  EXPECT_EQ(At<DBSTATUS>(52), DBSTATUS_E_CANTCONVERTVALUE);
  // The exact status for an unsupported conversion is not pinned down, only that it is not
  // success.
  EXPECT_NE(At<DBSTATUS>(72), DBSTATUS_S_OK);
  EXPECT_EQ(Data->GetRowToAccessor(tkCurrent, 0, Buffer, Make({badText, unsupported})), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(Data->GetRowToAccessor(tkCurrent, 0, Buffer, Make({})), S_OK);

  // An ordinal beyond the columns fails the call before anything is written.
  std::memset(Buffer, 0xCC, sizeof(Buffer));
  try {
    // The bad ordinal throws EOleDbException instead of giving a status, and no part of the good
    // binding is written before it.
    Data->GetRowToAccessor(tkCurrent, 0, Buffer, Make({good, Binding(colCount, DBTYPE_I4, 48)}));
    ADD_FAILURE() << "no error";
  } catch (const EOleDbException& e) {
    EXPECT_EQ(e.ErrorCode, DB_E_BADORDINAL);
  }
  EXPECT_TRUE(UntouchedOutside({}));
}

TEST_F(TransferTest, ALengthWithoutItsValueIsTheConvertedLength) {
  SetI4(colId, -1234);
  const TOleDbAccessor& accessor = Make({
      Binding(colId, DBTYPE_WSTR, 0, 0, DBPART_LENGTH | DBPART_STATUS, 0, 8),
      Binding(colNote, DBTYPE_STR, 0, 0, DBPART_LENGTH, 16),
      Binding(colId, DBTYPE_I8, 0, 0, DBPART_LENGTH, 24),
  });
  EXPECT_EQ(Data->GetRowToAccessor(tkCurrent, 0, Buffer, accessor), S_OK);
  // -1234 as wide text is five characters, 10 bytes; "twelve" as STR is 6 bytes; I8 has a fixed
  // length of 8.
  EXPECT_EQ(At<DBLENGTH>(0), 10u);
  EXPECT_EQ(At<DBSTATUS>(8), DBSTATUS_S_OK);
  EXPECT_EQ(At<DBLENGTH>(16), 6u);
  EXPECT_EQ(At<DBLENGTH>(24), 8u);
}

TEST_F(TransferTest, WritingAValueIntoANullColumnMakesItReadBack) {
  Data->Null[colName] = true;
  Data->Null[colId] = true;
  const DBBINDING name = Binding(colName, DBTYPE_STR, 0, 20, DBPART_VALUE | DBPART_STATUS, 0, 24);
  const DBBINDING id = Binding(colId, DBTYPE_I4, 32, 0, DBPART_VALUE | DBPART_STATUS, 0, 36);
  std::strcpy(reinterpret_cast<char*>(Buffer), "Ana");
  Put<LONG>(32, 7);
  Put<DBSTATUS>(24, DBSTATUS_S_OK);
  Put<DBSTATUS>(36, DBSTATUS_S_OK);
  // The STR value is converted into the wide NAME column and the I4 into ID; both columns stop
  // being null.
  EXPECT_EQ(Data->SetRowFromAccessor(0, Buffer, Make({name, id})), S_OK);
  EXPECT_FALSE(Data->Null[colName]);
  EXPECT_FALSE(Data->Null[colId]);

  std::memset(Buffer, 0xCC, sizeof(Buffer));
  const TOleDbAccessor& read = Make({Binding(colName, DBTYPE_WSTR, 0, 40, DBPART_VALUE | DBPART_STATUS, 0, 40),
                                     Binding(colId, DBTYPE_I4, 48, 0, DBPART_VALUE | DBPART_STATUS, 0, 52)});
  EXPECT_EQ(Data->GetRowToAccessor(tkCurrent, 0, Buffer, read), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Buffer)), u"Ana");
  EXPECT_EQ(At<DBSTATUS>(40), DBSTATUS_S_OK);
  EXPECT_EQ(At<LONG>(48), 7);
  EXPECT_EQ(At<DBSTATUS>(52), DBSTATUS_S_OK);
}

TEST_F(TransferTest, TheConsumersStatusDecidesWhatIsWritten) {
  struct Case {
    const char* Name;
    DBSTATUS Given;
    DBSTATUS Written;
    HRESULT Result;
    int State;  // what SetColumnState was told, -1 for nothing
    LONG Stored;
  };
  const Case cases[] = {
      {"value", DBSTATUS_S_OK, DBSTATUS_S_OK, S_OK, cstValue, 9},
      {"null", DBSTATUS_S_ISNULL, DBSTATUS_S_ISNULL, S_OK, cstNull, 42},
      {"default", DBSTATUS_S_DEFAULT, DBSTATUS_S_DEFAULT, S_OK, cstDefault, 42},
      {"ignore", DBSTATUS_S_IGNORE, DBSTATUS_S_IGNORE, S_OK, -1, 42},
      {"truncated is no input status", DBSTATUS_S_TRUNCATED, DBSTATUS_E_BADSTATUS, DB_E_ERRORSOCCURRED, -1, 42},
      {"error status", DBSTATUS_E_CANTCONVERTVALUE, DBSTATUS_E_BADSTATUS, DB_E_ERRORSOCCURRED, -1, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The column, its recorded state and the consumer's value are reset so each case starts from
    // the same row.
    SetI4(colId, 42);
    Data->States[colId] = -1;
    Put<LONG>(0, 9);
    Put<DBSTATUS>(8, c.Given);
    // Only DBSTATUS_S_OK stores the value; null and default are passed to SetColumnState, ignore
    // changes nothing, and any other input status is replaced with DBSTATUS_E_BADSTATUS and fails
    // the call.
    EXPECT_EQ(Data->SetRowFromAccessor(0, Buffer, Make({Binding(colId, DBTYPE_I4, 0, 0, DBPART_VALUE | DBPART_STATUS,
                                                                0, 8)})),
              c.Result);
    EXPECT_EQ(At<DBSTATUS>(8), c.Written);
    EXPECT_EQ(Data->States[colId], c.State);
    LONG stored;
    std::memcpy(&stored, Data->Cell(colId), 4);
    EXPECT_EQ(stored, c.Stored);
  }
  // A bad value fails its binding and leaves the status the library set.
  std::strcpy(reinterpret_cast<char*>(Buffer), "x1");
  Put<DBSTATUS>(24, DBSTATUS_S_OK);
  const DBBINDING text = Binding(colId, DBTYPE_STR, 0, 20, DBPART_VALUE | DBPART_STATUS, 0, 24);
  const DBBINDING note = Binding(colNote, DBTYPE_STR, 0, 20, DBPART_VALUE);
  // Both bindings read the same text at offset 0: "x1" cannot become an I4, but the NOTE binding,
  // which has no status part, still stores it, so the result is DB_S_ERRORSOCCURRED.
  EXPECT_EQ(Data->SetRowFromAccessor(0, Buffer, Make({text, note})), DB_S_ERRORSOCCURRED);
  EXPECT_EQ(At<DBSTATUS>(24), DBSTATUS_E_CANTCONVERTVALUE);
  EXPECT_STREQ(static_cast<const char*>(Data->Cell(colNote)), "x1");

  // The null accessor sets every column but the bookmark to its default.
  std::fill(Data->States.begin(), Data->States.end(), -1);
  // The bookmark stays at -1 because SetColumnState is never called for it.
  EXPECT_EQ(Data->SetRowFromAccessor(0, Buffer, Make({})), S_OK);
  EXPECT_EQ(Data->States, (std::vector<int>{-1, cstDefault, cstDefault, cstDefault, cstDefault, cstDefault}));
}

TEST_F(TransferTest, LongColumnsGoThroughTheStreamHook) {
  DBOBJECT object{STGM_READ, IID_ISequentialStream};
  DBBINDING asObject = Binding(colBlob, DBTYPE_IUNKNOWN, 0, 0, DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS, 8, 16);
  asObject.pObject = &object;
  const DBBINDING asBytes = Binding(colBlob, DBTYPE_BYTES, 24, 4, DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS, 32, 40);
  const DBBINDING asText = Binding(colBlob, DBTYPE_WSTR, 48, 20, DBPART_VALUE | DBPART_STATUS, 0, 72);
  // No stream from the storage: nothing can be created.
  EXPECT_EQ(Data->GetRowToAccessor(tkCurrent, 0, Buffer, Make({asObject, asBytes, asText})), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(At<DBSTATUS>(16), DBSTATUS_E_CANTCREATE);
  EXPECT_EQ(At<DBSTATUS>(40), DBSTATUS_E_CANTCREATE);
  EXPECT_EQ(At<DBSTATUS>(72), DBSTATUS_E_CANTCONVERTVALUE);

  Data->HasLongData = true;
  Data->LongData = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(Data->GetRowToAccessor(tkCurrent, 0, Buffer, Make({asBytes})), S_OK);
  // Four bytes of room take the first four of six; the length part reports the full 6, and the
  // byte after the room keeps its fill.
  EXPECT_EQ(At<DBSTATUS>(40), DBSTATUS_S_TRUNCATED);
  EXPECT_EQ(At<DBLENGTH>(32), 6u);
  EXPECT_EQ(std::memcmp(Buffer + 24, "\1\2\3\4", 4), 0);
  EXPECT_EQ(Buffer[28], 0xCC);
  // A stream object reads the value.
  EXPECT_EQ(Data->GetRowToAccessor(tkCurrent, 0, Buffer, Make({asObject})), S_OK);
  EXPECT_EQ(At<DBLENGTH>(8), 6u);
  auto* stream = At<ISequentialStream*>(0);
  BYTE bytes[8] = {};
  ULONG read = 0;
  EXPECT_EQ(stream->Read(bytes, sizeof(bytes), &read), S_OK);
  EXPECT_EQ(read, 6u);
  EXPECT_EQ(std::memcmp(bytes, "\1\2\3\4\5\6", 6), 0);
  stream->Release();
}

TEST_F(TransferTest, ProviderOwnedBindingsAreRefusedWhenDataMoves) {
  DBBINDING owned = Binding(colName, DBTYPE_BSTR, 0, 0, DBPART_VALUE);
  owned.dwMemOwner = DBMEMOWNER_PROVIDEROWNED;
  // Creation accepts a provider-owned BSTR binding, but moving data through it throws
  // EOleException with E_FAIL.
  try {
    Data->GetRowToAccessor(tkCurrent, 0, Buffer, Make({owned}));
    ADD_FAILURE() << "no error";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.ErrorCode, E_FAIL);
    EXPECT_NE(e.Message.find("Provider owned bindings are not supported"), std::string::npos);
  }
}

// ---- The same-type moves against the conversion library --------------------------------

struct TMoveCase {
  const char* Name;
  DBTYPE Type;
  std::vector<BYTE> Source;
  DBLENGTH MaxLength;
  // Precision and Scale are those asked of the destination, passed alike to the fast move and the
  // library.
  BYTE Precision = 0, Scale = 0;
};

template <class T>
std::vector<BYTE> Bytes(const T& value) {
  std::vector<BYTE> bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

// No terminator is added; the byte count is the text length.
std::vector<BYTE> Text(std::string_view text) { return {text.begin(), text.end()}; }

// Copies UTF-16 units in native byte order, two bytes each.
std::vector<BYTE> Wide(std::u16string_view text) {
  std::vector<BYTE> bytes(text.size() * 2);
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

// The magnitude is split across the 16 little-endian val bytes: low word into val[0..7], high into
// val[8..15].
DB_NUMERIC Numeric(BYTE precision, BYTE scale, BYTE sign, uint64_t magnitude, uint64_t high = 0) {
  DB_NUMERIC n{precision, scale, sign, {}};
  for (int i = 0; i < 8; ++i) n.val[i] = BYTE(magnitude >> (8 * i)), n.val[8 + i] = BYTE(high >> (8 * i));
  return n;
}

// Hi32 and Lo64 together make the 96-bit mantissa; the reserved word can be set to check that it
// is copied through.
DECIMAL Decimal(BYTE scale, BYTE sign, ULONG high, ULONGLONG low, USHORT reserved = 0) {
  DECIMAL d{};
  d.wReserved = reserved;
  d.scale = scale;
  d.sign = sign;
  d.Hi32 = high;
  d.Lo64 = low;
  return d;
}

TEST(FastMoveTest, GivesExactlyWhatTheConversionLibraryGives) {
  IDataConvert* converter = OleDbDataConvert();
  ASSERT_NE(converter, nullptr);
  const TMoveCase cases[] = {
      {"I1", DBTYPE_I1, Bytes<int8_t>(-5), 0},
      {"UI2", DBTYPE_UI2, Bytes<uint16_t>(65535), 0},
      {"I4", DBTYPE_I4, Bytes<int32_t>(-2147483647 - 1), 0},
      {"I8", DBTYPE_I8, Bytes<int64_t>(1234567890123456789), 0},
      {"R4 NaN bits", DBTYPE_R4, Bytes<uint32_t>(0x7FC00001), 0},
      {"R8", DBTYPE_R8, Bytes<double>(-0.0), 0},
      {"CY", DBTYPE_CY, Bytes<int64_t>(-15000), 0},
      {"DATE", DBTYPE_DATE, Bytes<double>(45000.25), 0},
      {"GUID", DBTYPE_GUID, Bytes(IID_IAccessor), 0},
      {"STR fits", DBTYPE_STR, Text("hello"), 6},
      {"STR cut", DBTYPE_STR, Text("hello"), 5},
      {"STR empty into nothing", DBTYPE_STR, Text(""), 0},
      {"STR empty", DBTYPE_STR, Text(""), 1},
      {"STR one byte", DBTYPE_STR, Text("hello"), 1},
      {"STR cut inside a character", DBTYPE_STR, Text("a\xC3\xA7\xC3\xA3o"), 3},
      {"STR cut after a character", DBTYPE_STR, Text("a\xC3\xA7\xC3\xA3o"), 4},
      {"WSTR fits", DBTYPE_WSTR, Wide(u"hello"), 12},
      {"WSTR cut", DBTYPE_WSTR, Wide(u"abcdefghijklmnopqrst"), 10},
      {"WSTR odd room", DBTYPE_WSTR, Wide(u"hello"), 7},
      {"WSTR no room", DBTYPE_WSTR, Wide(u"hello"), 1},
      {"WSTR cut inside a pair", DBTYPE_WSTR, Wide(u"a\U0001F600b"), 6},
      {"WSTR odd length", DBTYPE_WSTR, {0x41, 0, 0x42}, 10},
      {"BYTES fits", DBTYPE_BYTES, {1, 2, 3}, 3},
      {"BYTES cut", DBTYPE_BYTES, {1, 2, 3}, 2},
      {"BYTES none", DBTYPE_BYTES, {}, 0},
      {"NUMERIC same scale", DBTYPE_NUMERIC, Bytes(Numeric(18, 2, 1, 12345)), 19, 18, 2},
      {"NUMERIC natural", DBTYPE_NUMERIC, Bytes(Numeric(18, 2, 0, 12345)), 19, 0, 0},
      {"NUMERIC natural zero scale 5", DBTYPE_NUMERIC, Bytes(Numeric(3, 5, 1, 0)), 19, 0, 0},
      {"NUMERIC negative zero", DBTYPE_NUMERIC, Bytes(Numeric(18, 2, 0, 0)), 19, 18, 2},
      {"NUMERIC too many digits", DBTYPE_NUMERIC, Bytes(Numeric(18, 2, 1, 123456)), 19, 5, 2},
      {"NUMERIC exactly the digits", DBTYPE_NUMERIC, Bytes(Numeric(18, 2, 1, 99999)), 19, 5, 2},
      {"NUMERIC other scale", DBTYPE_NUMERIC, Bytes(Numeric(18, 2, 1, 12345)), 19, 18, 4},
      {"NUMERIC scale above precision", DBTYPE_NUMERIC, Bytes(Numeric(18, 2, 1, 12345)), 19, 1, 2},
      {"NUMERIC bad scale", DBTYPE_NUMERIC, Bytes(Numeric(18, 40, 1, 1)), 19, 0, 0},
      {"NUMERIC 39 digits", DBTYPE_NUMERIC, Bytes(Numeric(38, 0, 1, ~0ull, ~0ull)), 19, 0, 0},
      {"NUMERIC 38 nines", DBTYPE_NUMERIC, Bytes(Numeric(38, 0, 1, 0x098A223FFFFFFFFFull, 0x4B3B4CA85A86C47Aull)), 19,
       38, 0},
      {"DECIMAL", DBTYPE_DECIMAL, Bytes(Decimal(4, DECIMAL_NEG, 7, 123456789012345ull)), 16},
      {"DECIMAL reserved word and other sign bits", DBTYPE_DECIMAL, Bytes(Decimal(2, 0x81, 0, 5, 0xBEEF)), 16},
      {"DECIMAL negative zero", DBTYPE_DECIMAL, Bytes(Decimal(3, DECIMAL_NEG, 0, 0)), 16},
      {"DECIMAL scale 29", DBTYPE_DECIMAL, Bytes(Decimal(29, 0, 0, 1)), 16},
      {"DBTIMESTAMP", DBTYPE_DBTIMESTAMP, Bytes(DBTIMESTAMP{2024, 2, 29, 23, 59, 59, 999999999}), 16},
      {"DBTIMESTAMP 29 February 1900", DBTYPE_DBTIMESTAMP, Bytes(DBTIMESTAMP{1900, 2, 29, 0, 0, 0, 0}), 16},
      {"DBTIMESTAMP month 13", DBTYPE_DBTIMESTAMP, Bytes(DBTIMESTAMP{2024, 13, 1, 0, 0, 0, 0}), 16},
      {"DBTIMESTAMP year 0", DBTYPE_DBTIMESTAMP, Bytes(DBTIMESTAMP{0, 1, 1, 0, 0, 0, 0}), 16},
      {"DBTIMESTAMP second 60", DBTYPE_DBTIMESTAMP, Bytes(DBTIMESTAMP{2024, 1, 1, 0, 0, 60, 0}), 16},
      {"DBTIMESTAMP fraction", DBTYPE_DBTIMESTAMP, Bytes(DBTIMESTAMP{2024, 1, 1, 0, 0, 0, 1000000000}), 16},
  };
  int moved = 0;
  for (const TMoveCase& c : cases) {
    SCOPED_TRACE(c.Name);
    BYTE fast[64], slow[64];
    std::memset(fast, 0xAB, sizeof(fast));
    std::memset(slow, 0xAB, sizeof(slow));
    DBLENGTH fastLength = 99, slowLength = 99;
    DBSTATUS fastStatus = 99, slowStatus = 99;
    // An empty source still passes a non-null pointer, since the library may reject a null one.
    const void* source = c.Source.empty() ? "" : static_cast<const void*>(c.Source.data());
    // Both paths start from the same fill and the same 99 presets, so a match means they wrote the
    // same bytes and left the same bytes untouched.
    const bool handled = MoveSameType(c.Type, source, c.Source.size(), fast, c.MaxLength, c.Precision, c.Scale,
                                      fastLength, fastStatus);
    // const_cast is needed because DataConvert takes a non-const source pointer.
    converter->DataConvert(c.Type, c.Type, c.Source.size(), &slowLength, const_cast<void*>(source), slow, c.MaxLength,
                           DBSTATUS_S_OK, &slowStatus, c.Precision, c.Scale, 0);
    // A declined case must leave the destination untouched, so the caller can fall back to the
    // library.
    if (!handled) {
      // Left to the library: only values the library does not simply copy.
      EXPECT_EQ(std::memcmp(fast, std::vector<BYTE>(64, 0xAB).data(), 64), 0);
      continue;
    }
    ++moved;
    EXPECT_EQ(fastStatus, slowStatus);
    EXPECT_EQ(fastLength, slowLength);
    EXPECT_EQ(std::memcmp(fast, slow, sizeof(fast)), 0);
  }
  // At least 30 of the cases must be handled by the fast path.
  EXPECT_GE(moved, 30);
}

TEST(FastMoveTest, TextIsWhatTheConversionLibraryWrites) {
  IDataConvert* converter = OleDbDataConvert();
  ASSERT_NE(converter, nullptr);
  struct Case {
    const char* Name;
    DBTYPE Type;
    std::vector<BYTE> Source;
    DBLENGTH MaxLength;
    bool Moved;  // else left to the library
  } cases[] = {
      {"I1", DBTYPE_I1, Bytes<int8_t>(-128), 64, true},
      {"UI1", DBTYPE_UI1, Bytes<uint8_t>(255), 64, true},
      {"I2", DBTYPE_I2, Bytes<int16_t>(-32768), 64, true},
      {"UI2", DBTYPE_UI2, Bytes<uint16_t>(65535), 64, true},
      {"I4", DBTYPE_I4, Bytes<int32_t>(-2147483647 - 1), 64, true},
      {"I4 zero", DBTYPE_I4, Bytes<int32_t>(0), 64, true},
      {"UI4", DBTYPE_UI4, Bytes<uint32_t>(4294967295u), 64, true},
      {"I8", DBTYPE_I8, Bytes<int64_t>(INT64_MIN), 64, true},
      {"UI8", DBTYPE_UI8, Bytes<uint64_t>(UINT64_MAX), 64, true},
      {"R8", DBTYPE_R8, Bytes<double>(-1234.5678901234567), 64, true},
      {"R8 large", DBTYPE_R8, Bytes<double>(1e300), 64, true},
      {"R8 NaN", DBTYPE_R8, Bytes<double>(std::nan("")), 64, true},
      {"R4", DBTYPE_R4, Bytes<float>(0.1f), 64, true},
      {"CY", DBTYPE_CY, Bytes<int64_t>(-15000), 64, true},
      {"DECIMAL", DBTYPE_DECIMAL, Bytes(Decimal(4, DECIMAL_NEG, 7, 123456789012345ull)), 64, true},
      {"DECIMAL scale 29", DBTYPE_DECIMAL, Bytes(Decimal(29, 0, 0, 1)), 64, false},
      {"NUMERIC", DBTYPE_NUMERIC, Bytes(Numeric(18, 2, 1, 12345)), 64, true},
      {"BOOL", DBTYPE_BOOL, Bytes<VARIANT_BOOL>(VARIANT_TRUE), 64, true},
      {"DATE", DBTYPE_DATE, Bytes<double>(43831.25), 64, true},
      {"DATE midnight", DBTYPE_DATE, Bytes<double>(43831.0), 64, true},
      {"DATE day zero", DBTYPE_DATE, Bytes<double>(0.5), 64, true},
      {"DATE before day zero", DBTYPE_DATE, Bytes<double>(-1.75), 64, true},
      {"DATE out of range", DBTYPE_DATE, Bytes<double>(1e10), 64, false},
      {"DBDATE", DBTYPE_DBDATE, Bytes(DBDATE{2024, 2, 29}), 64, true},
      {"DBTIME", DBTYPE_DBTIME, Bytes(DBTIME{23, 59, 59}), 64, true},
      {"DBTIMESTAMP", DBTYPE_DBTIMESTAMP, Bytes(DBTIMESTAMP{2024, 2, 29, 1, 2, 3, 500}), 64, true},
      {"DBTIMESTAMP month 13", DBTYPE_DBTIMESTAMP, Bytes(DBTIMESTAMP{2024, 13, 1, 0, 0, 0, 0}), 64, false},
      {"I4 exactly fits", DBTYPE_I4, Bytes<int32_t>(-12), 8, true},
      {"I4 one unit short", DBTYPE_I4, Bytes<int32_t>(-12), 7, false},
      {"STR", DBTYPE_STR, Text("hello"), 64, true},
      {"STR empty", DBTYPE_STR, Text(""), 2, true},
      {"STR exactly fits", DBTYPE_STR, Text("hello"), 12, true},
      {"STR cut", DBTYPE_STR, Text("hello"), 10, false},
      {"STR not ASCII", DBTYPE_STR, Text("a\xC3\xA7"), 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every listed type must have a mover to wide text; the mover itself may decline a value it
    // would not write as the library does.
    const TSameTypeMover mover = WideTextMover(c.Type);
    ASSERT_NE(mover, nullptr);
    BYTE fast[80], slow[80];
    std::memset(fast, 0xAB, sizeof(fast));
    std::memset(slow, 0xAB, sizeof(slow));
    DBLENGTH fastLength = 99, slowLength = 99;
    DBSTATUS fastStatus = 99, slowStatus = 99;
    const void* source = c.Source.empty() ? "" : static_cast<const void*>(c.Source.data());
    // "-12" is three units plus a terminator, 8 bytes, so room 8 is moved and room 7 declined;
    // "hello" needs 12 bytes, so room 10 is declined.
    const bool moved = mover({source, c.Source.size(), fast, c.MaxLength, 0, 0}, fastLength, fastStatus);
    EXPECT_EQ(moved, c.Moved);
    if (!moved) continue;
    // The library is run only for moved cases, whose length, status and all 80 bytes must match
    // it.
    converter->DataConvert(c.Type, DBTYPE_WSTR, c.Source.size(), &slowLength, const_cast<void*>(source), slow,
                           c.MaxLength, DBSTATUS_S_OK, &slowStatus, 0, 0, 0);
    EXPECT_EQ(fastStatus, slowStatus);
    EXPECT_EQ(fastLength, slowLength);
    EXPECT_EQ(std::memcmp(fast, slow, sizeof(fast)), 0);
  }
}

}  // namespace
