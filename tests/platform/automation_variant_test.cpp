#include "automation_test_support.h"

namespace {

TEST(VariantTest, ClearReleasesAndRejectsBadKinds) {
  CountingUnknown object;
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  v.vt = VT_UNKNOWN;
  v.punkVal = &object;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(object.references, 0u);

  struct Case {
    const char* name;
    VARTYPE vt;
  };
  const Case invalid[] = {
      {"unknown kind", 0x7F},  {"VOID", VT_VOID},           {"bare VARIANT", VT_VARIANT},
      {"EMPTY by ref", VT_EMPTY | VT_BYREF}, {"NULL by ref", VT_NULL | VT_BYREF},
      {"vector flag", VT_VECTOR | VT_I4},  {"array of EMPTY", VT_ARRAY | VT_EMPTY},
  };
  for (const Case& c : invalid) {
    SCOPED_TRACE(c.name);
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = c.vt;
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(bad.vt, c.vt);
  }
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
  VariantInit(nullptr);

  // A by-reference variant owns nothing.
  Var text = Str(u"owned elsewhere");
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BSTR | VT_BYREF;
  ref.pbstrVal = &text.v.bstrVal;
  EXPECT_EQ(VariantClear(&ref), S_OK);
  EXPECT_EQ(Text(text.v), u"owned elsewhere");
}

TEST(VariantTest, CopyIsDeepForValuesAndShallowForReferences) {
  Var source = Str(std::u16string_view(u"a\0b", 3));
  Var dest = Str(u"old value, released by the copy");
  ASSERT_EQ(VariantCopy(&dest.v, &source.v), S_OK);
  EXPECT_NE(dest.v.bstrVal, source.v.bstrVal);
  EXPECT_EQ(Text(dest.v), Text(source.v));

  ASSERT_EQ(VariantCopy(&dest.v, &dest.v), S_OK);  // self copy keeps the value
  EXPECT_EQ(Text(dest.v), std::u16string_view(u"a\0b", 3));

  CountingUnknown object;
  Var unknown;
  unknown.v.vt = VT_UNKNOWN;
  unknown.v.punkVal = &object;
  {
    Var copy(unknown);
    EXPECT_EQ(object.references, 2u);
  }
  EXPECT_EQ(object.references, 1u);
  unknown.v.vt = VT_EMPTY;  // not owned by this test's variant

  LONG number = 3;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &number;
  Var refCopy;
  ASSERT_EQ(VariantCopy(&refCopy.v, &ref), S_OK);
  EXPECT_EQ(refCopy.v.vt, VT_I4 | VT_BYREF);
  EXPECT_EQ(refCopy.v.plVal, &number);

  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x7F;
  Var kept = I4(9);
  EXPECT_EQ(VariantCopy(&kept.v, &bad), DISP_E_BADVARTYPE);
  EXPECT_TRUE(SameVariant(kept.v, I4(9).v));
  EXPECT_EQ(VariantCopy(nullptr, &kept.v), E_INVALIDARG);
  EXPECT_EQ(VariantCopy(&kept.v, nullptr), E_INVALIDARG);
}

TEST(VariantTest, CopyIndFollowsReferences) {
  LONG number = 3;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &number;
  Var dest;
  ASSERT_EQ(VariantCopyInd(&dest.v, &ref), S_OK);
  EXPECT_TRUE(SameVariant(dest.v, I4(3).v));

  Var inner = Str(u"inner");
  VARIANT variantRef;
  VariantInit(&variantRef);
  variantRef.vt = VT_VARIANT | VT_BYREF;
  variantRef.pvarVal = &inner.v;
  ASSERT_EQ(VariantCopyInd(&dest.v, &variantRef), S_OK);
  EXPECT_EQ(dest.v.vt, VT_BSTR);
  EXPECT_NE(dest.v.bstrVal, inner.v.bstrVal);
  EXPECT_EQ(Text(dest.v), u"inner");

  Var bstrHolder = Str(u"by ref");
  VARIANT inPlace;
  VariantInit(&inPlace);
  inPlace.vt = VT_BSTR | VT_BYREF;
  inPlace.pbstrVal = &bstrHolder.v.bstrVal;
  ASSERT_EQ(VariantCopyInd(&inPlace, &inPlace), S_OK);
  EXPECT_EQ(inPlace.vt, VT_BSTR);
  EXPECT_EQ(Text(inPlace), u"by ref");
  VariantClear(&inPlace);

  VARIANT refToRef;
  VariantInit(&refToRef);
  refToRef.vt = VT_VARIANT | VT_BYREF;
  refToRef.pvarVal = &variantRef;
  EXPECT_EQ(VariantCopyInd(&dest.v, &refToRef), E_INVALIDARG);

  Var plain = R8(1.5);
  ASSERT_EQ(VariantCopyInd(&dest.v, &plain.v), S_OK);
  EXPECT_TRUE(SameVariant(dest.v, R8(1.5).v));
  EXPECT_EQ(VariantCopyInd(nullptr, &plain.v), E_INVALIDARG);
}

}  // namespace
