// Column identifiers, the DBTYPE size table, column collections and what
// IColumnsInfo answers from them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "OleDbProv.h"
#include "oledberr.h"

namespace {

// The code and message a call raises; S_OK and empty when it raises nothing.
struct Raised {
  HRESULT Code = S_OK;
  std::string Message;
};
// EOleDbException gives only its code, with the message left empty. EOleException gives its code
// and message. A call that raises nothing gives S_OK and an empty message.
Raised RaisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const EOleDbException& e) {
    return {e.ErrorCode, ""};
  } catch (const EOleException& e) {
    return {e.ErrorCode, e.Message};
  }
  return {};
}

// The two GUIDs differ only in their last byte, so a comparison must look at every byte to tell
// them apart.
GUID kGuidA = {0x11111111, 0x2222, 0x3333, {4, 5, 6, 7, 8, 9, 10, 11}};
GUID kGuidB = {0x11111111, 0x2222, 0x3333, {4, 5, 6, 7, 8, 9, 10, 12}};
GUID kGuidA2 = kGuidA;  // the same GUID at another address
// The non-ASCII letter checks that names survive as UTF-16. kNameCopy is the same text in another
// array, and kNameUpper differs only in letter case.
OLECHAR kName[] = u"Preço";
OLECHAR kNameCopy[] = u"Preço";
OLECHAR kNameUpper[] = u"PREÇO";
OLECHAR kEmpty[] = u"";

// These helpers build one DBID per kind. The PGUID kinds store only the GUID's address, so the
// GUID must outlive the DBID.
DBID GuidName(const GUID& g, LPOLESTR name) {
  return {.uGuid = {.guid = g}, .eKind = DBKIND_GUID_NAME, .uName = {.pwszName = name}};
}
DBID GuidPropid(const GUID& g, ULONG p) {
  return {.uGuid = {.guid = g}, .eKind = DBKIND_GUID_PROPID, .uName = {.ulPropid = p}};
}
DBID Name(LPOLESTR name) { return {.uGuid = {}, .eKind = DBKIND_NAME, .uName = {.pwszName = name}}; }
DBID PGuidName(GUID* g, LPOLESTR name) {
  return {.uGuid = {.pguid = g}, .eKind = DBKIND_PGUID_NAME, .uName = {.pwszName = name}};
}
DBID PGuidPropid(GUID* g, ULONG p) {
  return {.uGuid = {.pguid = g}, .eKind = DBKIND_PGUID_PROPID, .uName = {.ulPropid = p}};
}
DBID Propid(ULONG p) { return {.uGuid = {}, .eKind = DBKIND_PROPID, .uName = {.ulPropid = p}}; }
DBID Guid(const GUID& g) { return {.uGuid = {.guid = g}, .eKind = DBKIND_GUID, .uName = {}}; }

