// The library object: creation through the runtime, IDCInfo, the statuses and
// results of bad calls, source statuses, and GetConversionSize.
#include "conversion_fixture.h"

namespace {

class LibraryObjectTest : public ConversionTest {};

// IDCInfo is reached from the converter by QueryInterface and keeps a version that GetInfo reads
// back.
TEST_F(LibraryObjectTest, VersionThroughIDCInfo) {
  IDCInfo* info = nullptr;
  ASSERT_EQ(S_OK, converter->QueryInterface(IID_IDCInfo, reinterpret_cast<void**>(&info)));
  DCINFO version{DCINFOTYPE_VERSION, {}};
  version.vData.vt = VT_UI4;
  version.vData.ulVal = 0x200;
  // The version is passed as VT_UI4, the type the next block shows to be required.
  EXPECT_EQ(S_OK, info->SetInfo(1, &version));

  // Only VT_UI4 sets the version; another type is refused without failing the call.
  DCINFO signedVersion{DCINFOTYPE_VERSION, {}};
  signedVersion.vData.vt = VT_I4;
  signedVersion.vData.lVal = 0x110;
  EXPECT_EQ(DB_S_ERRORSOCCURRED, info->SetInfo(1, &signedVersion));

  // An unknown information type is answered empty.
  DCINFOTYPE asked[] = {DCINFOTYPE_VERSION, 99};
  // GetInfo allocates the answer array with the COM task allocator, and the caller frees it with
  // CoTaskMemFree.
  DCINFO* answer = nullptr;
  EXPECT_EQ(S_OK, info->GetInfo(2, asked, &answer));
  ASSERT_NE(nullptr, answer);
  EXPECT_EQ(VT_UI4, answer[0].vData.vt);
  // Reads back the 0x200 set above, so the refused VT_I4 call left the version unchanged.
  EXPECT_EQ(0x200u, answer[0].vData.ulVal);
  EXPECT_EQ(VT_EMPTY, answer[1].vData.vt);
  CoTaskMemFree(answer);

  DCINFO unknown{99, {}};
  // An unknown type fails the call with an error code, unlike the refused VT_I4, which returned a
  // success code.
  EXPECT_EQ(DB_E_ERRORSOCCURRED, info->SetInfo(1, &unknown));
  // A null output pointer, or a zero count with a null array, is an argument error.
  EXPECT_EQ(E_INVALIDARG, info->GetInfo(1, asked, nullptr));
  EXPECT_EQ(E_INVALIDARG, info->SetInfo(0, nullptr));

  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  converter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
  info->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
  // COM identity requires that IUnknown from either interface be the same pointer.
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
  info->Release();
}

TEST_F(LibraryObjectTest, NoAggregation) {
  // Any non-null outer unknown requests aggregation; the existing converter serves as one.
  IUnknown* outer = converter;
  IUnknown* object = nullptr;
  EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(CLSID_OLEDB_CONVERSIONLIBRARY, outer, CLSCTX_INPROC_SERVER,
                                                    IID_IUnknown, reinterpret_cast<void**>(&object)));
  // The out pointer must be cleared on failure.
  EXPECT_EQ(nullptr, object);
}

