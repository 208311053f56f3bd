#include "automation_test_support.h"

namespace {

TEST(SafeArrayTest, ElementSizesAndKinds) {
  struct Case {
    VARTYPE vt;
    UINT size;
    USHORT feature;
  };
  const Case cases[] = {
      {VT_I1, 1, 0},        {VT_UI1, 1, 0},           {VT_I2, 2, 0},         {VT_BOOL, 2, 0},
      {VT_I4, 4, 0},        {VT_R4, 4, 0},            {VT_ERROR, 4, 0},      {VT_INT, 4, 0},
      {VT_R8, 8, 0},        {VT_CY, 8, 0},            {VT_DATE, 8, 0},       {VT_I8, 8, 0},
      {VT_DECIMAL, 16, 0},  {VT_BSTR, 8, FADF_BSTR},  {VT_UNKNOWN, 8, FADF_UNKNOWN},
      {VT_VARIANT, 24, FADF_VARIANT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vt);
    SAFEARRAY* psa = SafeArrayCreateVector(c.vt, 0, 2);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetElemsize(psa), c.size);
    EXPECT_EQ(SafeArrayGetDim(psa), 1u);
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
    EXPECT_EQ(vt, c.vt);
    EXPECT_EQ(psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_VARIANT), c.feature);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
  }
  for (VARTYPE vt : std::initializer_list<VARTYPE>{VT_EMPTY, VT_NULL, VT_VOID, 0x7F, VT_I4 | VT_BYREF}) {
    SCOPED_TRACE(vt);
    EXPECT_EQ(SafeArrayCreateVector(vt, 0, 1), nullptr);
  }
}

TEST(SafeArrayTest, VectorOfVariantsRoundTrip) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 1, 3);
  ASSERT_NE(psa, nullptr);
  LONG bound = 0;
  EXPECT_EQ(SafeArrayGetLBound(psa, 1, &bound), S_OK);
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(SafeArrayGetUBound(psa, 1, &bound), S_OK);
  EXPECT_EQ(bound, 3);

  Var values[] = {Str(std::u16string_view(u"x\0y", 3)), I4(42), Str(u"Olá")};
  for (LONG i = 1; i <= 3; ++i) ASSERT_EQ(SafeArrayPutElement(psa, &i, &values[i - 1].v), S_OK);
  // Elements are copies: changing the source afterwards changes nothing.
  SysFreeString(values[0].v.bstrVal);
  values[0].v.bstrVal = SysAllocString(u"changed");

  for (LONG i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    Var out;
    ASSERT_EQ(SafeArrayGetElement(psa, &i, &out.v), S_OK);
    if (i == 1) {
      EXPECT_EQ(Text(out.v), std::u16string_view(u"x\0y", 3));
    } else {
      EXPECT_TRUE(SameVariant(out.v, values[i - 1].v));
    }
  }

  // Replacing an element releases the old one.
  LONG third = 3;
  Var replacement = R8(2.5);
  ASSERT_EQ(SafeArrayPutElement(psa, &third, &replacement.v), S_OK);

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
  ASSERT_NE(copy, nullptr);
  LONG first = 1;
  Var other = Str(u"only in the copy");
  ASSERT_EQ(SafeArrayPutElement(copy, &first, &other.v), S_OK);
  Var fromOriginal;
  ASSERT_EQ(SafeArrayGetElement(psa, &first, &fromOriginal.v), S_OK);
  EXPECT_EQ(Text(fromOriginal.v), std::u16string_view(u"x\0y", 3));
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);

  // A variant holding the array copies it deeply and destroys it on clear.
  Var holder;
  holder.v.vt = VT_ARRAY | VT_VARIANT;
  holder.v.parray = psa;
  Var copied(holder);
  EXPECT_NE(copied.v.parray, psa);
  Var element;
  ASSERT_EQ(SafeArrayGetElement(copied.v.parray, &third, &element.v), S_OK);
  EXPECT_TRUE(SameVariant(element.v, R8(2.5).v));

  // Arrays convert only to their own kind.
  Var converted;
  EXPECT_EQ(VariantChangeType(&converted.v, &holder.v, 0, VT_ARRAY | VT_VARIANT), S_OK);
  EXPECT_NE(converted.v.parray, psa);
  EXPECT_EQ(VariantChangeType(&converted.v, &holder.v, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
}

TEST(SafeArrayTest, VectorOfStrings) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 2);
  ASSERT_NE(psa, nullptr);
  BSTR text = SysAllocString(u"abc");
  LONG i = 0;
  ASSERT_EQ(SafeArrayPutElement(psa, &i, text), S_OK);  // the BSTR itself, not its address
  SysFreeString(text);
  BSTR out = nullptr;
  ASSERT_EQ(SafeArrayGetElement(psa, &i, &out), S_OK);
  EXPECT_EQ(std::u16string_view(out, SysStringLen(out)), u"abc");
  SysFreeString(out);

  LONG j = 1;
  ASSERT_EQ(SafeArrayPutElement(psa, &j, nullptr), S_OK);  // a null BSTR is a value
  out = SysAllocString(u"overwritten");
  BSTR previous = out;
  ASSERT_EQ(SafeArrayGetElement(psa, &j, &out), S_OK);
  EXPECT_EQ(out, nullptr);
  SysFreeString(previous);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArrayTest, InterfacesAreCounted) {
  CountingUnknown object;
  SAFEARRAY* psa = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
  LONG i = 0;
  ASSERT_EQ(SafeArrayPutElement(psa, &i, static_cast<IUnknown*>(&object)), S_OK);
  EXPECT_EQ(object.references, 2u);
  IUnknown* out = nullptr;
  ASSERT_EQ(SafeArrayGetElement(psa, &i, &out), S_OK);
  EXPECT_EQ(out, &object);
  EXPECT_EQ(object.references, 3u);
  out->Release();
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
  EXPECT_EQ(object.references, 3u);
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
  EXPECT_EQ(object.references, 1u);
}