TEST(DBTypeSizeTest, FixedSizesAndVariableTypes) {
  // DBTypeFixedSize is usable in constant expressions.
  static_assert(DBTypeFixedSize(DBTYPE_I4) == 4 && DBTypeFixedSize(DBTYPE_WSTR) == -1);
  struct Case {
    DBTYPE Type;
    int32_t Size;
  };
  const Case cases[] = {
      {DBTYPE_I1, 1},           {DBTYPE_UI1, 1},          {DBTYPE_I2, 2},          {DBTYPE_BOOL, 2},
      {DBTYPE_UI2, 2},          {DBTYPE_I4, 4},           {DBTYPE_R4, 4},          {DBTYPE_ERROR, 4},
      {DBTYPE_UI4, 4},          {DBTYPE_R8, 8},           {DBTYPE_CY, 8},          {DBTYPE_DATE, 8},
      {DBTYPE_I8, 8},           {DBTYPE_UI8, 8},          {DBTYPE_FILETIME, 8},    {137, 8},
      {DBTYPE_DBDATE, 6},       {DBTYPE_DBTIME, 6},       {DBTYPE_VARNUMERIC, 7},  {DBTYPE_DECIMAL, 16},
      {DBTYPE_GUID, 16},        {DBTYPE_DBTIMESTAMP, 16}, {DBTYPE_NUMERIC, 19},
      // Native 64-bit sizes of pointers, handles and variants.
      {DBTYPE_BSTR, 8},         {DBTYPE_IDISPATCH, 8},    {DBTYPE_IUNKNOWN, 8},    {DBTYPE_HCHAPTER, 8},
      {DBTYPE_VARIANT, 24},     {DBTYPE_PROPVARIANT, 24}, {DBTYPE_ARRAY, 8},       {DBTYPE_BYREF, 8},
      // Variable.
      {DBTYPE_STR, -1},         {DBTYPE_WSTR, -1},        {DBTYPE_BYTES, -1},      {DBTYPE_EMPTY, -1},
      {DBTYPE_NULL, -1},        {DBTYPE_UDT, -1},         {DBTYPE_BYREF | DBTYPE_I4, -1},
      {DBTYPE_ARRAY | DBTYPE_I4, -1}, {DBTYPE_VECTOR, -1},
  };
  // A bare BYREF or ARRAY flag reports pointer size 8. Combined with a base type such as I4, the
  // same flags report -1 (variable).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    EXPECT_EQ(DBTypeFixedSize(c.Type), c.Size);
  }
}

TEST(DBIDTest, EveryKindGoesInAndComesBackOut) {
  GUID pointed = kGuidA;
  const DBID ids[] = {GuidName(kGuidA, kName), GuidPropid(kGuidA, 7), Name(kName), PGuidName(&pointed, kName),
                      PGuidPropid(&pointed, 7), Propid(7), Guid(kGuidA)};
  for (const DBID& id : ids) {
    SCOPED_TRACE(id.eKind);
    TOleDbDBID dbid;
    dbid.SetDBID(id);
    // Kind stores eKind + 1, leaving 0 to mean "no identifier". DBKIND_NAME (2), for example, is
    // stored as 3, and DBKind() subtracts the 1 again.
    EXPECT_EQ(dbid.Kind, id.eKind + 1);
    EXPECT_EQ(dbid.DBKind(), id.eKind);
    DBID out{};
    ASSERT_TRUE(dbid.GetDBID(out));
    EXPECT_TRUE(DBIDEqual(out, id));
    EXPECT_TRUE(dbid.IsEqual(id));
    // Names and pointed-to GUIDs are the caller's own copies.
    if (id.eKind == DBKIND_GUID_NAME || id.eKind == DBKIND_NAME || id.eKind == DBKIND_PGUID_NAME) {
      // GetDBID gives the output its own name allocation, which FreeDBIDMemory releases at the end
      // of each pass.
      EXPECT_NE(out.uName.pwszName, id.uName.pwszName);
      EXPECT_EQ(std::u16string(out.uName.pwszName), u"Preço");
    }
    // A pointed-to GUID is copied by value into Guid, and the output gets a fresh pointer rather
    // than the caller's.
    if (id.eKind == DBKIND_PGUID_NAME || id.eKind == DBKIND_PGUID_PROPID) {
      EXPECT_NE(out.uGuid.pguid, &pointed);
      EXPECT_EQ(dbid.Guid, kGuidA);
    }
    FreeDBIDMemory(out);
  }
}

TEST(DBIDTest, AnUnknownKindOrAMissingGuidIsRejected) {
  DBID bad = Propid(1);
  // Kind 7 lies past DBKIND_GUID (6), the last kind. The second case is a PGUID kind whose pointer
  // is null.
  bad.eKind = 7;
  const DBID noGuid = PGuidPropid(nullptr, 3);
  for (const DBID& id : {bad, noGuid}) {
    SCOPED_TRACE(id.eKind);
    TOleDbDBID dbid;
    dbid.SetDBID(Name(kName));
    Raised r = RaisedBy([&] { dbid.SetDBID(id); });
    EXPECT_EQ(r.Code, E_FAIL);
    EXPECT_EQ(r.Message, "Invalid DBID format");
    // The earlier name identifier is wiped before validation, so a refused SetDBID leaves the
    // identifier empty rather than keeping the old one.
    EXPECT_EQ(dbid.Kind, 0) << "cleared first";
    EXPECT_TRUE(dbid.Name.empty());
  }
}

