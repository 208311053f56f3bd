#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "automation_test_support.h"

namespace {

struct Case {
  const char* name;
  Var source;
  VARTYPE target;
  HRESULT expected;
  Var value;  // compared when the conversion succeeds
  USHORT flags = 0;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Var source(c.source);
    Var dest;
    const HRESULT hr = VariantChangeType(&dest.v, &source.v, c.flags, c.target);
    EXPECT_EQ(hr, c.expected);
    if (hr == S_OK && c.expected == S_OK) {
      EXPECT_EQ(dest.v.vt, c.target);
      EXPECT_TRUE(SameVariant(dest.v, c.value.v));
    }
    if (FAILED(hr)) {
      EXPECT_EQ(dest.v.vt, VT_EMPTY);  // untouched
    }
  }
}

// Every pair of numeric kinds (and text) carries the value 1 across unchanged.
TEST(VariantChangeTypeTest, EveryNumericPairKeepsTheValue) {
  const Var sources[] = {I1(1), I2(1), I4(1), I8(1), UI1(1), UI2(1), UI4(1), UI8(1), Int(1), UInt(1),
                         R4(1), R8(1), Cy(10000), Date(1), Dec(10, 1), Str(u"1")};
  const VARTYPE targets[] = {VT_I1, VT_I2, VT_I4, VT_I8, VT_UI1, VT_UI2, VT_UI4, VT_UI8, VT_INT,
                             VT_UINT, VT_R4, VT_R8, VT_CY, VT_DATE, VT_DECIMAL, VT_BSTR, VT_BOOL};
  Var one = I4(1);
  for (const Var& source : sources) {
    for (VARTYPE target : targets) {
      SCOPED_TRACE(testing::Message() << source.v.vt << " -> " << target);
      Var dest;
      ASSERT_EQ(VariantChangeType(&dest.v, &source.v, 0, target), S_OK);
      ASSERT_EQ(dest.v.vt, target);
      if (target == VT_BSTR) {
        EXPECT_EQ(Text(dest.v), source.v.vt == VT_DATE ? u"1899-12-31" : u"1");
      } else if (target == VT_BOOL) {
        EXPECT_EQ(dest.v.boolVal, VARIANT_TRUE);
      } else {
        EXPECT_EQ(VarCmp(&dest.v, &one.v, LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
      }
    }
  }
}

// Whatever the pair, the result is one of the published codes and a success
// yields exactly the asked kind.
TEST(VariantChangeTypeTest, AnyPairGivesAPublishedResult) {
  CountingUnknown object;
  Var unknown;
  unknown.v.vt = VT_UNKNOWN;
  unknown.v.punkVal = &object;
  object.AddRef();
  Var array;
  array.v.vt = VT_ARRAY | VT_I4;
  array.v.parray = SafeArrayCreateVector(VT_I4, 0, 1);
  {
    const Var sources[] = {Empty(), Null(), I1(-1), I2(300), I4(-70000), I8(INT64_MIN), UI1(200), UI2(60000),
                           UI4(0xFFFFFFFFu), UI8(UINT64_MAX), R4(-1e30f), R8(1e300), Cy(INT64_MIN), Date(2958465.5),
                           Dec(UINT64_MAX, 3, true, 0xFFFFFFFFu), Bool(true), Str(u"2023-01-01"), Str(u"-3.5e2"),
                           Str(u"x"), Err(E_FAIL), unknown, array};
    for (const Var& source : sources) {
      for (unsigned target = 0; target <= 0x50; ++target) {
        for (VARTYPE flag : std::initializer_list<VARTYPE>{0, VT_ARRAY, VT_BYREF}) {
          const VARTYPE vt = static_cast<VARTYPE>(target | flag);
          SCOPED_TRACE(testing::Message() << source.v.vt << " -> " << vt);
          Var dest;
          const HRESULT hr = VariantChangeType(&dest.v, &source.v, 0, vt);
          EXPECT_TRUE(hr == S_OK || hr == DISP_E_OVERFLOW || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_BADVARTYPE ||
                      hr == E_INVALIDARG) << hr;
          if (hr == S_OK) {
            EXPECT_EQ(dest.v.vt, vt);
          }
        }
      }
    }
  }
  EXPECT_EQ(object.references, 2u);
}

TEST(VariantChangeTypeTest, IntegerRanges) {
  RunCases({
      {"I4 127 -> I1", I4(127), VT_I1, S_OK, I1(127)},
      {"I4 128 -> I1", I4(128), VT_I1, DISP_E_OVERFLOW, {}},
      {"I4 -128 -> I1", I4(-128), VT_I1, S_OK, I1(-128)},
      {"I4 -129 -> I1", I4(-129), VT_I1, DISP_E_OVERFLOW, {}},
      {"I4 255 -> UI1", I4(255), VT_UI1, S_OK, UI1(255)},
      {"I4 256 -> UI1", I4(256), VT_UI1, DISP_E_OVERFLOW, {}},
      {"I4 -1 -> UI1", I4(-1), VT_UI1, DISP_E_OVERFLOW, {}},
      {"I4 -1 -> UI4", I4(-1), VT_UI4, DISP_E_OVERFLOW, {}},
      {"I4 -1 -> UINT", I4(-1), VT_UINT, DISP_E_OVERFLOW, {}},
      {"I2 -5 -> I4", I2(-5), VT_I4, S_OK, I4(-5)},
      {"I4 70000 -> I2", I4(70000), VT_I2, DISP_E_OVERFLOW, {}},
      {"I4 65535 -> UI2", I4(65535), VT_UI2, S_OK, UI2(65535)},
      {"UI4 max -> I4", UI4(0xFFFFFFFFu), VT_I4, DISP_E_OVERFLOW, {}},
      {"UI4 max -> I8", UI4(0xFFFFFFFFu), VT_I8, S_OK, I8(4294967295LL)},
      {"INT -> UINT", Int(7), VT_UINT, S_OK, UInt(7)},
      {"I8 min -> UI8", I8(INT64_MIN), VT_UI8, DISP_E_OVERFLOW, {}},
      {"UI8 max -> I8", UI8(UINT64_MAX), VT_I8, DISP_E_OVERFLOW, {}},
      {"I8 min -> I4", I8(INT64_MIN), VT_I4, DISP_E_OVERFLOW, {}},
      {"UI8 max -> R8", UI8(UINT64_MAX), VT_R8, S_OK, R8(18446744073709551615.0)},
      {"I1 -1 -> I8", I1(-1), VT_I8, S_OK, I8(-1)},
  });
}

TEST(VariantChangeTypeTest, FloatingToIntegerRoundsHalfToEven) {
  RunCases({
      {"0.5", R8(0.5), VT_I4, S_OK, I4(0)},
      {"1.5", R8(1.5), VT_I4, S_OK, I4(2)},
      {"2.5", R8(2.5), VT_I4, S_OK, I4(2)},
      {"3.5", R8(3.5), VT_I4, S_OK, I4(4)},
      {"-2.5", R8(-2.5), VT_I4, S_OK, I4(-2)},
      {"2.6", R8(2.6), VT_I4, S_OK, I4(3)},
      {"R4 2.5 -> I2", R4(2.5f), VT_I2, S_OK, I2(2)},
      {"127.5 -> I1 rounds to 128", R8(127.5), VT_I1, DISP_E_OVERFLOW, {}},
      {"-128.5 -> I1 rounds to -128", R8(-128.5), VT_I1, S_OK, I1(-128)},
      {"-0.4 -> UI4", R8(-0.4), VT_UI4, S_OK, UI4(0)},
      {"-0.6 -> UI4", R8(-0.6), VT_UI4, DISP_E_OVERFLOW, {}},
      {"1e300 -> I8", R8(1e300), VT_I8, DISP_E_OVERFLOW, {}},
      {"NaN -> I4", R8(std::nan("")), VT_I4, DISP_E_OVERFLOW, {}},
      {"2^63 -> I8", R8(9223372036854775808.0), VT_I8, DISP_E_OVERFLOW, {}},
      {"2^63 -> UI8", R8(9223372036854775808.0), VT_UI8, S_OK, UI8(9223372036854775808ULL)},
      {"DATE 45000.5 -> I4", Date(45000.5), VT_I4, S_OK, I4(45000)},
      {"DATE 45001.5 -> I4", Date(45001.5), VT_I4, S_OK, I4(45002)},
  });
}

TEST(VariantChangeTypeTest, FloatingKinds) {
  RunCases({
      {"1e300 -> R4", R8(1e300), VT_R4, DISP_E_OVERFLOW, {}},
      {"-1e300 -> R4", R8(-1e300), VT_R4, DISP_E_OVERFLOW, {}},
      {"1.5 -> R4", R8(1.5), VT_R4, S_OK, R4(1.5f)},
      {"R4 -> R8", R4(0.25f), VT_R8, S_OK, R8(0.25)},
      {"I8 -> R4", I8(16777217), VT_R4, S_OK, R4(16777216.0f)},
      // Rounded once, to the nearest single: through a double these land on the lower neighbour.
      {"I8 2^53+2^29+1 -> R4", I8((1LL << 53) + (1LL << 29) + 1), VT_R4, S_OK, R4(9007200328482816.0f)},
      {"I8 -(2^53+2^29+1) -> R4", I8(-((1LL << 53) + (1LL << 29) + 1)), VT_R4, S_OK, R4(-9007200328482816.0f)},
      {"UI8 2^63+2^39+1 -> R4", UI8((1ULL << 63) + (1ULL << 39) + 1), VT_R4, S_OK, R4(9223373136366403584.0f)},
      {"CY -> R8", Cy(12345), VT_R8, S_OK, R8(1.2345)},
      {"DECIMAL 123.45 -> R8", Dec(12345, 2), VT_R8, S_OK, R8(123.45)},
      {"DECIMAL -> R4", Dec(5, 1, true), VT_R4, S_OK, R4(-0.5f)},
  });
}

TEST(VariantChangeTypeTest, Currency) {
  RunCases({
      {"R8 1.23456", R8(1.23456), VT_CY, S_OK, Cy(12346)},
      {"R8 1.00005 ties to even", R8(1.00005), VT_CY, S_OK, Cy(10000)},
      {"R8 1.00015 ties to even", R8(1.00015), VT_CY, S_OK, Cy(10002)},
      {"R8 1e15", R8(1e15), VT_CY, DISP_E_OVERFLOW, {}},
      {"I4 -> CY", I4(-3), VT_CY, S_OK, Cy(-30000)},
      {"CY 1.5 -> I4", Cy(15000), VT_I4, S_OK, I4(2)},
      {"CY 2.5 -> I4", Cy(25000), VT_I4, S_OK, I4(2)},
      {"CY -> BSTR", Cy(12345), VT_BSTR, S_OK, Str(u"1.2345")},
      {"CY whole -> BSTR", Cy(-10000), VT_BSTR, S_OK, Str(u"-1")},
      {"CY fraction -> BSTR", Cy(5), VT_BSTR, S_OK, Str(u"0.0005")},
      {"BSTR max", Str(u"922337203685477.5807"), VT_CY, S_OK, Cy(INT64_MAX)},
      {"BSTR min", Str(u"-922337203685477.5808"), VT_CY, S_OK, Cy(INT64_MIN)},
      {"BSTR beyond max", Str(u"922337203685477.5808"), VT_CY, DISP_E_OVERFLOW, {}},
      {"DECIMAL 1.23455 -> CY", Dec(123455, 5), VT_CY, S_OK, Cy(12346)},
      {"DECIMAL 1.23445 -> CY", Dec(123445, 5), VT_CY, S_OK, Cy(12344)},
  });
}

TEST(VariantChangeTypeTest, Decimal) {
  RunCases({
      {"BSTR max", Str(u"79228162514264337593543950335"), VT_DECIMAL, S_OK, Dec(UINT64_MAX, 0, false, 0xFFFFFFFFu)},
      {"BSTR max + 1", Str(u"79228162514264337593543950336"), VT_DECIMAL, DISP_E_OVERFLOW, {}},
      {"BSTR scale 28", Str(u"0.0000000000000000000000000001"), VT_DECIMAL, S_OK, Dec(1, 28)},
      {"BSTR beyond scale 28 rounds", Str(u"0.00000000000000000000000000015"), VT_DECIMAL, S_OK, Dec(2, 28)},
      {"BSTR 29 digits at scale 28", Str(u"7.9228162514264337593543950335"), VT_DECIMAL, S_OK,
       Dec(UINT64_MAX, 28, false, 0xFFFFFFFFu)},
      {"BSTR one digit dropped", Str(u"7.9228162514264337593543950336"), VT_DECIMAL, S_OK,
       Dec(11068046444225730970ULL, 27, false, 429496729u)},
      {"BSTR negative", Str(u"-123.45"), VT_DECIMAL, S_OK, Dec(12345, 2, true)},
      {"DECIMAL -> BSTR", Dec(12345, 2, true), VT_BSTR, S_OK, Str(u"-123.45")},
      {"DECIMAL small -> BSTR", Dec(1, 28), VT_BSTR, S_OK, Str(u"0.0000000000000000000000000001")},
      {"DECIMAL 123.45 -> I4", Dec(12345, 2), VT_I4, S_OK, I4(123)},
      {"DECIMAL 2.5 -> I4", Dec(25, 1), VT_I4, S_OK, I4(2)},
      {"DECIMAL 3.5 -> I4", Dec(35, 1), VT_I4, S_OK, I4(4)},
      {"DECIMAL max -> I8", Dec(UINT64_MAX, 0, false, 0xFFFFFFFFu), VT_I8, DISP_E_OVERFLOW, {}},
      {"DECIMAL bad scale", Dec(1, 29), VT_I4, E_INVALIDARG, {}},
      {"I8 min -> DECIMAL", I8(INT64_MIN), VT_DECIMAL, S_OK, Dec(9223372036854775808ULL, 0, true)},
      {"UI8 max -> DECIMAL", UI8(UINT64_MAX), VT_DECIMAL, S_OK, Dec(UINT64_MAX, 0)},
      {"R8 0.1 -> DECIMAL", R8(0.1), VT_DECIMAL, S_OK, Dec(1, 1)},
      {"R4 0.1 -> DECIMAL", R4(0.1f), VT_DECIMAL, S_OK, Dec(1, 1)},
      {"R8 1e30 -> DECIMAL", R8(1e30), VT_DECIMAL, DISP_E_OVERFLOW, {}},
      {"CY -> DECIMAL keeps four decimals", Cy(15000), VT_DECIMAL, S_OK, Dec(15000, 4)},
      {"BOOL -> DECIMAL", Bool(true), VT_DECIMAL, S_OK, Dec(1, 0, true)},
  });
}

TEST(VariantChangeTypeTest, Boolean) {
  RunCases({
      {"true -> I2", Bool(true), VT_I2, S_OK, I2(-1)},
      {"true -> I4", Bool(true), VT_I4, S_OK, I4(-1)},
      {"true -> R8", Bool(true), VT_R8, S_OK, R8(-1)},
      {"true -> UI1 (as I2 -1)", Bool(true), VT_UI1, DISP_E_OVERFLOW, {}},
      {"false -> UI4", Bool(false), VT_UI4, S_OK, UI4(0)},
      {"true -> BSTR", Bool(true), VT_BSTR, S_OK, Str(u"-1")},
      {"false -> BSTR", Bool(false), VT_BSTR, S_OK, Str(u"0")},
      {"true -> BSTR alpha", Bool(true), VT_BSTR, S_OK, Str(u"True"), VARIANT_ALPHABOOL},
      {"false -> BSTR alpha", Bool(false), VT_BSTR, S_OK, Str(u"False"), VARIANT_ALPHABOOL},
      {"\"True\"", Str(u"True"), VT_BOOL, S_OK, Bool(true)},
      {"\" false \"", Str(u" false "), VT_BOOL, S_OK, Bool(false)},
      {"\"TRUE\"", Str(u"TRUE"), VT_BOOL, S_OK, Bool(true)},
      {"\"0\"", Str(u"0"), VT_BOOL, S_OK, Bool(false)},
      {"\"2.5\"", Str(u"2.5"), VT_BOOL, S_OK, Bool(true)},
      {"\"yes\"", Str(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, {}},
      {"I4 5", I4(5), VT_BOOL, S_OK, Bool(true)},
      {"R8 0", R8(0), VT_BOOL, S_OK, Bool(false)},
      {"DECIMAL 0.1", Dec(1, 1), VT_BOOL, S_OK, Bool(true)},
  });
}

TEST(VariantChangeTypeTest, TextToNumbers) {
  RunCases({
      {"12x", Str(u"12x"), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"empty text", Str(u""), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"null BSTR", MakeVar(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }), VT_R8, DISP_E_TYPEMISMATCH, {}},
      {"abc -> R8", Str(u"abc"), VT_R8, DISP_E_TYPEMISMATCH, {}},
      {"1.2.3", Str(u"1.2.3"), VT_R8, DISP_E_TYPEMISMATCH, {}},
      {"1e", Str(u"1e"), VT_R8, DISP_E_TYPEMISMATCH, {}},
      {"spaces", Str(u" 42 "), VT_I4, S_OK, I4(42)},
      {"sign", Str(u"-7"), VT_I2, S_OK, I2(-7)},
      {"plus", Str(u"+7"), VT_UI1, S_OK, UI1(7)},
      {"exponent", Str(u"1e3"), VT_I4, S_OK, I4(1000)},
      {"2.5 -> I4", Str(u"2.5"), VT_I4, S_OK, I4(2)},
      {"3.5 -> I4", Str(u"3.5"), VT_I4, S_OK, I4(4)},
      {"128 -> I1", Str(u"128"), VT_I1, DISP_E_OVERFLOW, {}},
      {"-1 -> UI4", Str(u"-1"), VT_UI4, DISP_E_OVERFLOW, {}},
      {"3000000000 -> I4", Str(u"3000000000"), VT_I4, DISP_E_OVERFLOW, {}},
      {"UI8 max", Str(u"18446744073709551615"), VT_UI8, S_OK, UI8(UINT64_MAX)},
      {"2^63 -> I8", Str(u"9223372036854775808"), VT_I8, DISP_E_OVERFLOW, {}},
      {"1e400 -> I4", Str(u"1e400"), VT_I4, DISP_E_OVERFLOW, {}},
      {"1.5 -> R8", Str(u"1.5"), VT_R8, S_OK, R8(1.5)},
      {".5 -> R8", Str(u".5"), VT_R8, S_OK, R8(0.5)},
      {"0.1 -> R4", Str(u"0.1"), VT_R4, S_OK, R4(0.1f)},
      {"1e400 -> R8", Str(u"1e400"), VT_R8, DISP_E_OVERFLOW, {}},
      {"1e-400 -> R8", Str(u"1e-400"), VT_R8, S_OK, R8(0)},
      {"1e39 -> R4", Str(u"1e39"), VT_R4, DISP_E_OVERFLOW, {}},
      {"comma is no separator", Str(u"1,5"), VT_R8, DISP_E_TYPEMISMATCH, {}},
  });
}

TEST(VariantChangeTypeTest, NumbersToText) {
  RunCases({
      {"I4", I4(-42), VT_BSTR, S_OK, Str(u"-42")},
      {"UI8 max", UI8(UINT64_MAX), VT_BSTR, S_OK, Str(u"18446744073709551615")},
      {"I1", I1(-128), VT_BSTR, S_OK, Str(u"-128")},
      {"R8 0.1", R8(0.1), VT_BSTR, S_OK, Str(u"0.1")},
      {"R8 100", R8(100), VT_BSTR, S_OK, Str(u"100")},
      {"R8 -2.5", R8(-2.5), VT_BSTR, S_OK, Str(u"-2.5")},
      {"R8 1/3", R8(1.0 / 3), VT_BSTR, S_OK, Str(u"0.333333333333333")},
      {"R8 1e300", R8(1e300), VT_BSTR, S_OK, Str(u"1E+300")},
      {"R8 1.5e-5", R8(1.5e-5), VT_BSTR, S_OK, Str(u"1.5E-05")},
      {"R8 15 digits", R8(123456789012345.0), VT_BSTR, S_OK, Str(u"123456789012345")},
      {"R8 18 digits", R8(123456789012345678.0), VT_BSTR, S_OK, Str(u"1.23456789012346E+17")},
      {"R4 0.1", R4(0.1f), VT_BSTR, S_OK, Str(u"0.1")},
      {"R4 1/3", R4(1.0f / 3), VT_BSTR, S_OK, Str(u"0.3333333")},
  });
}

TEST(VariantChangeTypeTest, DatesAndText) {
  RunCases({
      {"date and time", Date(45000.5), VT_BSTR, S_OK, Str(u"2023-03-15 12:00:00")},
      {"date only", Date(45000), VT_BSTR, S_OK, Str(u"2023-03-15")},
      {"time only", Date(0.75), VT_BSTR, S_OK, Str(u"18:00:00")},
      {"zero", Date(0), VT_BSTR, S_OK, Str(u"00:00:00")},
      {"1900-01-01", Date(2), VT_BSTR, S_OK, Str(u"1900-01-01")},
      {"negative runs forward", Date(-1.25), VT_BSTR, S_OK, Str(u"1899-12-29 06:00:00")},
      {"rounds to the second", Date(45000 + 86399.6 / 86400), VT_BSTR, S_OK, Str(u"2023-03-16")},
      {"year 100", Date(-657434), VT_BSTR, S_OK, Str(u"0100-01-01")},
      {"last second", Date(2958465 + 86399.0 / 86400), VT_BSTR, S_OK, Str(u"9999-12-31 23:59:59")},
      {"invalid DATE -> BSTR", Date(3e6), VT_BSTR, E_INVALIDARG, {}},
      {"parse date", Str(u"2023-03-15"), VT_DATE, S_OK, Date(45000)},
      {"parse date time", Str(u"2023-03-15 12:00:00"), VT_DATE, S_OK, Date(45000.5)},
      {"parse slashes", Str(u"2023/03/15"), VT_DATE, S_OK, Date(45000)},
      {"parse time", Str(u"18:00"), VT_DATE, S_OK, Date(0.75)},
      {"parse PM", Str(u"6:00 PM"), VT_DATE, S_OK, Date(0.75)},
      {"parse 12 AM", Str(u"12:00:00 AM"), VT_DATE, S_OK, Date(0)},
      {"parse before 1899", Str(u"1899-12-29 06:00:00"), VT_DATE, S_OK, Date(-1.25)},
      {"30 February", Str(u"2023-02-30"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"29 February 2024", Str(u"2024-02-29"), VT_DATE, S_OK, Date(45351)},
      {"month 13", Str(u"2023-13-01"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"last second of 9999", Str(u"9999-12-31 23:59:59"), VT_DATE, S_OK, Date(2958465.0 + 86399.0 / 86400.0)},
      {"fraction rounding past 9999", Str(u"9999-12-31 23:59:59.9999999999"), VT_DATE, DISP_E_OVERFLOW, {}},
      {"hour 24", Str(u"24:00:00"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"year 99", Str(u"0099-12-31"), VT_DATE, DISP_E_OVERFLOW, {}},
      {"words", Str(u"tomorrow"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"trailing text", Str(u"2023-03-15 x"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"I4 -> DATE", I4(45000), VT_DATE, S_OK, Date(45000)},
      {"R8 1e10 -> DATE", R8(1e10), VT_DATE, DISP_E_OVERFLOW, {}},
      {"numeric text counts days", Str(u"2.5"), VT_DATE, S_OK, Date(2.5)},
      {"numeric text out of range", Str(u"1e10"), VT_DATE, DISP_E_OVERFLOW, {}},
      {"DATE -> R8", Date(45000.25), VT_R8, S_OK, R8(45000.25)},
      {"BOOL -> DATE", Bool(true), VT_DATE, S_OK, Date(-1)},
  });
}

TEST(VariantChangeTypeTest, EmptyNullAndOtherKinds) {
  Var unknown;
  CountingUnknown object;
  unknown.v.vt = VT_UNKNOWN;
  unknown.v.punkVal = &object;
  object.AddRef();  // owned by the variant
  RunCases({
      {"EMPTY -> I4", Empty(), VT_I4, S_OK, I4(0)},
      {"EMPTY -> BSTR", Empty(), VT_BSTR, S_OK, Str(u"")},
      {"EMPTY -> BOOL", Empty(), VT_BOOL, S_OK, Bool(false)},
      {"EMPTY -> DATE", Empty(), VT_DATE, S_OK, Date(0)},
      {"EMPTY -> DECIMAL", Empty(), VT_DECIMAL, S_OK, Dec(0, 0)},
      {"EMPTY -> NULL", Empty(), VT_NULL, S_OK, Null()},
      {"NULL -> NULL", Null(), VT_NULL, S_OK, Null()},
      {"NULL -> I4", Null(), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"NULL -> BSTR", Null(), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
      {"I4 -> EMPTY", I4(5), VT_EMPTY, S_OK, Empty()},
      {"I4 -> NULL", I4(5), VT_NULL, DISP_E_TYPEMISMATCH, {}},
      {"ERROR -> I4", Err(E_FAIL), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"I4 -> ERROR", I4(1), VT_ERROR, DISP_E_TYPEMISMATCH, {}},
      {"UNKNOWN -> I4", unknown, VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"UNKNOWN -> BSTR", unknown, VT_BSTR, DISP_E_TYPEMISMATCH, {}},
      {"I4 -> array", I4(1), VT_ARRAY | VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"target VARIANT", I4(1), VT_VARIANT, DISP_E_BADVARTYPE, {}},
      {"target by reference", I4(1), VT_I4 | VT_BYREF, DISP_E_BADVARTYPE, {}},
      {"target unknown kind", I4(1), 0x7F, DISP_E_BADVARTYPE, {}},
      {"target VOID", I4(1), VT_VOID, DISP_E_BADVARTYPE, {}},
      {"source unknown kind", MakeVar(0x7F, [](VARIANT&) {}), VT_I4, DISP_E_BADVARTYPE, {}},
      {"source EMPTY by reference", MakeVar(VT_EMPTY | VT_BYREF, [](VARIANT&) {}), VT_I4, DISP_E_BADVARTYPE, {}},
  });
  EXPECT_EQ(object.references, 2u);
}

TEST(VariantChangeTypeTest, ReferencesInPlaceAndFailures) {
  LONG number = 7;
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_I4 | VT_BYREF;
  byRef.plVal = &number;
  Var dest;
  ASSERT_EQ(VariantChangeType(&dest.v, &byRef, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(dest.v), u"7");

  Var inner = Str(u"5");
  VARIANT variantRef;
  VariantInit(&variantRef);
  variantRef.vt = VT_VARIANT | VT_BYREF;
  variantRef.pvarVal = &inner.v;
  ASSERT_EQ(VariantChangeType(&dest.v, &variantRef, 0, VT_I2), S_OK);
  EXPECT_TRUE(SameVariant(dest.v, I2(5).v));

  DECIMAL decimal = Dec(25, 1).v.decVal;
  VARIANT decimalRef;
  VariantInit(&decimalRef);
  decimalRef.vt = VT_DECIMAL | VT_BYREF;
  decimalRef.pdecVal = &decimal;
  ASSERT_EQ(VariantChangeType(&dest.v, &decimalRef, 0, VT_R8), S_OK);
  EXPECT_TRUE(SameVariant(dest.v, R8(2.5).v));
  ASSERT_EQ(VariantChangeType(&dest.v, &decimalRef, 0, VT_DECIMAL), S_OK);
  EXPECT_TRUE(SameVariant(dest.v, Dec(25, 1).v));

  VARIANT nullRef;
  VariantInit(&nullRef);
  nullRef.vt = VT_I4 | VT_BYREF;
  EXPECT_EQ(VariantChangeType(&dest.v, &nullRef, 0, VT_I4), E_INVALIDARG);

  // In place, both ways; the BSTR is released exactly once (checked by the sanitizer build).
  Var value = Str(u"42");
  ASSERT_EQ(VariantChangeType(&value.v, &value.v, 0, VT_I4), S_OK);
  EXPECT_TRUE(SameVariant(value.v, I4(42).v));
  ASSERT_EQ(VariantChangeType(&value.v, &value.v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(value.v), u"42");

  // A failed conversion leaves the destination as it was.
  Var held = Str(u"kept");
  Var bad = Str(u"12x");
  EXPECT_EQ(VariantChangeType(&held.v, &bad.v, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Text(held.v), u"kept");

  // A successful one releases the destination's old value.
  ASSERT_EQ(VariantChangeType(&held.v, &byRef, 0, VT_I8), S_OK);
  EXPECT_TRUE(SameVariant(held.v, I8(7).v));

  // Text with an embedded zero converts to itself unchanged.
  Var zero = Str(std::u16string_view(u"a\0b", 3));
  ASSERT_EQ(VariantChangeType(&dest.v, &zero.v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Text(dest.v), std::u16string_view(u"a\0b", 3));

  EXPECT_EQ(VariantChangeType(nullptr, &zero.v, 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(VariantChangeType(&dest.v, nullptr, 0, VT_I4), E_INVALIDARG);
  EXPECT_EQ(VariantChangeTypeEx(&dest.v, &byRef, LOCALE_USER_DEFAULT, 0, VT_R8), S_OK);
  EXPECT_TRUE(SameVariant(dest.v, R8(7).v));
}

}  // namespace