TEST_F(LibraryObjectTest, BadCalls) {
  int32_t value = 5;
  BYTE destination[8];
  // 99 is a sentinel, so a status left unwritten by a call would show.
  DBLENGTH length = 99;
  DBSTATUS status = 99;
  struct Case {
    const char* Name;
    DBTYPE From, To;
    void* Source;
    void* Destination;
    HRESULT Expected;
    DBSTATUS Status;
  } cases[] = {
      {"unsupported pair", DBTYPE_I4, DBTYPE_GUID, &value, destination, DB_E_UNSUPPORTEDCONVERSION,
       DBSTATUS_E_BADACCESSOR},
      {"unknown source code", 200, DBTYPE_I4, &value, destination, DB_E_UNSUPPORTEDCONVERSION,
       DBSTATUS_E_BADACCESSOR},
      {"unknown destination code", DBTYPE_I4, 0x0FFF, &value, destination, DB_E_UNSUPPORTEDCONVERSION,
       DBSTATUS_E_BADACCESSOR},
      {"null source", DBTYPE_I4, DBTYPE_I8, nullptr, destination, E_INVALIDARG, DBSTATUS_E_BADACCESSOR},
      {"null source and destination", DBTYPE_I4, DBTYPE_I8, nullptr, nullptr, E_INVALIDARG,
       DBSTATUS_E_BADACCESSOR},
      {"null type to a number", DBTYPE_NULL, DBTYPE_I4, &value, destination, DB_E_UNSUPPORTEDCONVERSION,
       DBSTATUS_E_BADACCESSOR},
      {"null by-reference source", DBTYPE_I4 | DBTYPE_BYREF, DBTYPE_I8, nullptr, destination, E_INVALIDARG,
       DBSTATUS_E_BADACCESSOR},
  };
  // An unsupported pair or an unknown code gives DB_E_UNSUPPORTEDCONVERSION, and a null pointer
  // gives E_INVALIDARG. Every case writes DBSTATUS_E_BADACCESSOR.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Source length 4 and room 8 fit I4 to I8, so each call fails only through the fault its case
    // names.
    EXPECT_EQ(c.Expected, converter->DataConvert(c.From, c.To, 4, &length, c.Source, c.Destination, 8,
                                                 DBSTATUS_S_OK, &status, 0, 0, 0));
    EXPECT_EQ(c.Status, status);
  }
  // Length and status are optional.
  EXPECT_EQ(S_OK, converter->DataConvert(DBTYPE_I4, DBTYPE_I8, 4, nullptr, &value, destination, 8, DBSTATUS_S_OK,
                                         nullptr, 0, 0, 0));
  int32_t* pointer = &value;
  // With BYREF the source argument is the address of a pointer to the value, and length 0 is
  // passed for the fixed-size I4.
  EXPECT_EQ(S_OK, converter->DataConvert(DBTYPE_I4 | DBTYPE_BYREF, DBTYPE_I8, 0, &length, &pointer, destination, 8,
                                         DBSTATUS_S_OK, &status, 0, 0, 0));
  // The 8-byte destination holds the I8 value 5.
  EXPECT_EQ(5, reinterpret_cast<int64_t&>(destination));
}