TEST(DBIDTest, AnEmptyIdentifierLeavesTheRecordUntouched) {
  TOleDbDBID dbid;
  DBID record = Propid(99);
  // An unset identifier makes GetDBID return false without writing any field of the record.
  EXPECT_FALSE(dbid.GetDBID(record));
  EXPECT_EQ(record.eKind, static_cast<DBKIND>(DBKIND_PROPID));
  EXPECT_EQ(record.uName.ulPropid, 99u);
}

TEST(DBIDTest, StoringAGuidOrAPropidMovesTheKind) {
  struct Case {
    DBID From;  // eKind 99: no identifier
    DBKIND AfterGuid, AfterPropid;
  };
  GUID pointed = kGuidB;
  // Kind 99 marks the case where SetDBID is skipped and the identifier starts empty.
  DBID none{};
  none.eKind = 99;
  const Case cases[] = {
      {none, DBKIND_GUID, DBKIND_PROPID},
      {GuidName(kGuidB, kName), DBKIND_GUID_NAME, DBKIND_GUID_PROPID},
      {GuidPropid(kGuidB, 1), DBKIND_GUID_PROPID, DBKIND_GUID_PROPID},
      {Name(kName), DBKIND_GUID_NAME, DBKIND_PROPID},
      {PGuidName(&pointed, kName), DBKIND_GUID_NAME, DBKIND_PGUID_PROPID},
      {PGuidPropid(&pointed, 1), DBKIND_GUID_PROPID, DBKIND_PGUID_PROPID},
      {Propid(1), DBKIND_GUID_PROPID, DBKIND_PROPID},
      {Guid(kGuidB), DBKIND_GUID, DBKIND_GUID_PROPID},
  };
  // SetGuid turns name kinds into GUID_NAME and other kinds into GUID_PROPID; GUID stays GUID.
  // SetPropid turns GUID into GUID_PROPID and drops the name from the name kinds, so NAME becomes
  // PROPID and PGUID_NAME becomes PGUID_PROPID.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.From.eKind);
    TOleDbDBID withGuid, withPropid;
    if (c.From.eKind != 99) {
      withGuid.SetDBID(c.From);
      withPropid.SetDBID(c.From);
    }
    withGuid.SetGuid(kGuidA);
    EXPECT_EQ(withGuid.DBKind(), c.AfterGuid);
    EXPECT_EQ(withGuid.Guid, kGuidA);
    withPropid.SetPropid(42);
    EXPECT_EQ(withPropid.DBKind(), c.AfterPropid);
    EXPECT_EQ(withPropid.Propid, 42u);
  }
}

