// Integer, floating-point, currency, DECIMAL, NUMERIC, VARNUMERIC and BOOL
// destinations: values, rounding, overflow, sign and parse failures.
#include <cfloat>
#include <cmath>
#include <limits>

#include "conversion_fixture.h"

namespace {

// Fixture for integer, floating-point, currency, NUMERIC, DECIMAL, VARNUMERIC and BOOL
// destinations; it adds only ReadInteger on top of ConversionTest.
class NumberConversionTest : public ConversionTest {
 protected:
  // The destination read back as a 64-bit integer of the destination's signedness.
  long double ReadInteger(DBTYPE type) const {
    // The switch picks the width and signedness used to read the result back, then widens it to
    // long double so one Expected column serves signed and unsigned cases. The default branch
    // covers DBTYPE_UI8 and also any other type, so callers must pass one of the eight integer
    // types for the read to match what was written.
    switch (type) {
      case DBTYPE_I1: return Result<int8_t>();
      case DBTYPE_I2: return Result<int16_t>();
      case DBTYPE_I4: return Result<int32_t>();
      case DBTYPE_I8: return Result<int64_t>();
      case DBTYPE_UI1: return Result<uint8_t>();
      case DBTYPE_UI2: return Result<uint16_t>();
      case DBTYPE_UI4: return Result<uint32_t>();
      default: return Result<uint64_t>();
    }
  }
};

TEST_F(NumberConversionTest, IntegerDestinations) {
  // Both constants are used in the case table below; NaN must fail as unconvertible, while
  // infinity of either sign must report overflow.
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Expected is read only when Status is S_OK, so failing rows carry 0. Rounding is half-to-even:
  // 2.5 gives 2, 3.5 gives 4, CY 15000 (1.5 at four implied decimals) gives 2, and DECIMAL -12.5
  // gives -12. The sign test follows rounding: -0.4 rounds to 0 and fits UI4, while -1.0 is a sign
  // mismatch. BOOL true reads as -1 signed but 1 unsigned.
  struct Case {
    const char* Name;
    Source From;
    DBTYPE To;
    long double Expected;
    DBSTATUS Status;
  } cases[] = {
      {"I4 to I1", From(DBTYPE_I4, int32_t(-128)), DBTYPE_I1, -128, DBSTATUS_S_OK},
      {"I4 over I1", From(DBTYPE_I4, int32_t(128)), DBTYPE_I1, 0, DBSTATUS_E_DATAOVERFLOW},
      {"I4 under I2", From(DBTYPE_I4, int32_t(-32769)), DBTYPE_I2, 0, DBSTATUS_E_DATAOVERFLOW},
      {"negative into UI4", From(DBTYPE_I4, int32_t(-1)), DBTYPE_UI4, 0, DBSTATUS_E_SIGNMISMATCH},
      {"UI8 maximum into I8", From(DBTYPE_UI8, std::numeric_limits<uint64_t>::max()), DBTYPE_I8, 0,
       DBSTATUS_E_DATAOVERFLOW},
      {"I8 minimum", From(DBTYPE_I8, std::numeric_limits<int64_t>::min()), DBTYPE_I8,
       static_cast<long double>(std::numeric_limits<int64_t>::min()), DBSTATUS_S_OK},
      {"UI1 maximum into I1", From(DBTYPE_UI1, uint8_t(255)), DBTYPE_I1, 0, DBSTATUS_E_DATAOVERFLOW},
      {"R8 half rounds to even (down)", From(DBTYPE_R8, 2.5), DBTYPE_I4, 2, DBSTATUS_S_OK},
      {"R8 half rounds to even (up)", From(DBTYPE_R8, 3.5), DBTYPE_I4, 4, DBSTATUS_S_OK},
      {"R8 negative fraction into UI4", From(DBTYPE_R8, -0.4), DBTYPE_UI4, 0, DBSTATUS_S_OK},
      {"R8 negative into UI2", From(DBTYPE_R8, -1.0), DBTYPE_UI2, 0, DBSTATUS_E_SIGNMISMATCH},
      {"R8 NaN", From(DBTYPE_R8, kNaN), DBTYPE_I4, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"R8 infinity", From(DBTYPE_R8, kInfinity), DBTYPE_I8, 0, DBSTATUS_E_DATAOVERFLOW},
      {"R4 minus infinity", From(DBTYPE_R4, -std::numeric_limits<float>::infinity()), DBTYPE_I2, 0,
       DBSTATUS_E_DATAOVERFLOW},
      {"R8 beyond I8", From(DBTYPE_R8, 9.3e18), DBTYPE_I8, 0, DBSTATUS_E_DATAOVERFLOW},
      {"CY 1.5 rounds to 2", From(DBTYPE_CY, CY{.int64 = 15000}), DBTYPE_I4, 2, DBSTATUS_S_OK},
      {"DECIMAL -12.5 rounds to -12", From(DBTYPE_DECIMAL, Decimal(1, true, 125)), DBTYPE_I4, -12, DBSTATUS_S_OK},
      {"NUMERIC 123.45", From(DBTYPE_NUMERIC, Numeric(5, 2, false, 12345)), DBTYPE_I2, 123, DBSTATUS_S_OK},
      {"NUMERIC -3 into UI1", From(DBTYPE_NUMERIC, Numeric(1, 0, true, 3)), DBTYPE_UI1, 0,
       DBSTATUS_E_SIGNMISMATCH},
      {"BOOL true is -1", From(DBTYPE_BOOL, VARIANT_TRUE), DBTYPE_I4, -1, DBSTATUS_S_OK},
      {"BOOL true into unsigned is 1", From(DBTYPE_BOOL, VARIANT_TRUE), DBTYPE_UI1, 1, DBSTATUS_S_OK},
      {"DATE days", From(DBTYPE_DATE, DATE(45351.25)), DBTYPE_I4, 45351, DBSTATUS_S_OK},
      {"text with blanks", Str("  42 "), DBTYPE_I4, 42, DBSTATUS_S_OK},
      {"text with sign and exponent", Str("-1.5e3"), DBTYPE_I2, -1500, DBSTATUS_S_OK},
      {"wide text", WStr(u"65535"), DBTYPE_UI2, 65535, DBSTATUS_S_OK},
      {"text over UI2", WStr(u"65536"), DBTYPE_UI2, 0, DBSTATUS_E_DATAOVERFLOW},
      {"text beyond I8", Str("9223372036854775808"), DBTYPE_I8, 0, DBSTATUS_E_DATAOVERFLOW},
      {"text UI8 maximum", Str("18446744073709551615"), DBTYPE_UI8, 18446744073709551615.0L, DBSTATUS_S_OK},
      {"negative text into UI4", Str("-5"), DBTYPE_UI4, 0, DBSTATUS_E_SIGNMISMATCH},
      {"trailing garbage", Str("42x"), DBTYPE_I4, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"empty text", Str(""), DBTYPE_I4, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"thousands separator", Str("1,000"), DBTYPE_I4, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"empty source", Source{DBTYPE_EMPTY, {}, 0}, DBTYPE_I4, 0, DBSTATUS_S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Eight destination bytes leave room for the widest integer, so any overflow status comes from
    // the value's range, not from the buffer.
    Converted result = Convert(c.From, c.To, 8);
    EXPECT_CONVERTED(result, c.Status);
    // Value and length are checked only on success; failing rows check status alone.
    if (c.Status == DBSTATUS_S_OK) {
      EXPECT_EQ(c.Expected, ReadInteger(c.To));
      // The reported length must be the destination's own size, whatever room was given: 8 for I8
      // and UI8, 4 for I4 and UI4, 2 for I2 and UI2, and 1 for I1 and UI1.
      EXPECT_EQ(result.length, c.To == DBTYPE_I8 || c.To == DBTYPE_UI8 ? 8u : c.To == DBTYPE_I4 || c.To == DBTYPE_UI4 ? 4u
                                                                              : c.To == DBTYPE_I2 || c.To == DBTYPE_UI2 ? 2u
                                                                                                                     : 1u);
    }
  }
}

TEST_F(NumberConversionTest, PlainIntegerTextReadsAsAnyNumberText) {
  // Plain digits take a shorter road than other number text; with a blank after
  // them they take the general one, which must give the same value and status.
  const char* texts[] = {"0", "-0", "007", "42", "-42", "127", "-128", "128", "255", "256", "-1", "65535",
                         "2147483647", "-2147483648", "2147483648", "999999999999999999", "-999999999999999999",
                         "9223372036854775807", "-9223372036854775808", "18446744073709551615", "-", ""};
  // The texts sit on the edges of each width: 127, -128 and 128 for I1, 255 and 256 for UI1,
  // 65535, the I4 limits, the I8 limits and the UI8 maximum. A lone "-" and the empty text must
  // fail the same way on both paths.
  for (const char* text : texts) {
    for (DBTYPE type : {DBTYPE_I1, DBTYPE_UI1, DBTYPE_I2, DBTYPE_I4, DBTYPE_UI4, DBTYPE_I8, DBTYPE_UI8}) {
      SCOPED_TRACE(std::string(text) + " to type " + std::to_string(type));
      for (bool wide : {false, true}) {
        // The trailing blank is what sends the text down the general path; blanks are accepted
        // around numbers, as the "text with blanks" case shows.
        std::string general = std::string(text) + " ";
        // Widening each char to char16_t one for one is enough because every text here is ASCII.
        Source plainSource = wide ? WStr(std::u16string(text, text + std::strlen(text))) : Str(text);
        Source generalSource = wide ? WStr(std::u16string(general.begin(), general.end())) : Str(general);
        Converted plain = Convert(plainSource, type, 8);
        // The plain value must be read before the second Convert, which writes into the same
        // buffer.
        long double plainValue = ReadInteger(type);
        Converted other = Convert(generalSource, type, 8);
        // Status, HRESULT and length must all agree, for failures as well as successes.
        EXPECT_EQ(other.status, plain.status);
        EXPECT_EQ(other.hr, plain.hr);
        EXPECT_EQ(other.length, plain.length);
        if (plain.status == DBSTATUS_S_OK) {
          EXPECT_EQ(ReadInteger(type), plainValue);
        }
      }
    }
  }
}

TEST_F(NumberConversionTest, FloatingPointAndCurrency) {
  struct Case {
    const char* Name;
    Source From;
    DBTYPE To;
    // R8 rows compare as double, R4 rows after narrowing to float, and CY rows as the raw int64
    // count of ten-thousandths: 1.23456 becomes 12345.6 and rounds to 12346. The CY text
    // -922337203685477.5808 is exactly the int64 minimum in ten-thousandths, so one more
    // ten-thousandth on the positive side overflows. 0x1.ffffffp+127 lies halfway between FLT_MAX
    // and 2^128, so rounding it reaches 2^128 and overflows.
    double Expected;
    DBSTATUS Status;
  } cases[] = {
      {"I8 to R8", From(DBTYPE_I8, int64_t(-1234567890123)), DBTYPE_R8, -1234567890123.0, DBSTATUS_S_OK},
      {"text to R8", Str("6.02214076e23"), DBTYPE_R8, 6.02214076e23, DBSTATUS_S_OK},
      {"text beyond R8", Str("1e400"), DBTYPE_R8, 0, DBSTATUS_E_DATAOVERFLOW},
      {"R8 beyond R4", From(DBTYPE_R8, 1e39), DBTYPE_R4, 0, DBSTATUS_E_DATAOVERFLOW},
      {"shortest text of the largest R4", Str("3.4028235E+38"), DBTYPE_R4, FLT_MAX, DBSTATUS_S_OK},
      {"just below the R4 rounding limit", Str("-3.40282356E+38"), DBTYPE_R4, -FLT_MAX, DBSTATUS_S_OK},
      {"at the R4 rounding limit", From(DBTYPE_R8, 0x1.ffffffp+127), DBTYPE_R4, 0, DBSTATUS_E_DATAOVERFLOW},
      {"NUMERIC to R8", From(DBTYPE_NUMERIC, Numeric(5, 3, true, 12345)), DBTYPE_R8, -12.345, DBSTATUS_S_OK},
      {"DECIMAL to R4", From(DBTYPE_DECIMAL, Decimal(2, false, 150)), DBTYPE_R4, 1.5, DBSTATUS_S_OK},
      {"R8 to CY", From(DBTYPE_R8, 1.23456), DBTYPE_CY, 12346, DBSTATUS_S_OK},
      {"text to CY", Str("-922337203685477.5808"), DBTYPE_CY, -9223372036854775808.0, DBSTATUS_S_OK},
      {"text beyond CY", Str("922337203685477.5808"), DBTYPE_CY, 0, DBSTATUS_E_DATAOVERFLOW},
      {"R8 NaN to CY", From(DBTYPE_R8, std::nan("")), DBTYPE_CY, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"garbage to R8", WStr(u"1.5.2"), DBTYPE_R8, 0, DBSTATUS_E_CANTCONVERTVALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Converted result = Convert(c.From, c.To, 8);
    EXPECT_CONVERTED(result, c.Status);
    // Values are checked only for successful rows.
    if (c.Status != DBSTATUS_S_OK) continue;
    if (c.To == DBTYPE_R8) {
      EXPECT_DOUBLE_EQ(c.Expected, Result<double>());
    } else if (c.To == DBTYPE_R4) {
      EXPECT_FLOAT_EQ(static_cast<float>(c.Expected), Result<float>());
    } else {
      // The only remaining destination in the table is CY, read through its int64 member.
      EXPECT_EQ(static_cast<int64_t>(c.Expected), Result<CY>().int64);
    }
  }
}

TEST_F(NumberConversionTest, NumericWithPrecisionAndScale) {
  struct Case {
    const char* Name;
    Source From;
    // Precision and scale requested for the destination; a precision of 0 keeps the precision and
    // scale the value carries itself, so -1.5 becomes NUMERIC(2,1) and DECIMAL 1.050 becomes
    // NUMERIC(4,3).
    BYTE Precision, Scale;
    DBSTATUS Status;
    // Failing rows leave this empty; it is compared only on success. Rounding is half-to-even:
    // 12.345 to two places gives 1234, while -12.346 gives 1235 with a negative sign. "1234.5" at
    // scale 2 needs six digits, one more than precision 5 allows.
    DB_NUMERIC Expected;
  } cases[] = {
      {"integer scaled up", From(DBTYPE_I4, int32_t(12345)), 10, 2, DBSTATUS_S_OK, Numeric(10, 2, false, 1234500)},
      {"text rounded half-to-even", Str("12.345"), 5, 2, DBSTATUS_S_OK, Numeric(5, 2, false, 1234)},
      {"text rounded up", Str("-12.346"), 5, 2, DBSTATUS_S_OK, Numeric(5, 2, true, 1235)},
      {"too many digits", Str("123456"), 5, 0, DBSTATUS_E_DATAOVERFLOW, {}},
      {"digits pushed out by the scale", Str("1234.5"), 5, 2, DBSTATUS_E_DATAOVERFLOW, {}},
      {"no precision keeps the value's own", From(DBTYPE_R8, -1.5), 0, 0, DBSTATUS_S_OK, Numeric(2, 1, true, 15)},
      {"DECIMAL keeps its scale", From(DBTYPE_DECIMAL, Decimal(3, false, 1050)), 0, 0, DBSTATUS_S_OK,
       Numeric(4, 3, false, 1050)},
      {"scale above precision", From(DBTYPE_I4, int32_t(1)), 2, 3, DBSTATUS_E_CANTCONVERTVALUE, {}},
      {"precision above 38", From(DBTYPE_I4, int32_t(1)), 39, 0, DBSTATUS_E_CANTCONVERTVALUE, {}},
      {"zero is positive", Str("-0.00"), 4, 2, DBSTATUS_S_OK, Numeric(4, 2, false, 0)},
      {"NUMERIC to NUMERIC", From(DBTYPE_NUMERIC, Numeric(18, 4, true, 99999)), 18, 4, DBSTATUS_S_OK,
       Numeric(18, 4, true, 99999)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The fourth and fifth arguments carry the requested precision and scale.
    Converted result = Convert(c.From, DBTYPE_NUMERIC, sizeof(DB_NUMERIC), c.Precision, c.Scale);
    EXPECT_CONVERTED(result, c.Status);
    if (c.Status != DBSTATUS_S_OK) continue;
    // A NUMERIC destination always reports the full structure size.
    EXPECT_EQ(sizeof(DB_NUMERIC), result.length);
    DB_NUMERIC got = Result<DB_NUMERIC>();
    EXPECT_EQ(c.Expected.precision, got.precision);
    EXPECT_EQ(c.Expected.scale, got.scale);
    EXPECT_EQ(c.Expected.sign, got.sign);
    // The whole val array is compared, so the bytes above the magnitude must be zero as well.
    EXPECT_EQ(0, std::memcmp(c.Expected.val, got.val, MAXNUMERICLEN));
  }
}

TEST_F(NumberConversionTest, NumericsOfThirtyEightDigits) {
  // 10^38 - 1 fills NUMERIC(38) but not DECIMAL's 96 bits.
  Converted result = Convert(Str("99999999999999999999999999999999999999"), DBTYPE_NUMERIC, sizeof(DB_NUMERIC), 38, 0);
  EXPECT_CONVERTED(result, DBSTATUS_S_OK);
  // The 38-digit NUMERIC just produced becomes the source for the next conversions.
  Source numeric = From(DBTYPE_NUMERIC, Result<DB_NUMERIC>());
  // DECIMAL tops out at 2^96 - 1, a 29-digit number, so 38 nines overflow it.
  EXPECT_CONVERTED(Convert(numeric, DBTYPE_DECIMAL, sizeof(DECIMAL)), DBSTATUS_E_DATAOVERFLOW);
  // The text form has to give back all 38 digits unchanged.
  EXPECT_CONVERTED(Convert(numeric, DBTYPE_WSTR, 200), DBSTATUS_S_OK);
  EXPECT_EQ(u"99999999999999999999999999999999999999", ResultWide());
  // 1e38 has 39 digits, one more than precision 38 allows.
  EXPECT_CONVERTED(Convert(Str("1e38"), DBTYPE_NUMERIC, sizeof(DB_NUMERIC), 38, 0), DBSTATUS_E_DATAOVERFLOW);
}

TEST_F(NumberConversionTest, DecimalDestination) {
  struct Case {
    const char* Name;
    Source From;
    BYTE Scale;
    bool Negative;
    // Low and High are the Lo64 and Hi32 parts of DECIMAL's 96-bit magnitude. The largest DECIMAL
    // sets every bit of both, and adding one overflows. The I8 minimum needs a magnitude of 2^63,
    // which still fits in Lo64 alone. "1e" fails because the exponent has no digits.
    unsigned long long Low;
    ULONG High;
    DBSTATUS Status;
  } cases[] = {
      {"real", From(DBTYPE_R8, -1.25), 2, true, 125, 0, DBSTATUS_S_OK},
      {"I8 minimum", From(DBTYPE_I8, INT64_MIN), 0, true, 9223372036854775808ull, 0, DBSTATUS_S_OK},
      {"currency", From(DBTYPE_CY, CY{.int64 = 12345}), 4, false, 12345, 0, DBSTATUS_S_OK},
      {"largest DECIMAL", Str("79228162514264337593543950335"), 0, false, ~0ull, 0xFFFFFFFF, DBSTATUS_S_OK},
      {"beyond 96 bits", Str("79228162514264337593543950336"), 0, false, 0, 0, DBSTATUS_E_DATAOVERFLOW},
      {"fraction beyond 28 places is rounded", Str("0.12345678901234567890123456789"), 28, false,
       1234567890123456789ull, 0x0, DBSTATUS_S_OK},
      {"not a number", WStr(u"1e"), 0, false, 0, 0, DBSTATUS_E_CANTCONVERTVALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Converted result = Convert(c.From, DBTYPE_DECIMAL, sizeof(DECIMAL));
    EXPECT_CONVERTED(result, c.Status);
    if (c.Status != DBSTATUS_S_OK) continue;
    DECIMAL got = Result<DECIMAL>();
    EXPECT_EQ(c.Scale, got.scale);
    // A negative DECIMAL must carry DECIMAL_NEG in sign, and a positive one 0.
    EXPECT_EQ(c.Negative ? DECIMAL_NEG : 0, got.sign);
    if (c.Scale == 28) continue;  // checked through its text below
    EXPECT_EQ(c.Low, got.Lo64);
    EXPECT_EQ(c.High, got.Hi32);
  }
  // The text has 29 fractional digits and DECIMAL holds at most 28, so the trailing ...789 rounds
  // to ...79, which the text comparison below shows.
  Convert(Str("0.12345678901234567890123456789"), DBTYPE_DECIMAL, sizeof(DECIMAL));
  // The DECIMAL just written is read back as a source and printed as STR.
  EXPECT_CONVERTED(Convert(From(DBTYPE_DECIMAL, Result<DECIMAL>()), DBTYPE_STR, 40), DBSTATUS_S_OK);
  EXPECT_EQ("0.1234567890123456789012345679", ResultText());
}

TEST_F(NumberConversionTest, DecimalScaleFlag) {
  Source text = Str("1.005");
  // Without a flag, the scale comes from the text: 1.005 is stored as 1005 at scale 3.
  EXPECT_CONVERTED(Convert(text, DBTYPE_DECIMAL, sizeof(DECIMAL)), DBSTATUS_S_OK);
  EXPECT_EQ(3, Result<DECIMAL>().scale);
  EXPECT_EQ(1005u, Result<DECIMAL>().Lo64);
  // With DBDATACONVERT_DECIMALSCALE, the scale argument (2) is applied, so 1.005 is rounded to two
  // places.
  EXPECT_CONVERTED(Convert(text, DBTYPE_DECIMAL, sizeof(DECIMAL), 0, 2, DBDATACONVERT_DECIMALSCALE), DBSTATUS_S_OK);
  EXPECT_EQ(2, Result<DECIMAL>().scale);
  EXPECT_EQ(100u, Result<DECIMAL>().Lo64);  // 1.005 to two places, half-to-even
}

TEST_F(NumberConversionTest, VarNumeric) {
  // 3 header bytes and the magnitude's bytes, least significant first.
  Converted result = Convert(Str("-655.36"), DBTYPE_VARNUMERIC, 8);
  EXPECT_CONVERTED(result, DBSTATUS_S_OK);
  // Precision 5, scale 2 and the sign byte 0 for negative, then the magnitude 65536 as the three
  // bytes 00 00 01, least significant first: six bytes in all.
  EXPECT_EQ(6u, result.length);
  std::vector<BYTE> expected = {5, 2, 0, 0x00, 0x00, 0x01};
  EXPECT_EQ(expected, std::vector<BYTE>(buffer.begin(), buffer.begin() + 6));
  // Five bytes cannot hold the six-byte result.
  EXPECT_CONVERTED(Convert(Str("-655.36"), DBTYPE_VARNUMERIC, 5), DBSTATUS_E_DATAOVERFLOW);

  // The same six bytes read back as a source must give -655.36.
  Source varnumeric{DBTYPE_VARNUMERIC, expected, expected.size()};
  EXPECT_CONVERTED(Convert(varnumeric, DBTYPE_R8, 8), DBSTATUS_S_OK);
  EXPECT_DOUBLE_EQ(-655.36, Result<double>());
  // The header is precision 1, scale -3 and sign 1 for positive, so the single digit 7 means 7 ×
  // 10^3 = 7000.
  Source negativeScale{DBTYPE_VARNUMERIC, {1, static_cast<BYTE>(-3), 1, 7}, 4};
  EXPECT_CONVERTED(Convert(negativeScale, DBTYPE_I4, 4), DBSTATUS_S_OK);
  EXPECT_EQ(7000, Result<int32_t>());
  // Scales far beyond 38 either way still have a text form.
  Source tiny{DBTYPE_VARNUMERIC, {1, 127, 0, 7}, 4};
  // With scale 127 and sign 0, the value is -7 × 10^-127, written out in full without an exponent.
  result = Convert(tiny, DBTYPE_STR, 200);
  EXPECT_CONVERTED(result, DBSTATUS_S_OK);
  // 130 bytes: "-0." (3), 126 zeros and the digit 7.
  EXPECT_EQ(130u, result.length);
  EXPECT_EQ("-0." + std::string(126, '0') + "7", ResultText());
  // Scale -128 multiplies by 10^128, so the text is 7 followed by 128 zeros.
  Source huge{DBTYPE_VARNUMERIC, {1, static_cast<BYTE>(-128), 1, 7}, 4};
  result = Convert(huge, DBTYPE_WSTR, 300);
  EXPECT_CONVERTED(result, DBSTATUS_S_OK);
  EXPECT_EQ(u"7" + std::u16string(128, u'0'), ResultWide());
  Source truncatedHeader{DBTYPE_VARNUMERIC, {1, 0}, 2};
  // Two bytes are too few for the three-byte header, so nothing can be decoded.
  EXPECT_CONVERTED(Convert(truncatedHeader, DBTYPE_I4, 4), DBSTATUS_E_CANTCONVERTVALUE);
}

TEST_F(NumberConversionTest, BytesAsIntegers) {
  // The bytes of an integer, least significant first: the reverse of an integer into BYTES.
  struct Case {
    const char* Name;
    std::vector<BYTE> From;
    DBTYPE To;
    // The byte count must equal the destination's size exactly; three or five bytes are rejected.
    // {1, 0, …, 0x80} as I8 is -2^63 + 1.
    long double Expected;
    DBSTATUS Status;
  } cases[] = {
      {"I4", {0x04, 0x03, 0x02, 0x01}, DBTYPE_I4, 0x01020304, DBSTATUS_S_OK},
      {"negative I4", {0xFE, 0xFF, 0xFF, 0xFF}, DBTYPE_I4, -2, DBSTATUS_S_OK},
      {"UI4", {0xFE, 0xFF, 0xFF, 0xFF}, DBTYPE_UI4, 4294967294.0L, DBSTATUS_S_OK},
      {"I8", {1, 0, 0, 0, 0, 0, 0, 0x80}, DBTYPE_I8, -9223372036854775807.0L, DBSTATUS_S_OK},
      {"UI8", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, DBTYPE_UI8, 18446744073709551615.0L, DBSTATUS_S_OK},
      {"too few bytes", {1, 2, 3}, DBTYPE_I4, 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"too many bytes", {1, 2, 3, 4, 5}, DBTYPE_UI4, 0, DBSTATUS_E_CANTCONVERTVALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Converted result = Convert(Bytes(c.From), c.To, 8);
    EXPECT_CONVERTED(result, c.Status);
    if (c.Status != DBSTATUS_S_OK) continue;
    EXPECT_EQ(c.Expected, ReadInteger(c.To));
    // On success the reported length is the destination size, which here equals the number of
    // source bytes.
    EXPECT_EQ(c.From.size(), result.length);
  }
  // Round trip through BYTES.
  Convert(From(DBTYPE_I8, int64_t(-1234567890123)), DBTYPE_BYTES, 8);
  // The Bytes argument copies the buffer before Convert overwrites it, so the I8 written above is
  // read back intact.
  EXPECT_CONVERTED(Convert(Bytes(std::vector<BYTE>(buffer.begin(), buffer.begin() + 8)), DBTYPE_I8, 8),
                   DBSTATUS_S_OK);
  EXPECT_EQ(-1234567890123, Result<int64_t>());
}

TEST_F(NumberConversionTest, BoolDestination) {
  struct Case {
    const char* Name;
    Source From;
    VARIANT_BOOL Expected;
    DBSTATUS Status;
  } cases[] = {
      {"non-zero integer", From(DBTYPE_I4, int32_t(7)), VARIANT_TRUE, DBSTATUS_S_OK},
      {"zero real", From(DBTYPE_R8, 0.0), VARIANT_FALSE, DBSTATUS_S_OK},
      {"word in any case", Str(" tRuE "), VARIANT_TRUE, DBSTATUS_S_OK},
      {"false word", WStr(u"False"), VARIANT_FALSE, DBSTATUS_S_OK},
      {"numeric text", Str("-1"), VARIANT_TRUE, DBSTATUS_S_OK},
      {"other text", Str("yes"), 0, DBSTATUS_E_CANTCONVERTVALUE},
      {"NUMERIC zero", From(DBTYPE_NUMERIC, Numeric(3, 2, false, 0)), VARIANT_FALSE, DBSTATUS_S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Two bytes are the size of a VARIANT_BOOL.
    EXPECT_CONVERTED(Convert(c.From, DBTYPE_BOOL, 2), c.Status);
    if (c.Status == DBSTATUS_S_OK) {
      EXPECT_EQ(c.Expected, Result<VARIANT_BOOL>());
    }
  }
}

}  // namespace