TEST_F(LibraryObjectTest, SourceStatusPassesThrough) {
  struct Case {
    const char* Name;
    DBSTATUS SourceStatus;
    HRESULT Expected;
  } cases[] = {
      {"null value", DBSTATUS_S_ISNULL, S_OK},
      {"default", DBSTATUS_S_DEFAULT, S_OK},
      {"ignore", DBSTATUS_S_IGNORE, S_OK},
      {"bad status", DBSTATUS_E_BADSTATUS, DB_E_ERRORSOCCURRED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // "x" is not a number, yet no conversion error appears. The source status is copied into the
    // result status and nothing is written, as the four guard bytes show. Only the error status
    // yields DB_E_ERRORSOCCURRED.
    Converted result = Convert(Str("x"), DBTYPE_I4, 4, 0, 0, 0, c.SourceStatus);
    EXPECT_EQ(c.Expected, result.hr);
    EXPECT_EQ(c.SourceStatus, result.status);
    EXPECT_EQ(std::vector<BYTE>(4, kGuard), std::vector<BYTE>(buffer.begin(), buffer.begin() + 4));
  }
}

TEST_F(LibraryObjectTest, NullValues) {
  // A null status is accepted for every pair the tables allow, and for long text
  // and bytes bound as a storage object; the null type converts only to VARIANT.
  struct Case {
    const char* Name;
    Source From;
    DBTYPE To;
    DBSTATUS SourceStatus;
    HRESULT Expected;
    DBSTATUS Status;
  } cases[] = {
      {"null text", WStr(u"x"), DBTYPE_I4, DBSTATUS_S_ISNULL, S_OK, DBSTATUS_S_ISNULL},
      {"null wide text bound as IUNKNOWN", WStr(u"x"), DBTYPE_IUNKNOWN, DBSTATUS_S_ISNULL, S_OK, DBSTATUS_S_ISNULL},
      {"null text bound as IUNKNOWN", Str("x"), DBTYPE_IUNKNOWN, DBSTATUS_S_ISNULL, S_OK, DBSTATUS_S_ISNULL},
      {"null bytes bound as IUNKNOWN", Bytes({1}), DBTYPE_IUNKNOWN, DBSTATUS_S_ISNULL, S_OK, DBSTATUS_S_ISNULL},
      {"wide text to IUNKNOWN", WStr(u"x"), DBTYPE_IUNKNOWN, DBSTATUS_S_OK, DB_E_UNSUPPORTEDCONVERSION,
       DBSTATUS_E_BADACCESSOR},
      {"null number to GUID", From(DBTYPE_I4, int32_t(1)), DBTYPE_GUID, DBSTATUS_S_ISNULL,
       DB_E_UNSUPPORTEDCONVERSION, DBSTATUS_E_BADACCESSOR},
      {"null wide text by reference as IUNKNOWN", WStr(u"x"), DBTYPE_IUNKNOWN | DBTYPE_BYREF, DBSTATUS_S_ISNULL,
       DB_E_UNSUPPORTEDCONVERSION, DBSTATUS_E_BADACCESSOR},
      {"null type to NULL", Source{DBTYPE_NULL, {}, 0}, DBTYPE_NULL, DBSTATUS_S_OK, S_OK, DBSTATUS_S_ISNULL},
      {"null type to WSTR", Source{DBTYPE_NULL, {}, 0}, DBTYPE_WSTR, DBSTATUS_S_OK, DB_E_UNSUPPORTEDCONVERSION,
       DBSTATUS_E_BADACCESSOR},
      {"null type to EMPTY", Source{DBTYPE_NULL, {}, 0}, DBTYPE_EMPTY, DBSTATUS_S_OK, DB_E_UNSUPPORTEDCONVERSION,
       DBSTATUS_E_BADACCESSOR},
  };
  // With a null status, STR, WSTR and BYTES reach IUNKNOWN. A pair outside the tables (I4 to GUID)
  // or a BYREF IUNKNOWN stays unsupported. The NULL type converts to NULL with ISNULL status, but
  // not to WSTR or EMPTY.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Room is 8 bytes for every case, and those 8 bytes must still hold guard bytes afterwards, so
    // neither success nor refusal writes data.
    Converted result = Convert(c.From, c.To, 8, 0, 0, 0, c.SourceStatus);
    EXPECT_EQ(c.Expected, result.hr);
    EXPECT_EQ(c.Status, result.status);
    EXPECT_EQ(std::vector<BYTE>(8, kGuard), std::vector<BYTE>(buffer.begin(), buffer.begin() + 8));
  }
  // Into a VARIANT the null type is reported null and leaves VT_NULL behind.
  Converted null = Convert(Source{DBTYPE_NULL, {}, 0}, DBTYPE_VARIANT, sizeof(VARIANT));
  EXPECT_CONVERTED(null, DBSTATUS_S_ISNULL);
  // Result<VARIANT> copies raw bytes, and only vt is inspected.
  EXPECT_EQ(VT_NULL, Result<VARIANT>().vt);
}