TEST(DBIDTest, EqualityComparesThePartsOfTheKind) {
  GUID otherPointed = kGuidB;
  struct Case {
    const char* What;
    DBID A, B;
    bool Equal;
  };
  DBID guidWithStrayName = Guid(kGuidA);
  guidWithStrayName.uName.ulPropid = 5;
  const Case cases[] = {
      {"kinds differ", Name(kName), GuidName(kGuidA, kName), false},
      {"same name at other addresses", Name(kName), Name(kNameCopy), true},
      {"names are case-sensitive", Name(kName), Name(kNameUpper), false},
      {"two null names", Name(nullptr), Name(nullptr), true},
      {"a null name reads as empty", Name(nullptr), Name(kEmpty), true},
      {"guid and name", GuidName(kGuidA, kName), GuidName(kGuidA, kNameCopy), true},
      {"guid differs", GuidName(kGuidA, kName), GuidName(kGuidB, kName), false},
      {"pointed-to GUIDs compared", PGuidName(&kGuidA, kName), PGuidName(&kGuidA2, kNameCopy), true},
      {"pointed-to GUIDs differ", PGuidPropid(&kGuidA, 1), PGuidPropid(&otherPointed, 1), false},
      {"missing pointed-to GUID", PGuidPropid(&kGuidA, 1), PGuidPropid(nullptr, 1), false},
      {"propid differs", GuidPropid(kGuidA, 1), GuidPropid(kGuidA, 2), false},
      {"propid alone", Propid(3), Propid(3), true},
      {"a guid kind ignores the name part", Guid(kGuidA), guidWithStrayName, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Each pair is checked in both orders, so equality must not depend on argument order.
    EXPECT_EQ(DBIDEqual(c.A, c.B), c.Equal);
    EXPECT_EQ(DBIDEqual(c.B, c.A), c.Equal);
  }
}

TEST(ColumnsTest, TheBookmarkColumnComesFirstWithTheStandardIdentifier) {
  TOleDbColumns columns;
  // The given size 0 is replaced by the type's size of 4, and a fixed-size type also sets
  // ISFIXEDLENGTH. The identifier is the special-column GUID with propid 2.
  TOleDbColumn* bookmark = columns.AddBookmark("Bookmark", DBTYPE_I4, 0);
  TOleDbColumn* id = columns.Add("ID", DBTYPE_I4, 0, DBCOLUMNFLAGS_WRITEUNKNOWN);
  EXPECT_EQ(bookmark->Ordinal, 0u);
  // Ordinary columns number from 1, with Index equal to Ordinal. They carry no identifier of their
  // own.
  EXPECT_EQ(bookmark->Flags, static_cast<DBCOLUMNFLAGS>(DBCOLUMNFLAGS_ISBOOKMARK | DBCOLUMNFLAGS_ISFIXEDLENGTH));
  EXPECT_EQ(bookmark->Size, 4u);
  EXPECT_EQ(bookmark->DBID.DBKind(), static_cast<DBKIND>(DBKIND_GUID_PROPID));
  EXPECT_EQ(bookmark->DBID.Guid, DBCOL_SPECIALCOL);
  EXPECT_EQ(bookmark->DBID.Propid, 2u);
  EXPECT_EQ(columns.Bookmark(), bookmark);
  EXPECT_EQ(id->Ordinal, 1u);
  EXPECT_EQ(id->Index, 1u);
  EXPECT_EQ(id->Owner, &columns);
  EXPECT_FALSE(id->DBID.IsSet());

  // A further bookmark takes the next ordinal and the previous propid + 2.
  TOleDbColumn* second = columns.AddBookmark("Bookmark2", DBTYPE_BYTES, 8);
  EXPECT_EQ(second->Ordinal, 2u);
  EXPECT_EQ(second->Size, 8u);
  EXPECT_EQ(second->Flags, static_cast<DBCOLUMNFLAGS>(DBCOLUMNFLAGS_ISBOOKMARK));
  EXPECT_EQ(second->DBID.Propid, 4u);
  EXPECT_EQ(columns.Bookmark(), bookmark);

  // A bookmark added after other columns does not take an ordinal already given.
  TOleDbColumns late;
  late.Add("A", DBTYPE_I4, 0, 0);
  late.Add("B", DBTYPE_I4, 0, 0);
  EXPECT_EQ(late.AddBookmark("Bookmark", DBTYPE_I4, 0)->Ordinal, 0u);
  EXPECT_EQ(late.Add("C", DBTYPE_I4, 0, 0)->Ordinal, 3u);
}

TEST(ColumnsTest, FixedSizeTypesTakeTheirSizeAndReportIt) {
  struct Case {
    DBTYPE Type;
    ULONG GivenSize;
    DBCOLUMNFLAGS GivenFlags;
    ULONG Size;
    DBCOLUMNFLAGS Flags;
    DBLENGTH Reported;
  };
  const Case cases[] = {
      {DBTYPE_I2, 100, 0, 2, DBCOLUMNFLAGS_ISFIXEDLENGTH, 2},
      {DBTYPE_NUMERIC, 0, DBCOLUMNFLAGS_ISNULLABLE, 19, DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_ISFIXEDLENGTH, 19},
      {DBTYPE_BSTR, 0, 0, 8, 0, 8},
      {DBTYPE_BYREF, 0, 0, 8, 0, 8},
      {DBTYPE_WSTR, 62, 0, 62, 0, 31},
      {DBTYPE_WSTR, 63, 0, 63, 0, 31},
      {DBTYPE_STR, 11, 0, 11, 0, 11},
      {DBTYPE_BYTES, 8, DBCOLUMNFLAGS_ISLONG, 8, DBCOLUMNFLAGS_ISLONG, ~DBLENGTH(0)},
      {DBTYPE_WSTR, 62, DBCOLUMNFLAGS_ISLONG, 62, DBCOLUMNFLAGS_ISLONG, ~DBLENGTH(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Type << " " << c.GivenSize);
    TOleDbColumns columns;
    // The trailing arguments are precision and scale, stored as given.
    TOleDbColumn* column = columns.Add("C", c.Type, c.GivenSize, c.GivenFlags, 5, 2);
    EXPECT_EQ(column->Size, c.Size);
    EXPECT_EQ(column->Flags, c.Flags);
    // Fixed-size types replace the given size: I2 given 100 stores 2. BSTR and BYREF store 8
    // without ISFIXEDLENGTH. WSTR reports characters, bytes / 2 rounded down, so 63 bytes gives
    // 31. ISLONG reports the all-ones length whatever the size.
    EXPECT_EQ(column->ReportedSize(), c.Reported);
    EXPECT_EQ(column->Precision, 5);
    EXPECT_EQ(column->Scale, 2);
  }
  // StorageSize goes the other way, from characters to bytes: 31 WSTR characters need 62 bytes,
  // and 31 STR characters need 31 bytes.
  EXPECT_EQ(TOleDbColumn::StorageSize(DBTYPE_WSTR, 31), 62u);
  EXPECT_EQ(TOleDbColumn::StorageSize(DBTYPE_STR, 31), 31u);
}

TEST(ColumnsTest, RefusedColumns) {
  struct Case {
    const char* What;
    std::function<void(TOleDbColumns&)> Add;
    std::string Message;
  };
  const Case cases[] = {
      {"same name", [](TOleDbColumns& c) { c.Add("Nome", DBTYPE_STR, 10, 0); },
       "Duplicate column names are not allowed"},
      {"bookmark of a taken name", [](TOleDbColumns& c) { c.AddBookmark("Nome", DBTYPE_I4, 0); },
       "Duplicate column names are not allowed"},
      {"one-byte bookmark", [](TOleDbColumns& c) { c.AddBookmark("B", DBTYPE_BYTES, 1); },
       "Bookmark byte size must be greater than 1"},
      {"one-byte fixed bookmark", [](TOleDbColumns& c) { c.AddBookmark("B", DBTYPE_UI1, 4); },
       "Bookmark byte size must be greater than 1"},
  };
  // The UI1 case fails although 4 bytes are given, because the type's fixed size of 1 replaces the
  // given size before the check. A refused column is not added, so Count stays at 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TOleDbColumns columns;
    columns.Add("Nome", DBTYPE_STR, 10, 0);
    Raised r = RaisedBy([&] { c.Add(columns); });
    EXPECT_EQ(r.Code, E_FAIL);
    EXPECT_EQ(r.Message, c.Message);
    EXPECT_EQ(columns.Count(), 1u);
  }
  TOleDbColumns columns;
  columns.Add("Nome", DBTYPE_STR, 10, 0);
  // Duplicate detection compares names with letter case, like FindByName.
  EXPECT_NO_THROW(columns.Add("NOME", DBTYPE_STR, 10, 0)) << "letter case makes another name";
}

TEST(ColumnsTest, LookUpByNameOrdinalAndIdentifier) {
  TOleDbColumns columns;
  TOleDbColumn* bookmark = columns.AddBookmark("Bookmark", DBTYPE_I4, 0);
  TOleDbColumn* a = columns.Add("Código", DBTYPE_I4, 0, 0);
  TOleDbColumn* b = columns.Add("Nome", DBTYPE_STR, 10, 0);
  b->DBID.SetDBID(GuidPropid(kGuidA, 9));

  EXPECT_EQ(columns.FindByName("Código"), a);
  EXPECT_EQ(columns.FindByName("código"), nullptr);
  EXPECT_EQ(columns.FindByOrdinal(0), bookmark);
  EXPECT_EQ(columns.FindByOrdinal(2), b);
  EXPECT_EQ(columns.FindByOrdinal(3), nullptr);
  // The full 64-bit ordinal is used for lookup. Cut to 32 bits it would become 0 and find the
  // bookmark.
  EXPECT_EQ(columns.FindByOrdinal(0x100000000ull), nullptr) << "not ordinal 0";
  // The ordinal map follows later additions and a clear.
  TOleDbColumn* c = columns.Add("Valor", DBTYPE_R8, 0, 0);
  EXPECT_EQ(columns.FindByOrdinal(3), c);

  OLECHAR wideName[] = u"Código";
  // A name-kind DBID matches a column without an identifier through the column's own name.
  EXPECT_EQ(columns.FindByDBID(Name(wideName)), a);
  EXPECT_EQ(columns.FindByDBID(GuidPropid(DBCOL_SPECIALCOL, 2)), bookmark);
  EXPECT_EQ(columns.FindByDBID(GuidPropid(kGuidA, 9)), b);
  EXPECT_EQ(columns.FindByDBID(GuidPropid(kGuidA, 8)), nullptr);
  // The all-zero identifier is the one a column without identifier reports.
  EXPECT_EQ(columns.FindByDBID(DB_NULLID), a);

  columns.Clear();
  EXPECT_EQ(columns.Count(), 0u);
  EXPECT_EQ(columns.Bookmark(), nullptr);
  EXPECT_EQ(columns.FindByOrdinal(1), nullptr);
  // After Clear there is no bookmark, so numbering restarts at ordinal 1.
  EXPECT_EQ(columns.Add("X", DBTYPE_I4, 0, 0)->Ordinal, 1u);
}

TEST(ColumnStorageTest, ColumnsMustBeGiven) {
  // Both the constructor and SetColumns refuse a null column set with E_FAIL.
  Raised r = RaisedBy([] { TOleDbColumnStorage storage(nullptr); });
  EXPECT_EQ(r.Code, E_FAIL);
  EXPECT_EQ(r.Message, "Columns must be defined");

  TOleDbColumnStorage storage(std::make_unique<TOleDbColumns>());
  EXPECT_FALSE(storage.IsExternal());
  r = RaisedBy([&] { storage.SetColumns(nullptr); });
  EXPECT_EQ(r.Message, "Columns must be defined");
  TOleDbColumns external;
  // A raw pointer makes the columns external: the storage uses them while the caller keeps
  // ownership, unlike the unique_ptr given to the constructor.
  storage.SetColumns(&external);
  EXPECT_TRUE(storage.IsExternal());
  EXPECT_EQ(&storage.Columns(), &external);
}

// A result as the back end builds it: bookmark, named, unnamed and long columns.
struct ColumnInfoTest : testing::Test {
  ColumnInfoTest() : Storage(std::make_unique<TOleDbColumns>()) {
    TOleDbColumns& columns = Storage.Columns();
    columns.AddBookmark("Bookmark", DBTYPE_I4, 0);
    columns.Add("Descrição", DBTYPE_WSTR, 62, DBCOLUMNFLAGS_ISNULLABLE);
    // Precision 18 and scale 254 are passed through unchanged and show up in DBCOLUMNINFO below.
    columns.Add("", DBTYPE_NUMERIC, 0, 0, 18, 254);
    columns.Add("Foto", DBTYPE_BYTES, 8, DBCOLUMNFLAGS_ISLONG);
    // Only this column carries its own identifier, a name-kind DBID.
    columns.Add("Chave", DBTYPE_I4, 0, 0)->DBID.SetDBID(Name(kName));
  }
  TOleDbColumnStorage Storage;
};

TEST_F(ColumnInfoTest, GetColumnInfoFillsTheArrayAndOneStringsBuffer) {
  DBORDINAL count = 99;
  DBCOLUMNINFO* info = nullptr;
  OLECHAR* strings = nullptr;
  // The count, the info array and the strings buffer are all overwritten. The caller frees the
  // array and the buffer with CoTaskMemFree.
  Storage.GetColumnInfo(&count, &info, &strings);
  ASSERT_EQ(count, 5u);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(strings, nullptr);

  struct Expected {
    const char16_t* Name;  // null: unnamed
    DBORDINAL Ordinal;
    DBCOLUMNFLAGS Flags;
    DBLENGTH Size;
    DBTYPE Type;
    BYTE Precision, Scale;
  };
  const Expected expected[] = {
      {u"Bookmark", 0, DBCOLUMNFLAGS_ISBOOKMARK | DBCOLUMNFLAGS_ISFIXEDLENGTH, 4, DBTYPE_I4, 0, 0},
      {u"Descrição", 1, DBCOLUMNFLAGS_ISNULLABLE, 31, DBTYPE_WSTR, 0, 0},
      {nullptr, 2, DBCOLUMNFLAGS_ISFIXEDLENGTH, 19, DBTYPE_NUMERIC, 18, 254},
      {u"Foto", 3, DBCOLUMNFLAGS_ISLONG, ~DBLENGTH(0), DBTYPE_BYTES, 0, 0},
      {u"Chave", 4, DBCOLUMNFLAGS_ISFIXEDLENGTH, 4, DBTYPE_I4, 0, 0},
  };
  // The names lie one after the other, each with its terminator.
  const OLECHAR* next = strings;
  // Names are packed one after another into the single buffer, each with its terminator. An
  // unnamed column gets a null pointer and takes no space in the buffer.
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Expected& e = expected[i];
    const DBCOLUMNINFO& c = info[i];
    if (e.Name) {
      EXPECT_EQ(c.pwszName, next);
      EXPECT_EQ(std::u16string(c.pwszName), e.Name);
      // The next name starts just past this one's terminator: "Bookmark" has 8 characters, so the
      // next name starts 9 characters later.
      next += std::char_traits<char16_t>::length(e.Name) + 1;
    } else {
      EXPECT_EQ(c.pwszName, nullptr);
    }
    EXPECT_EQ(c.pTypeInfo, nullptr);
    EXPECT_EQ(c.iOrdinal, e.Ordinal);
    EXPECT_EQ(c.dwFlags, e.Flags);
    EXPECT_EQ(c.ulColumnSize, e.Size);
    EXPECT_EQ(c.wType, e.Type);
    EXPECT_EQ(c.bPrecision, e.Precision);
    EXPECT_EQ(c.bScale, e.Scale);
  }
  // Columns without an identifier report the all-zero DB_NULLID bytes. The explicit name
  // identifier of column 4 is copied out.
  EXPECT_TRUE(DBIDEqual(info[0].columnid, GuidPropid(DBCOL_SPECIALCOL, 2)));
  for (int i : {1, 2, 3}) EXPECT_EQ(std::memcmp(&info[i].columnid, &DB_NULLID, sizeof(DBID)), 0) << i;
  EXPECT_TRUE(DBIDEqual(info[4].columnid, Name(kName)));

  // The copied identifier of column 4 owns a separate name allocation, freed before the array that
  // holds it.
  FreeDBIDMemory(info[4].columnid);
  CoTaskMemFree(info);
  CoTaskMemFree(strings);
}

