// VARIANT both ways: the variant kind each type becomes, values read out of
// every variant kind, by-reference variants, and deep copies.
#include <bit>

#include "conversion_fixture.h"

namespace {

class VariantConversionTest : public ConversionTest {
 protected:
  void TearDown() override {
    // Only a variant the test has looked at through ResultVariant is cleared, so a buffer left
    // holding plain bytes or a failed conversion is never treated as a VARIANT and freed.
    if (ownsVariant) VariantClear(reinterpret_cast<VARIANT*>(buffer.data()));
  }
  // Reading the result is what makes the fixture take ownership: from here on TearDown or the next
  // ToVariant clears whatever strings, arrays or interface references the variant holds.
  const VARIANT& ResultVariant() {
    ownsVariant = true;
    return *reinterpret_cast<const VARIANT*>(buffer.data());
  }
  // Convert overwrites the buffer, so an owned variant from an earlier call is cleared first or
  // its contents would leak; the room given is exactly one VARIANT.
  Converted ToVariant(const Source& source) {
    if (ownsVariant) VariantClear(reinterpret_cast<VARIANT*>(buffer.data()));
    ownsVariant = false;
    return Convert(source, DBTYPE_VARIANT, sizeof(VARIANT));
  }
  // Set by ResultVariant; reset by ToVariant and by tests that clear the variant themselves or
  // reuse the buffer for non-variant results.
  bool ownsVariant = false;
};

// The whole 64-bit pattern goes into llVal, so any scalar kind up to 8 bytes can be built from one
// integer; narrower members such as iVal or bVal read its low bytes on a little-endian target,
// e.g. -2 gives an I2 of -2.
VARIANT MakeVariant(VARTYPE vt, int64_t bits) {
  VARIANT v{};
  v.vt = vt;
  v.llVal = bits;
  return v;
}

// NUMERIC becomes VT_DECIMAL, DBTIMESTAMP becomes VT_DATE, GUID and STR become VT_BSTR, and BYTES
// become a SAFEARRAY of VT_UI1.
TEST_F(VariantConversionTest, ToVariant) {
  struct Case {
    const char* Name;
    Source From;
    VARTYPE Expected;
  } cases[] = {
      {"I1", From(DBTYPE_I1, int8_t(-5)), VT_I1},
      {"UI8", From(DBTYPE_UI8, uint64_t(5)), VT_UI8},
      {"R4", From(DBTYPE_R4, 1.5f), VT_R4},
      {"CY", From(DBTYPE_CY, CY{.int64 = 10000}), VT_CY},
      {"NUMERIC", From(DBTYPE_NUMERIC, Numeric(5, 2, true, 12345)), VT_DECIMAL},
      {"BOOL", From(DBTYPE_BOOL, VARIANT_TRUE), VT_BOOL},
      {"DBTIMESTAMP", From(DBTYPE_DBTIMESTAMP, DBTIMESTAMP{2024, 2, 29, 12, 0, 0, 0}), VT_DATE},
      {"STR", Str("h\xc3\xa9"), VT_BSTR},
      {"GUID", From(DBTYPE_GUID, IID_IDataConvert), VT_BSTR},
      {"BYTES", Bytes({1, 2, 3}), VT_ARRAY | VT_UI1},
      {"ERROR", From(DBTYPE_ERROR, SCODE(E_FAIL)), VT_ERROR},
      {"EMPTY", Source{DBTYPE_EMPTY, {}, 0}, VT_EMPTY},
  };
  // Every case must succeed, report a length of exactly sizeof(VARIANT), and produce the listed
  // vt.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Converted result = ToVariant(c.From);
    EXPECT_CONVERTED(result, DBSTATUS_S_OK);
    EXPECT_EQ(sizeof(VARIANT), result.length);
    EXPECT_EQ(c.Expected, ResultVariant().vt);
  }
  // The unscaled 12345 with scale 2 keeps its digits in Lo64 and its scale, and the sign lands in
  // the DECIMAL sign byte.
  ToVariant(From(DBTYPE_NUMERIC, Numeric(5, 2, true, 12345)));
  const DECIMAL& decimal = ResultVariant().decVal;
  EXPECT_EQ(2, decimal.scale);
  EXPECT_EQ(DECIMAL_NEG, decimal.sign);
  EXPECT_EQ(12345u, decimal.Lo64);
  // An OLE date counts days from 30 December 1899: 29 February 2024 is day 45351, and noon adds
  // the half day.
  ToVariant(From(DBTYPE_DBTIMESTAMP, DBTIMESTAMP{2024, 2, 29, 12, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(45351.5, ResultVariant().date);
  // The UTF-8 source is decoded, so two bytes for the accented letter become one UTF-16 unit in
  // the BSTR.
  ToVariant(Str("h\xc3\xa9"));
  EXPECT_EQ(u"h\u00e9", std::u16string(ResultVariant().bstrVal));
  // Three source bytes give a one-dimensional array of three elements holding the same bytes.
  ToVariant(Bytes({1, 2, 3}));
  EXPECT_EQ(3u, ResultVariant().parray->rgsabound[0].cElements);
  EXPECT_EQ(3, static_cast<BYTE*>(ResultVariant().parray->pvData)[2]);
  // ...and back: the bytes of the array, cut to the room like any bytes.
  Source bytesVariant = From(DBTYPE_VARIANT, ResultVariant());
  // The next conversions write plain bytes over the buffer, so the fixture must stop treating it
  // as a VARIANT; the array itself is freed through bytesVariant below.
  ownsVariant = false;
  // Two bytes of room take the first two of three array bytes and report truncation rather than
  // failing.
  EXPECT_CONVERTED(Convert(bytesVariant, DBTYPE_BYTES, 2), DBSTATUS_S_TRUNCATED);
  EXPECT_EQ((std::vector<BYTE>{1, 2}), std::vector<BYTE>(buffer.begin(), buffer.begin() + 2));
  Converted whole = Convert(bytesVariant, DBTYPE_BYTES, 8);
  EXPECT_CONVERTED(whole, DBSTATUS_S_OK);
  EXPECT_EQ(3u, whole.length);
  EXPECT_EQ((std::vector<BYTE>{1, 2, 3}), std::vector<BYTE>(buffer.begin(), buffer.begin() + 3));
  VariantClear(reinterpret_cast<VARIANT*>(bytesVariant.bytes.data()));
  // 2^96 does not fit a DECIMAL.
  DB_NUMERIC big = Numeric(29, 0, false, 0);
  // DB_NUMERIC keeps its magnitude as 16 little-endian bytes, so val[12] = 1 is 2^96, one past the
  // largest 96-bit DECIMAL mantissa.
  big.val[12] = 1;
  EXPECT_CONVERTED(ToVariant(From(DBTYPE_NUMERIC, big)), DBSTATUS_E_DATAOVERFLOW);
}

// The stack variants here hold borrowed pointers; only the BSTR is allocated, and it is freed at
// the end, after every conversion that reads it.
TEST_F(VariantConversionTest, FromVariant) {
  BSTR twelve = SysAllocString(u"12");
  LONG byRefValue = 77;
  VARIANT inner = MakeVariant(VT_I2, 9);
  VARIANT record = MakeVariant(VT_RECORD, 0);
  VARIANT wrapped{};
  wrapped.vt = VT_BYREF | VT_VARIANT;
  wrapped.pvarVal = &inner;
  VARIANT byRef{};
  byRef.vt = VT_BYREF | VT_I4;
  byRef.plVal = &byRefValue;
  VARIANT text{};
  text.vt = VT_BSTR;
  text.bstrVal = twelve;
  VARIANT decimal{};
  // The decimal is 2.5 (25 with scale 1); converting it to I4 must yield 2.
  decimal.decVal = Decimal(1, false, 25);
  decimal.vt = VT_DECIMAL;
  // A by-reference I4 whose pointer is null must be refused with a status, not followed.
  VARIANT nullByRef{};
  nullByRef.vt = VT_BYREF | VT_I4;

  struct Case {
    const char* Name;
    VARIANT From;
    DBTYPE To;
    int64_t Expected;
    DBSTATUS Status;
  } cases[] = {
      {"BSTR to I4", text, DBTYPE_I4, 12, DBSTATUS_S_OK},
      {"I4 by reference", byRef, DBTYPE_I8, 77, DBSTATUS_S_OK},
      {"variant by reference", wrapped, DBTYPE_I4, 9, DBSTATUS_S_OK},
      {"DECIMAL to I4", decimal, DBTYPE_I4, 2, DBSTATUS_S_OK},
      {"INT", MakeVariant(VT_INT, -3), DBTYPE_I4, -3, DBSTATUS_S_OK},
      {"BOOL", MakeVariant(VT_BOOL, VARIANT_TRUE), DBTYPE_I2, -1, DBSTATUS_S_OK},
      {"R8 overflow", MakeVariant(VT_R8, std::bit_cast<int64_t>(1e300)), DBTYPE_I4, 0, DBSTATUS_E_DATAOVERFLOW},
      {"NULL", MakeVariant(VT_NULL, 0), DBTYPE_I4, 0, DBSTATUS_S_ISNULL},
      {"EMPTY", MakeVariant(VT_EMPTY, 0), DBTYPE_I4, 0, DBSTATUS_S_OK},
      {"record", record, DBTYPE_I4, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"null reference", nullByRef, DBTYPE_I4, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"BSTR to GUID", text, DBTYPE_GUID, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"I4 to IUNKNOWN", MakeVariant(VT_I4, 1), DBTYPE_IUNKNOWN, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"ERROR to ERROR", MakeVariant(VT_ERROR, static_cast<uint32_t>(E_FAIL)), DBTYPE_ERROR,
       static_cast<int32_t>(E_FAIL), DBSTATUS_S_OK},
      {"I4 to ERROR", MakeVariant(VT_I4, 1), DBTYPE_ERROR, 0, DBSTATUS_E_CANTCONVERTVALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Sixteen bytes of room is enough for every integer result in the table.
    Converted result = Convert(From(DBTYPE_VARIANT, c.From), c.To, 16);
    EXPECT_CONVERTED(result, c.Status);
    // Only successful cases have a value to compare; failing ones check the status alone.
    if (c.Status == DBSTATUS_S_OK) {
      // The result is read at the width of the target type: 8 bytes for I8, 2 for I2, and 4 for I4
      // and ERROR, then widened so one Expected column serves all.
      int64_t got = c.To == DBTYPE_I8 ? Result<int64_t>() : c.To == DBTYPE_I2 ? Result<int16_t>() : Result<int32_t>();
      EXPECT_EQ(c.Expected, got);
    }
  }

  // An integer variant's bytes are those of its own width.
  Converted bytes = Convert(From(DBTYPE_VARIANT, MakeVariant(VT_I2, -2)), DBTYPE_BYTES, 8);
  // -2 as a 16-bit two's complement value is 0xFFFE, stored low byte first.
  EXPECT_CONVERTED(bytes, DBSTATUS_S_OK);
  EXPECT_EQ(2u, bytes.length);
  EXPECT_EQ((std::vector<BYTE>{0xFE, 0xFF}), std::vector<BYTE>(buffer.begin(), buffer.begin() + 2));
  // A one-byte variant kind gives exactly one byte.
  bytes = Convert(From(DBTYPE_VARIANT, MakeVariant(VT_UI1, 0x7F)), DBTYPE_BYTES, 8);
  EXPECT_CONVERTED(bytes, DBSTATUS_S_OK);
  EXPECT_EQ(1u, bytes.length);

  // Ten bytes hold the single UTF-16 digit and its terminator with room to spare.
  EXPECT_CONVERTED(Convert(From(DBTYPE_VARIANT, MakeVariant(VT_I4, 5)), DBTYPE_WSTR, 10), DBSTATUS_S_OK);
  EXPECT_EQ(u"5", ResultWide());
  // Four bytes are two UTF-16 units, so "12" keeps one digit plus the terminator and reports
  // truncation.
  EXPECT_CONVERTED(Convert(From(DBTYPE_VARIANT, text), DBTYPE_WSTR, 4), DBSTATUS_S_TRUNCATED);
  EXPECT_EQ(u"1", ResultWide());
  SysFreeString(twelve);
}

// Converting VARIANT to VARIANT must allocate a new BSTR, so freeing the source afterwards leaves
// the result intact.
TEST_F(VariantConversionTest, VariantToVariantCopiesDeeply) {
  BSTR text = SysAllocString(u"deep");
  VARIANT source{};
  source.vt = VT_BSTR;
  source.bstrVal = text;
  EXPECT_CONVERTED(ToVariant(From(DBTYPE_VARIANT, source)), DBSTATUS_S_OK);
  const VARIANT& copy = ResultVariant();
  EXPECT_EQ(VT_BSTR, copy.vt);
  EXPECT_NE(text, copy.bstrVal);
  EXPECT_EQ(u"deep", std::u16string(copy.bstrVal));

  // A by-reference variant gives a variant of its own, not a second reference.
  VARIANT byRef{};
  byRef.vt = VT_BYREF | VT_BSTR;
  byRef.pbstrVal = &text;
  // The result drops VT_BYREF and holds its own copy of the string the reference pointed at.
  EXPECT_CONVERTED(ToVariant(From(DBTYPE_VARIANT, byRef)), DBSTATUS_S_OK);
  EXPECT_EQ(VT_BSTR, ResultVariant().vt);
  EXPECT_NE(text, ResultVariant().bstrVal);
  EXPECT_EQ(u"deep", std::u16string(ResultVariant().bstrVal));
  LONG number = 42;
  VARIANT inner{};
  inner.vt = VT_BYREF | VT_I4;
  inner.plVal = &number;
  VARIANT nested{};
  nested.vt = VT_BYREF | VT_VARIANT;
  nested.pvarVal = &inner;
  // Two levels of reference, a variant pointing at a variant that points at a LONG, are followed
  // down to a plain VT_I4.
  EXPECT_CONVERTED(ToVariant(From(DBTYPE_VARIANT, nested)), DBSTATUS_S_OK);
  EXPECT_EQ(VT_I4, ResultVariant().vt);
  EXPECT_EQ(42, ResultVariant().lVal);
  // The copy in the buffer is independent, so the source string can be freed here while TearDown
  // clears the copy.
  SysFreeString(text);
}

TEST_F(VariantConversionTest, NullVariantStaysNull) {
  VARIANT null{};
  null.vt = VT_NULL;
  VARIANT byRef{};
  byRef.vt = VT_BYREF | VT_VARIANT;
  byRef.pvarVal = &null;
  struct Case {
    const char* Name;
    Source From;
  } cases[] = {
      {"VT_NULL", From(DBTYPE_VARIANT, null)},
      {"VT_NULL by reference", From(DBTYPE_VARIANT, byRef)},
      {"the null type", Source{DBTYPE_NULL, {}, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A null source reports S_ISNULL yet still writes a VT_NULL variant, so ResultVariant can be
    // read and cleared.
    EXPECT_CONVERTED(ToVariant(c.From), DBSTATUS_S_ISNULL);
    EXPECT_EQ(VT_NULL, ResultVariant().vt);
  }
}

TEST_F(VariantConversionTest, ArraysAndInterfaces) {
  // A two-element vector of I4 with lower bound 0.
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 2);
  ASSERT_NE(nullptr, array);
  Source arraySource = From(DBTYPE_ARRAY | DBTYPE_I4, array);
  EXPECT_CONVERTED(ToVariant(arraySource), DBSTATUS_S_OK);
  EXPECT_EQ(VT_ARRAY | VT_I4, ResultVariant().vt);
  // The variant holds a copy of the array, not the caller's pointer.
  EXPECT_NE(array, ResultVariant().parray);
  // Cleared by hand so the buffer can take a non-variant result next; ownsVariant is dropped so
  // TearDown does not clear it again.
  VariantClear(reinterpret_cast<VARIANT*>(buffer.data()));
  ownsVariant = false;
  // Array to array also yields a new SAFEARRAY, which the test must destroy alongside the
  // original.
  Converted copied = Convert(arraySource, DBTYPE_ARRAY | DBTYPE_I4, sizeof(SAFEARRAY*));
  EXPECT_CONVERTED(copied, DBSTATUS_S_OK);
  SafeArrayDestroy(Result<SAFEARRAY*>());
  SafeArrayDestroy(array);

  // The converter itself serves as a ready IUnknown, so no extra object is needed.
  IDataConvert* self = converter;
  Source unknown = From(DBTYPE_IUNKNOWN, static_cast<IUnknown*>(self));
  // IUNKNOWN to IUNKNOWN returns the same pointer with an added reference, which the next lines
  // check and release.
  EXPECT_CONVERTED(Convert(unknown, DBTYPE_IUNKNOWN, sizeof(IUnknown*)), DBSTATUS_S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(self), Result<IUnknown*>());
  Result<IUnknown*>()->Release();  // the copy holds a reference
  // The VT_UNKNOWN variant takes its own reference, which VariantClear below releases.
  EXPECT_CONVERTED(ToVariant(unknown), DBSTATUS_S_OK);
  EXPECT_EQ(VT_UNKNOWN, ResultVariant().vt);
  VariantClear(reinterpret_cast<VARIANT*>(buffer.data()));
  ownsVariant = false;
  // The library offers no IDispatch.
  EXPECT_CONVERTED(Convert(unknown, DBTYPE_IDISPATCH, sizeof(IUnknown*)), DBSTATUS_E_CANTCONVERTVALUE);
}

}  // namespace