TEST_F(LibraryObjectTest, NullDestinationAsksForTheLength) {
  struct Case {
    const char* Name;
    Source From;
    DBTYPE To;
    DBLENGTH Length;
  } cases[] = {
      {"number as wide text", From(DBTYPE_I4, int32_t(4321)), DBTYPE_WSTR, 8},
      {"number as text", From(DBTYPE_R8, -1.5), DBTYPE_STR, 4},
      {"fixed destination", From(DBTYPE_I4, int32_t(4321)), DBTYPE_I8, 8},
      {"text not a number still has a fixed size", Str("abc"), DBTYPE_I4, 4},
      {"UTF-8 as UTF-16", Str("h\xc3\xa9llo"), DBTYPE_WSTR, 10},
      {"wide text as UTF-8", WStr(u"h\u00e9llo"), DBTYPE_STR, 6},
      {"bytes as hexadecimal", Bytes({1, 2, 3}), DBTYPE_STR, 6},
      {"hexadecimal as bytes", Str("0a0b0c"), DBTYPE_BYTES, 3},
      {"date as text", From(DBTYPE_DBDATE, DBDATE{2024, 2, 29}), DBTYPE_WSTR, 20},
      {"text as VARNUMERIC", Str("-655.36"), DBTYPE_VARNUMERIC, 6},
      {"text by reference", WStr(u"hello"), DBTYPE_STR | DBTYPE_BYREF, 5},
      {"BSTR destination", Str("hello"), DBTYPE_BSTR, sizeof(BSTR)},
      {"VARIANT destination", Str("hello"), DBTYPE_VARIANT, sizeof(VARIANT)},
  };
  // Worked lengths: 4321 is four characters, 8 bytes as WSTR with no terminator counted, and
  // "-1.5" takes 4. Three bytes become six hex digits, and "0a0b0c" becomes three bytes.
  // 2024-02-29 is ten wide characters, 20 bytes. -655.36 is 65536 at scale 2: three header bytes
  // plus three value bytes of VARNUMERIC. BSTR and VARIANT report their own size.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DBLENGTH length = 0;
    DBSTATUS status = 0xBEEF;
    // A null destination with room 0 makes DataConvert report the needed length without
    // converting.
    EXPECT_EQ(S_OK, converter->DataConvert(c.From.type, c.To, c.From.length, &length,
                                           const_cast<BYTE*>(c.From.bytes.data()), nullptr, 0, DBSTATUS_S_OK, &status,
                                           0, 0, 0));
    EXPECT_EQ(c.Length, length);
    EXPECT_EQ(0xBEEFu, status);  // only the length is written
  }
  // A value that cannot be converted at all has no length.
  DBLENGTH length = 0;
  DBSTATUS status = 0;
  // "abc" is an odd count of hex digits and cannot form whole bytes, so no length exists and
  // status reports a value error.
  Source odd = Str("abc");
  EXPECT_EQ(DB_E_ERRORSOCCURRED, converter->DataConvert(DBTYPE_STR, DBTYPE_BYTES, odd.length, &length,
                                                        odd.bytes.data(), nullptr, 0, DBSTATUS_S_OK, &status, 0, 0,
                                                        0));
  EXPECT_EQ(DBSTATUS_E_CANTCONVERTVALUE, status);
}

// The size includes any terminator. Without a source pointer it is worked out from the types and
// the source length.
TEST_F(LibraryObjectTest, ConversionSize) {
  struct Case {
    const char* Name;
    DBTYPE From, To;
    Source Value;
    bool WithSource;
    DBLENGTH Expected;
    HRESULT Result;
  } cases[] = {
      {"fixed destination", DBTYPE_WSTR, DBTYPE_I4, Str(""), false, 4, S_OK},
      {"variant destination", DBTYPE_I4, DBTYPE_VARIANT, Str(""), false, sizeof(VARIANT), S_OK},
      {"integer as wide text", DBTYPE_I4, DBTYPE_WSTR, Str(""), false, 24, S_OK},
      {"text measured", DBTYPE_STR, DBTYPE_STR, Str("hello"), true, 6, S_OK},
      {"UTF-8 measured as UTF-16", DBTYPE_STR, DBTYPE_WSTR, Str("h\xc3\xa9llo"), true, 12, S_OK},
      {"number measured", DBTYPE_I4, DBTYPE_STR, From(DBTYPE_I4, int32_t(-12345)), true, 7, S_OK},
      {"bytes as text from the length", DBTYPE_BYTES, DBTYPE_STR, Bytes({1, 2, 3}), false, 7, S_OK},
      {"unsupported pair", DBTYPE_I4, DBTYPE_GUID, Str(""), false, 0, DB_E_UNSUPPORTEDCONVERSION},
  };
  // Worked sizes: "hello" needs 6 bytes with its terminator. -12345 is six characters plus a
  // terminator, 7. Three bytes give six hex digits plus a terminator, 7, from the length alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Str("") gives a source length of 0 for cases that pass no source.
    DBLENGTH sourceLength = c.Value.length, size = 0;
    HRESULT hr = converter->GetConversionSize(c.From, c.To, &sourceLength, &size,
                                              c.WithSource ? const_cast<BYTE*>(c.Value.bytes.data()) : nullptr);
    EXPECT_EQ(c.Result, hr);
    if (hr == S_OK) {
      EXPECT_EQ(c.Expected, size);
    }
  }
  // The source-length and size pointers are both required; a null one is an argument error.
  EXPECT_EQ(E_INVALIDARG, converter->GetConversionSize(DBTYPE_STR, DBTYPE_WSTR, nullptr, nullptr, nullptr));
  DBLENGTH size;
  EXPECT_EQ(E_INVALIDARG, converter->GetConversionSize(DBTYPE_STR, DBTYPE_WSTR, nullptr, &size, nullptr));
}

}  // namespace