TEST_F(ColumnInfoTest, GetColumnInfoWithoutColumnsOrOutputs) {
  DBORDINAL count = 99;
  DBCOLUMNINFO* info = reinterpret_cast<DBCOLUMNINFO*>(1);
  OLECHAR* strings = reinterpret_cast<OLECHAR*>(1);
  // A null strings pointer is refused with E_INVALIDARG, but only after the count and info outputs
  // have been reset to 0 and null.
  EXPECT_EQ(RaisedBy([&] { Storage.GetColumnInfo(&count, &info, nullptr); }).Code, E_INVALIDARG);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(info, nullptr);

  TOleDbColumns none;
  Storage.SetColumns(&none);
  count = 99;
  strings = reinterpret_cast<OLECHAR*>(1);
  // An empty column set is not an error: all three outputs come back as 0 and null.
  Storage.GetColumnInfo(&count, &info, &strings);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(strings, nullptr);

  // Only unnamed columns: no strings buffer.
  none.Add("", DBTYPE_I4, 0, 0);
  // With only unnamed columns the info array is still allocated, but no strings buffer is.
  Storage.GetColumnInfo(&count, &info, &strings);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(strings, nullptr);
  EXPECT_EQ(info[0].pwszName, nullptr);
  CoTaskMemFree(info);
}

