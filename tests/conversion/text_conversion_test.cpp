// STR, WSTR and BSTR destinations: text forms of every kind of value, UTF-8,
// truncation at character boundaries, and by-reference destinations.
#include "conversion_fixture.h"

namespace {

// Shares ConversionTest unchanged; it adds no members.
class TextConversionTest : public ConversionTest {};

struct TextCase {
  const char* Name;
  Source From;
  DBLENGTH Room;  // destination bytes
  // A null Expected means the destination must be left as it was, with nothing written.
  const char* Expected;
  // This is the full length of the text, even when the text is cut to fit.
  DBLENGTH Length;  // reported length, in bytes of the destination's text
  DBSTATUS Status;
};

// Used both as a value printed as text and as the source and target of raw GUID bytes.
const GUID kGuid = {0x0c733a8d, 0x2a1c, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};

TEST_F(TextConversionTest, StrDestination) {
  // The last field holds nanoseconds, so 500000000 prints as .500000000, and 200 in a later case
  // prints as .000000200.
  DBTIMESTAMP stamp{2024, 2, 29, 13, 45, 1, 500000000};
  // Room counts the terminator. "hello world" in 6 bytes keeps "hello" and reports 11. The text is
  // cut only at whole UTF-8 characters: é needs 2 bytes, € 3 and a surrogate pair 4, so each is
  // dropped when it and the terminator do not fit. Hex from bytes may stop inside a byte ("01A").
  // A date in exactly its own length, with no byte left for the terminator, is an overflow and
  // writes nothing. An unpaired surrogate becomes U+FFFD, three UTF-8 bytes.
  TextCase cases[] = {
      {"integer", From(DBTYPE_I4, int32_t(-123)), 10, "-123", 4, DBSTATUS_S_OK},
      {"unsigned maximum", From(DBTYPE_UI8, UINT64_MAX), 30, "18446744073709551615", 20, DBSTATUS_S_OK},
      {"real", From(DBTYPE_R8, 1.5), 10, "1.5", 3, DBSTATUS_S_OK},
      {"real with exponent", From(DBTYPE_R8, 1e20), 10, "1E+20", 5, DBSTATUS_S_OK},
      {"single precision", From(DBTYPE_R4, 0.1f), 10, "0.1", 3, DBSTATUS_S_OK},
      {"real fifteen digits", From(DBTYPE_R8, 3.141592653589793), 30, "3.14159265358979", 16, DBSTATUS_S_OK},
      {"currency drops trailing zeros", From(DBTYPE_CY, CY{.int64 = 125000}), 10, "12.5", 4, DBSTATUS_S_OK},
      {"currency zero", From(DBTYPE_CY, CY{.int64 = 0}), 10, "0", 1, DBSTATUS_S_OK},
      {"numeric keeps its scale", From(DBTYPE_NUMERIC, Numeric(4, 2, false, 1250)), 10, "12.50", 5, DBSTATUS_S_OK},
      {"numeric below one", From(DBTYPE_NUMERIC, Numeric(3, 3, true, 5)), 10, "-0.005", 6, DBSTATUS_S_OK},
      {"decimal", From(DBTYPE_DECIMAL, Decimal(2, true, 100)), 10, "-1.00", 5, DBSTATUS_S_OK},
      {"bool", From(DBTYPE_BOOL, VARIANT_TRUE), 10, "True", 4, DBSTATUS_S_OK},
      {"date", From(DBTYPE_DBDATE, DBDATE{2024, 2, 29}), 20, "2024-02-29", 10, DBSTATUS_S_OK},
      {"time", From(DBTYPE_DBTIME, DBTIME{7, 5, 9}), 20, "07:05:09", 8, DBSTATUS_S_OK},
      {"timestamp with fraction", From(DBTYPE_DBTIMESTAMP, stamp), 40, "2024-02-29 13:45:01.500000000", 29,
       DBSTATUS_S_OK},
      {"OLE date and time", From(DBTYPE_DATE, DATE(45351.5)), 40, "2024-02-29 12:00:00", 19, DBSTATUS_S_OK},
      {"OLE date at midnight", From(DBTYPE_DATE, DATE(45351.0)), 40, "2024-02-29", 10, DBSTATUS_S_OK},
      {"GUID in registry form", From(DBTYPE_GUID, kGuid), 40, "{0C733A8D-2A1C-11CE-ADE5-00AA0044773D}", 38,
       DBSTATUS_S_OK},
      {"bytes as hexadecimal", Bytes({0x01, 0xAB, 0xFF}), 10, "01ABFF", 6, DBSTATUS_S_OK},
      {"wide text to UTF-8", WStr(u"h\u00e9llo \U0001F600"), 20, "h\xc3\xa9llo \xf0\x9f\x98\x80", 11, DBSTATUS_S_OK},
      {"text cut and terminated", Str("hello world"), 6, "hello", 11, DBSTATUS_S_TRUNCATED},
      {"cut before a partial character", Str("h\xc3\xa9llo"), 3, "h", 6, DBSTATUS_S_TRUNCATED},
      {"wide text cut before a partial character", WStr(u"a\u20ac"), 3, "a", 4, DBSTATUS_S_TRUNCATED},
      {"wide text cut before a surrogate pair", WStr(u"a\U0001F600"), 4, "a", 5, DBSTATUS_S_TRUNCATED},
      {"long wide text cut", WStr(u"abcdefghijklmnop\u00e9"), 11, "abcdefghij", 18, DBSTATUS_S_TRUNCATED},
      {"bytes cut within a byte", Bytes({0x01, 0xAB, 0xFF}), 4, "01A", 6, DBSTATUS_S_TRUNCATED},
      {"no room for anything", Str("abc"), 0, nullptr, 3, DBSTATUS_S_TRUNCATED},
      {"room for the terminator only", Str("abc"), 1, "", 3, DBSTATUS_S_TRUNCATED},
      {"empty text without room for the terminator", Str(""), 0, nullptr, 0, DBSTATUS_S_TRUNCATED},
      {"empty text and its terminator", Str(""), 1, "", 0, DBSTATUS_S_OK},
      {"a number is cut like text", From(DBTYPE_I4, int32_t(-123)), 4, "-12", 4, DBSTATUS_S_TRUNCATED},
      {"a date is never cut", From(DBTYPE_DBDATE, DBDATE{2024, 2, 29}), 10, nullptr, 10, DBSTATUS_E_DATAOVERFLOW},
      {"unpaired surrogate", WStr(std::u16string(1, char16_t(0xD800))), 10, "\xef\xbf\xbd", 3, DBSTATUS_S_OK},
      {"empty source", Source{DBTYPE_EMPTY, {}, 0}, 4, "", 0, DBSTATUS_S_OK},
      {"number cut to what fits", From(DBTYPE_I2, int16_t(4321)), 2, "4", 4, DBSTATUS_S_TRUNCATED},
      {"real cut to what fits", From(DBTYPE_R8, 3.25), 3, "3.", 4, DBSTATUS_S_TRUNCATED},
      {"nanoseconds in nine digits", From(DBTYPE_DBTIMESTAMP, DBTIMESTAMP{2024, 2, 29, 13, 45, 12, 200}), 40,
       "2024-02-29 13:45:12.000000200", 29, DBSTATUS_S_OK},
      {"bytes fill the destination", Bytes({0x12, 0x34, 0x56, 0x78, 0x9A}), 8, "1234567", 10, DBSTATUS_S_TRUNCATED},
      {"unpaired surrogate among text", WStr(u"a" + std::u16string(1, char16_t(0xDC00)) + u"b"), 10,
       "a\xef\xbf\xbd" "b", 5, DBSTATUS_S_OK},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Converted result = Convert(c.From, DBTYPE_STR, c.Room);
    EXPECT_CONVERTED(result, c.Status);
    EXPECT_EQ(c.Length, result.length);
    // When text is expected it must read back exactly, including its end.
    if (c.Expected) {
      EXPECT_EQ(c.Expected, ResultText());
    } else {
      // Every byte in the given room must still equal kGuard, showing the conversion wrote
      // nothing.
      EXPECT_EQ(std::vector<BYTE>(c.Room, kGuard), std::vector<BYTE>(buffer.begin(), buffer.begin() + c.Room));
    }
  }
}

TEST_F(TextConversionTest, WstrDestination) {
  struct Case {
    const char* Name;
    Source From;
    DBLENGTH Room;
    std::u16string Expected;
    // Lengths are in bytes. "héllo 😀" is 8 UTF-16 units and so 16 bytes. With 7 bytes of room only
    // 3 whole units fit, one of them for the terminator, so "abcdef" keeps "ab". A surrogate pair
    // is kept whole or dropped whole. Each ill-formed UTF-8 part, such as the overlong E0 80 AF,
    // becomes its own U+FFFD.
    DBLENGTH Length;
    DBSTATUS Status;
  } cases[] = {
      {"UTF-8 to UTF-16", Str("h\xc3\xa9llo \xf0\x9f\x98\x80"), 40, u"h\u00e9llo \U0001F600", 16, DBSTATUS_S_OK},
      {"integer", From(DBTYPE_I2, int16_t(-32768)), 20, u"-32768", 12, DBSTATUS_S_OK},
      {"cut and terminated", WStr(u"abcdef"), 7, u"ab", 12, DBSTATUS_S_TRUNCATED},
      {"surrogate pair kept whole", WStr(u"a\U0001F600"), 6, u"a", 6, DBSTATUS_S_TRUNCATED},
      {"bytes as hexadecimal", Bytes({0x0F, 0xA0}), 10, u"0FA0", 8, DBSTATUS_S_OK},
      {"invalid UTF-8 replaced", Str("a\xff"), 10, u"a\ufffd", 4, DBSTATUS_S_OK},
      // As MultiByteToWideChar: one U+FFFD for each maximal ill-formed part.
      {"overlong UTF-8 replaced part by part", Str("\xe0\x80\xafz"), 20, u"\ufffd\ufffd\ufffdz", 8,
       DBSTATUS_S_OK},
      {"UTF-8 cut before a surrogate pair", Str("a\xf0\x9f\x98\x80"), 6, u"a", 6, DBSTATUS_S_TRUNCATED},
      {"long UTF-8 text cut", Str("abcdefghijklmnop\xc3\xa9"), 22, u"abcdefghij", 34, DBSTATUS_S_TRUNCATED},
      {"number cut to what fits", From(DBTYPE_I4, int32_t(4321)), 6, u"43", 8, DBSTATUS_S_TRUNCATED},
      {"bytes fill the destination", Bytes({0x12, 0x34, 0x56}), 8, u"123", 12, DBSTATUS_S_TRUNCATED},
      {"error code as its number", From(DBTYPE_ERROR, SCODE(E_FAIL)), 40, u"-2147467259", 22, DBSTATUS_S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Converted result = Convert(c.From, DBTYPE_WSTR, c.Room);
    EXPECT_CONVERTED(result, c.Status);
    EXPECT_EQ(c.Length, result.length);
    // Every row, including truncated ones, must read back as the expected text.
    EXPECT_EQ(c.Expected, ResultWide());
  }
  // One byte cannot hold a two-byte terminator, so even empty text reports truncation.
  Converted empty = Convert(WStr(u""), DBTYPE_WSTR, 1);  // half a character: no terminator
  EXPECT_CONVERTED(empty, DBSTATUS_S_TRUNCATED);
  EXPECT_EQ(0u, empty.length);
}

TEST_F(TextConversionTest, SetDataBehaviorMakesTruncationAnError) {
  // The sixth argument passes conversion flags. DBDATACONVERT_SETDATABEHAVIOR turns what would be
  // S_TRUNCATED into an overflow.
  Converted result = Convert(Str("hello"), DBTYPE_STR, 3, 0, 0, DBDATACONVERT_SETDATABEHAVIOR);
  EXPECT_CONVERTED(result, DBSTATUS_E_DATAOVERFLOW);
  // The destination must be untouched; nothing is written before the overflow is reported.
  EXPECT_EQ(std::vector<BYTE>(3, kGuard), std::vector<BYTE>(buffer.begin(), buffer.begin() + 3));
  result = Convert(Bytes({1, 2, 3}), DBTYPE_BYTES, 2, 0, 0, DBDATACONVERT_SETDATABEHAVIOR);
  EXPECT_CONVERTED(result, DBSTATUS_E_DATAOVERFLOW);
  // Numbers are held to the same rule: "4321" in 3 bytes fails instead of being cut.
  result = Convert(From(DBTYPE_I4, int32_t(4321)), DBTYPE_STR, 3, 0, 0, DBDATACONVERT_SETDATABEHAVIOR);
  EXPECT_CONVERTED(result, DBSTATUS_E_DATAOVERFLOW);
  EXPECT_EQ(std::vector<BYTE>(3, kGuard), std::vector<BYTE>(buffer.begin(), buffer.begin() + 3));
}

TEST_F(TextConversionTest, LengthCountingTheTerminator) {
  // The terminator inside the given length is not part of the text.
  auto counted = [](Source source) {
    // The source length grows by one terminator, 2 bytes for WSTR and 1 for STR, while the data
    // itself stays the same.
    source.length += source.type == DBTYPE_WSTR ? 2 : 1;
    return source;
  };
  struct Case {
    const char* Name;
    Source From;
    DBTYPE To;
    DBLENGTH Room;
    DBLENGTH Length;
  } cases[] = {
      {"wide text to NUMERIC", counted(WStr(u"123.45")), DBTYPE_NUMERIC, sizeof(DB_NUMERIC), sizeof(DB_NUMERIC)},
      {"wide text to I4", counted(WStr(u"10")), DBTYPE_I4, 4, 4},
      {"text to R8", counted(Str("2.5")), DBTYPE_R8, 8, 8},
      {"text to WSTR", counted(Str("abc")), DBTYPE_WSTR, 20, 6},
      {"wide text to STR", counted(WStr(u"abc")), DBTYPE_STR, 20, 3},
      {"wide text to GUID", counted(WStr(u"{0C733A8D-2A1C-11CE-ADE5-00AA0044773D}")), DBTYPE_GUID, 16, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Converted result = Convert(c.From, c.To, c.Room);
    EXPECT_CONVERTED(result, DBSTATUS_S_OK);
    EXPECT_EQ(c.Length, result.length);
  }
  Convert(counted(WStr(u"123.45")), DBTYPE_NUMERIC, sizeof(DB_NUMERIC));
  EXPECT_EQ(2, Result<DB_NUMERIC>().scale);
  // The NUMERIC magnitude is little-endian, so 12345 is rebuilt from val[0] and val[1].
  EXPECT_EQ(12345, Result<DB_NUMERIC>().val[0] | Result<DB_NUMERIC>().val[1] << 8);
  Convert(counted(WStr(u"10")), DBTYPE_I4, 4);
  EXPECT_EQ(10, Result<int32_t>());
  Convert(counted(Str("abc")), DBTYPE_WSTR, 20);
  EXPECT_EQ(u"abc", ResultWide());
}

TEST_F(TextConversionTest, LengthFromTerminator) {
  Source text = Str("abc");
  text.length = 0;
  // With DBDATACONVERT_LENGTHFROMNTS and a length of 0, the source length is found by scanning for
  // the terminator.
  EXPECT_CONVERTED(Convert(text, DBTYPE_WSTR, 20, 0, 0, DBDATACONVERT_LENGTHFROMNTS), DBSTATUS_S_OK);
  EXPECT_EQ(u"abc", ResultWide());
  Source wide = WStr(u"xyz");
  wide.length = 0;
  EXPECT_CONVERTED(Convert(wide, DBTYPE_STR, 20, 0, 0, DBDATACONVERT_LENGTHFROMNTS), DBSTATUS_S_OK);
  EXPECT_EQ("xyz", ResultText());
  Source odd = WStr(u"xyz");
  odd.length = 5;  // half a character
  // Five bytes of wide text end in half a UTF-16 unit, so the source is rejected.
  EXPECT_CONVERTED(Convert(odd, DBTYPE_STR, 20), DBSTATUS_E_CANTCONVERTVALUE);
}

TEST_F(TextConversionTest, BstrBothWays) {
  // The destination receives a BSTR allocated by the conversion; the test owns it and frees it
  // with SysFreeString.
  EXPECT_CONVERTED(Convert(Str("h\xc3\xa9"), DBTYPE_BSTR, sizeof(BSTR)), DBSTATUS_S_OK);
  BSTR text = Result<BSTR>();
  EXPECT_EQ(u"h\u00e9", std::u16string(text));
  // SysStringByteLen counts bytes without the terminator: two UTF-16 units make 4.
  EXPECT_EQ(4u, SysStringByteLen(text));

  // The same BSTR, used as a source, turns back into UTF-8.
  Source source = From(DBTYPE_BSTR, text);
  EXPECT_CONVERTED(Convert(source, DBTYPE_STR, 10), DBSTATUS_S_OK);
  EXPECT_EQ("h\xc3\xa9", ResultText());
  SysFreeString(text);

  EXPECT_CONVERTED(Convert(From(DBTYPE_ERROR, SCODE(E_FAIL)), DBTYPE_BSTR, sizeof(BSTR)), DBSTATUS_S_OK);
  text = Result<BSTR>();
  EXPECT_EQ(u"-2147467259", std::u16string(text));
  SysFreeString(text);

  // A null BSTR converts as empty text.
  Source null = From(DBTYPE_BSTR, BSTR(nullptr));
  EXPECT_CONVERTED(Convert(null, DBTYPE_WSTR, 10), DBSTATUS_S_OK);
  EXPECT_EQ(u"", ResultWide());
}

TEST_F(TextConversionTest, ByReferenceDestinations) {
  // With DBTYPE_BYREF, the destination holds a pointer to newly allocated data, which the test
  // frees with CoTaskMemFree.
  Converted result = Convert(WStr(u"h\u00e9llo"), DBTYPE_STR | DBTYPE_BYREF, sizeof(char*));
  EXPECT_CONVERTED(result, DBSTATUS_S_OK);
  // The reported length is that of the data pointed to, not of the pointer: "héllo" is 6 UTF-8
  // bytes.
  EXPECT_EQ(6u, result.length);
  char* text = Result<char*>();
  EXPECT_STREQ("h\xc3\xa9llo", text);
  CoTaskMemFree(text);

  result = Convert(From(DBTYPE_R8, 0.25), DBTYPE_WSTR | DBTYPE_BYREF, sizeof(WCHAR*));
  EXPECT_CONVERTED(result, DBSTATUS_S_OK);
  // Eight bytes: "0.25" is 4 UTF-16 units.
  EXPECT_EQ(8u, result.length);
  WCHAR* wide = Result<WCHAR*>();
  EXPECT_EQ(u"0.25", std::u16string(wide));
  CoTaskMemFree(wide);

  // Hex text is accepted in either letter case, each pair of digits giving one byte.
  result = Convert(Str("0A0b"), DBTYPE_BYTES | DBTYPE_BYREF, sizeof(BYTE*));
  EXPECT_CONVERTED(result, DBSTATUS_S_OK);
  EXPECT_EQ(2u, result.length);
  BYTE* bytes = Result<BYTE*>();
  EXPECT_EQ(0x0A, bytes[0]);
  EXPECT_EQ(0x0B, bytes[1]);
  CoTaskMemFree(bytes);

  result = Convert(Str("12.5"), DBTYPE_VARNUMERIC | DBTYPE_BYREF, sizeof(BYTE*));
  EXPECT_CONVERTED(result, DBSTATUS_S_OK);
  // "12.5" as VARNUMERIC is 3 header bytes and one magnitude byte 125, with scale 1 in byte 1.
  EXPECT_EQ(4u, result.length);
  BYTE* varnumeric = Result<BYTE*>();
  EXPECT_EQ(1, varnumeric[1]);
  EXPECT_EQ(125, varnumeric[3]);
  CoTaskMemFree(varnumeric);
}

TEST_F(TextConversionTest, BytesAndGuidDestinations) {
  struct Case {
    const char* Name;
    Source From;
    DBTYPE To;
    DBLENGTH Room;
    std::vector<BYTE> Expected;
    // Length is the full source length, even when the data is cut: 4 bytes into 3 reports 4, and
    // 10 hex digits into 2 bytes report 5. Hex text with an odd number of digits or non-hex digits
    // fails. GUID text is accepted with or without braces and in either letter case; a group one
    // digit short, or 15 bytes, is rejected.
    DBLENGTH Length;
    DBSTATUS Status;
  } cases[] = {
      {"hexadecimal text", Str("00ff10"), DBTYPE_BYTES, 8, {0x00, 0xFF, 0x10}, 3, DBSTATUS_S_OK},
      {"bytes cut", Bytes({1, 2, 3, 4}), DBTYPE_BYTES, 3, {1, 2, 3}, 4, DBSTATUS_S_TRUNCATED},
      {"hexadecimal text cut", WStr(u"0102030405"), DBTYPE_BYTES, 2, {1, 2}, 5, DBSTATUS_S_TRUNCATED},
      {"odd hexadecimal text", Str("abc"), DBTYPE_BYTES, 8, {}, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"not hexadecimal", Str("zz"), DBTYPE_BYTES, 8, {}, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"I4 raw bytes", From(DBTYPE_I4, int32_t(0x01020304)), DBTYPE_BYTES, 8, {4, 3, 2, 1}, 4, DBSTATUS_S_OK},
      {"GUID raw bytes", From(DBTYPE_GUID, kGuid), DBTYPE_BYTES, 16,
       {0x8d, 0x3a, 0x73, 0x0c, 0x1c, 0x2a, 0xce, 0x11, 0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}, 16,
       DBSTATUS_S_OK},
      {"GUID text", Str("{0c733a8d-2a1c-11ce-ade5-00aa0044773d}"), DBTYPE_GUID, 16,
       {0x8d, 0x3a, 0x73, 0x0c, 0x1c, 0x2a, 0xce, 0x11, 0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}, 16,
       DBSTATUS_S_OK},
      {"GUID text without braces", WStr(u"0C733A8D-2A1C-11CE-ADE5-00AA0044773D"), DBTYPE_GUID, 16,
       {0x8d, 0x3a, 0x73, 0x0c, 0x1c, 0x2a, 0xce, 0x11, 0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}, 16,
       DBSTATUS_S_OK},
      {"GUID text malformed", Str("{0c733a8d-2a1c-11ce-ade5-00aa0044773}"), DBTYPE_GUID, 16, {}, 16,
       DBSTATUS_E_CANTCONVERTVALUE},
      {"GUID from 15 bytes", Bytes(std::vector<BYTE>(15)), DBTYPE_GUID, 16, {}, 16, DBSTATUS_E_CANTCONVERTVALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Converted result = Convert(c.From, c.To, c.Room);
    EXPECT_CONVERTED(result, c.Status);
    // Failing rows check the status only; their length and bytes are not compared.
    if (c.Status == DBSTATUS_E_CANTCONVERTVALUE) continue;
    EXPECT_EQ(c.Length, result.length);
    // Only the leading Expected.size() bytes are compared, so the destination may hold more room
    // than was written.
    EXPECT_EQ(c.Expected, std::vector<BYTE>(buffer.begin(), buffer.begin() + c.Expected.size()));
  }
}

}  // namespace