TEST(SafeArrayTest, ScalarsLocksAndData) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, -2, 4);
  ASSERT_NE(psa, nullptr);
  for (LONG i = -2; i <= 1; ++i) {
    LONG value = i * 10;
    ASSERT_EQ(SafeArrayPutElement(psa, &i, &value), S_OK);
  }
  LONG* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
  EXPECT_EQ(data[0], -20);
  EXPECT_EQ(data[3], 10);
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  Var holder;
  holder.v.vt = VT_ARRAY | VT_I4;
  holder.v.parray = psa;
  EXPECT_EQ(VariantClear(&holder.v), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(holder.v.vt, VT_ARRAY | VT_I4);
  ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);
  EXPECT_EQ(SafeArrayUnlock(psa), E_UNEXPECTED);
  EXPECT_EQ(VariantClear(&holder.v), S_OK);
}

TEST(SafeArrayTest, TwoDimensionsFirstIndexVariesFastest) {
  SAFEARRAYBOUND bounds[] = {{2, 0}, {3, 1}};
  SAFEARRAY* psa = SafeArrayCreate(VT_I2, 2, bounds);
  ASSERT_NE(psa, nullptr);
  LONG value = 0;
  EXPECT_EQ(SafeArrayGetLBound(psa, 2, &value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(SafeArrayGetUBound(psa, 2, &value), S_OK);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(SafeArrayGetUBound(psa, 1, &value), S_OK);
  EXPECT_EQ(value, 1);
  LONG a[] = {0, 2}, b[] = {1, 2};
  void* pa = nullptr;
  void* pb = nullptr;
  ASSERT_EQ(SafeArrayPtrOfIndex(psa, a, &pa), S_OK);
  ASSERT_EQ(SafeArrayPtrOfIndex(psa, b, &pb), S_OK);
  EXPECT_EQ(static_cast<char*>(pb) - static_cast<char*>(pa), 2);
  SHORT in = 7, out = 0;
  ASSERT_EQ(SafeArrayPutElement(psa, b, &in), S_OK);
  ASSERT_EQ(SafeArrayGetElement(psa, b, &out), S_OK);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArrayTest, BadIndicesAndArguments) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, 1, 2);
  ASSERT_NE(psa, nullptr);
  Var value = I4(1);
  for (LONG index : {0, 3, -1, 0x7FFFFFFF}) {
    SCOPED_TRACE(index);
    Var out;
    EXPECT_EQ(SafeArrayGetElement(psa, &index, &out.v), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayPutElement(psa, &index, &value.v), DISP_E_BADINDEX);
  }
  LONG bound = 0;
  EXPECT_EQ(SafeArrayGetLBound(psa, 0, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(psa, 2, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, &bound), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetLBound(psa, 1, nullptr), E_INVALIDARG);
  LONG one = 1;
  EXPECT_EQ(SafeArrayGetElement(nullptr, &one, &value.v), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetElement(psa, nullptr, &value.v), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetElement(psa, &one, nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayPutElement(psa, &one, nullptr), E_INVALIDARG);
  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x7F;
  EXPECT_EQ(SafeArrayPutElement(psa, &one, &bad), DISP_E_BADVARTYPE);
  VARTYPE vt;
  EXPECT_EQ(SafeArrayGetVartype(nullptr, &vt), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
  EXPECT_EQ(SafeArrayGetElemsize(nullptr), 0u);
  EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayAccessData(psa, nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
  SAFEARRAY* copy = psa;
  EXPECT_EQ(SafeArrayCopy(nullptr, &copy), S_OK);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(SafeArrayCopy(psa, nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, nullptr), nullptr);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);

  // An empty vector has bounds but no elements.
  SAFEARRAY* empty = SafeArrayCreateVector(VT_BSTR, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SafeArrayGetUBound(empty, 1, &bound), S_OK);
  EXPECT_EQ(bound, -1);
  LONG zero = 0;
  BSTR out = nullptr;
  EXPECT_EQ(SafeArrayGetElement(empty, &zero, &out), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
}

// Every index of an array is a LONG, so an upper bound past the LONG range
// cannot be created; the bounds of one that can are reported as they are.
TEST(SafeArrayTest, UpperBoundStaysInTheLongRange) {
  struct Case {
    LONG lower;
    ULONG count;
    bool created;
  };
  const Case cases[] = {
      {0x7FFFFFF0, 16, true},  {0x7FFFFFF0, 17, false}, {0x7FFFFFFF, 1, true},   {0x7FFFFFFF, 2, false},
      {0, 0x80000000u, true},  {1, 0x80000000u, false}, {0, 0xFFFFFFFFu, false}, {INT32_MIN, 0xFFFFFFFFu, true},
      {INT32_MIN, 0, false},   {INT32_MIN, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << " + " << c.count);
    SAFEARRAYBOUND bound{c.count, c.lower};
    // Two dimensions: the second is large, so nothing is allocated when refused.
    SAFEARRAYBOUND bounds[2] = {{0, 0}, bound};
    SAFEARRAY* psa = SafeArrayCreate(VT_UI1, 2, bounds);
    ASSERT_EQ(psa != nullptr, c.created);
    if (psa == nullptr) continue;
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetUBound(psa, 2, &upper), S_OK);
    EXPECT_EQ(int64_t(upper), int64_t(c.lower) + int64_t(c.count) - 1);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
  }
}

}  // namespace
