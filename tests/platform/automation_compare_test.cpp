#include <cstdint>
#include <vector>

#include "automation_test_support.h"

namespace {

TEST(VarCmpTest, Table) {
  struct Case {
    const char* name;
    Var left;
    Var right;
    HRESULT expected;
    ULONG flags = 0;
  };
  Var numberRef = I4(5);
  Var byRef = MakeVar(VT_I4 | VT_BYREF, [&](VARIANT& v) { v.plVal = &numberRef.v.lVal; });
  const std::vector<Case> cases = {
      {"I2 = I4", I2(5), I4(5), VARCMP_EQ},
      {"I2 < I4", I2(-5), I4(5), VARCMP_LT},
      {"I4 = R8", I4(5), R8(5.0), VARCMP_EQ},
      {"I4 < R8", I4(5), R8(5.5), VARCMP_LT},
      {"R4 > I8", R4(2.5f), I8(2), VARCMP_GT},
      {"I8 max < UI8 max", I8(INT64_MAX), UI8(UINT64_MAX), VARCMP_LT},
      {"UI8 max > I8 min", UI8(UINT64_MAX), I8(INT64_MIN), VARCMP_GT},
      {"DECIMAL = CY", Dec(15, 1), Cy(15000), VARCMP_EQ},
      {"DECIMAL exact", Dec(10000000000000000001ULL, 19), Dec(1, 0), VARCMP_GT},
      {"DECIMAL negative", Dec(1, 0, true), I4(0), VARCMP_LT},
      {"DECIMAL = R8", Dec(25, 1), R8(2.5), VARCMP_EQ},
      {"BOOL true = I2 -1", Bool(true), I2(-1), VARCMP_EQ},
      {"BOOL false > true", Bool(false), Bool(true), VARCMP_GT},
      {"DATE = I4", Date(45000), I4(45000), VARCMP_EQ},
      {"EMPTY = 0", Empty(), I4(0), VARCMP_EQ},
      {"EMPTY < 1", Empty(), R8(1), VARCMP_LT},
      {"EMPTY = EMPTY", Empty(), Empty(), VARCMP_EQ},
      {"EMPTY = \"\"", Empty(), Str(u""), VARCMP_EQ},
      {"EMPTY < \"a\"", Empty(), Str(u"a"), VARCMP_LT},
      {"NULL left", Null(), I4(1), VARCMP_NULL},
      {"NULL right", Str(u"a"), Null(), VARCMP_NULL},
      {"NULL both", Null(), Null(), VARCMP_NULL},
      {"text <", Str(u"abc"), Str(u"abd"), VARCMP_LT},
      {"text prefix", Str(u"abc"), Str(u"ab"), VARCMP_GT},
      {"text equal", Str(u"Olá"), Str(u"Olá"), VARCMP_EQ},
      {"text case matters", Str(u"abc"), Str(u"ABC"), VARCMP_GT},
      {"text ignore case", Str(u"abc"), Str(u"ABC"), VARCMP_EQ, NORM_IGNORECASE},
      {"accented ignore case", Str(u"São João"), Str(u"SÃO JOÃO"), VARCMP_EQ, NORM_IGNORECASE},
      {"ignore case still orders", Str(u"abc"), Str(u"ABD"), VARCMP_LT, NORM_IGNORECASE},
      {"embedded zero counts", Str(u"abc"), Str(std::u16string_view(u"abc\0", 4)), VARCMP_LT},
      {"full width", Str(u"Ｃａｔ"), Str(u"cat"), VARCMP_EQ, NORM_IGNOREWIDTH | NORM_IGNORECASE},
      {"full width, documented 0x8", Str(u"Ｃａｔ"), Str(u"Cat"), VARCMP_EQ, 0x8},
      {"number before text", I4(5), Str(u"5"), VARCMP_LT},
      {"text after number", Str(u"1"), R8(100), VARCMP_GT},
      {"by reference", byRef, I2(5), VARCMP_EQ},
      {"ERROR", Err(E_FAIL), I4(1), DISP_E_TYPEMISMATCH},
      {"bad kind", MakeVar(0x7F, [](VARIANT&) {}), I4(1), DISP_E_BADVARTYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Var left(c.left), right(c.right);
    EXPECT_EQ(VarCmp(&left.v, &right.v, LOCALE_USER_DEFAULT, c.flags), c.expected);
  }
  Var one = I4(1);
  EXPECT_EQ(VarCmp(nullptr, &one.v, LOCALE_USER_DEFAULT, 0), E_INVALIDARG);
  EXPECT_EQ(VarCmp(&one.v, nullptr, LOCALE_USER_DEFAULT, 0), E_INVALIDARG);
}

}  // namespace