TEST_F(ColumnInfoTest, MapColumnIDsGivesOrdinalsAndStatuses) {
  OLECHAR foto[] = u"Foto", fotoLower[] = u"foto", unknown[] = u"Nada";
  struct Case {
    const char* What;
    std::vector<DBID> Ids;
    std::vector<DBORDINAL> Ordinals;
    HRESULT Result;
  };
  // S_OK when every identifier is found and DB_S_ERRORSOCCURRED when only some are.
  // DB_E_ERRORSOCCURRED comes when none are found, including the zero-count request.
  // Name(kNameCopy) reaches ordinal 4 because identifiers compare by text, not by address.
  const Case cases[] = {
      {"all found", {Name(foto), GuidPropid(DBCOL_SPECIALCOL, 2), Name(kNameCopy)}, {3, 0, 4}, S_OK},
      {"one unknown", {Name(foto), Name(unknown)}, {3, DB_INVALIDCOLUMN}, DB_S_ERRORSOCCURRED},
      {"names are case-sensitive", {Name(fotoLower)}, {DB_INVALIDCOLUMN}, DB_E_ERRORSOCCURRED},
      {"all-zero identifier: first column without one", {DB_NULLID}, {1}, S_OK},
      {"pointed-to GUID missing", {PGuidPropid(nullptr, 2)}, {DB_INVALIDCOLUMN}, DB_E_ERRORSOCCURRED},
      {"none asked", {}, {}, DB_E_ERRORSOCCURRED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    DBID ids[4] = {};
    std::copy(c.Ids.begin(), c.Ids.end(), ids);
    // One extra slot preset to 77 catches any write past the requested count. Misses are written
    // as DB_INVALIDCOLUMN.
    std::vector<DBORDINAL> ordinals(c.Ids.size() + 1, 77);
    EXPECT_EQ(Storage.MapColumnIDs(c.Ids.size(), ids, ordinals.data()), c.Result);
    EXPECT_EQ(std::vector<DBORDINAL>(ordinals.begin(), ordinals.end() - 1), c.Ordinals);
    EXPECT_EQ(ordinals.back(), 77u) << "nothing written past the count";
  }
  DBORDINAL ordinal = 0;
  const DBID id = Name(foto);
  // A null identifier array is refused even with count 0, and so is a null ordinals array.
  EXPECT_EQ(RaisedBy([&] { Storage.MapColumnIDs(1, nullptr, &ordinal); }).Code, E_INVALIDARG);
  EXPECT_EQ(RaisedBy([&] { Storage.MapColumnIDs(0, nullptr, &ordinal); }).Code, E_INVALIDARG);
  EXPECT_EQ(RaisedBy([&] { Storage.MapColumnIDs(1, &id, nullptr); }).Code, E_INVALIDARG);
}

}  // namespace
