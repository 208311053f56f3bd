// VariantChangeType(Ex): the source is read into one neutral form (exact
// number, floating-point number, date, boolean, text, ...), then the writer of
// the target kind builds the result from that form. Both steps are tables.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "bstr_text.h"
#include "exact_number.h"
#include "number_text.h"
#include "ole_date.h"
#include "variant_internal.h"
#include "variant_kinds.h"
#include "zibtext.h"
#include "variant_value.h"

namespace {

using namespace zib::automation;

using Writer = HRESULT (*)(const SourceValue&, VARTYPE, USHORT, VARIANT&);

struct IntegerLimits {
  VARTYPE vt;
  int64_t minimum;
  uint64_t maximum;
  ULONG size;
};

constexpr IntegerLimits kIntegerLimits[] = {
    {VT_I1, INT8_MIN, INT8_MAX, 1},
    {VT_UI1, 0, UINT8_MAX, 1},
    {VT_I2, INT16_MIN, INT16_MAX, 2},
    {VT_UI2, 0, UINT16_MAX, 2},
    {VT_I4, INT32_MIN, INT32_MAX, 4},
    {VT_INT, INT32_MIN, INT32_MAX, 4},
    {VT_UI4, 0, UINT32_MAX, 4},
    {VT_UINT, 0, UINT32_MAX, 4},
    {VT_I8, INT64_MIN, INT64_MAX, 8},
    {VT_UI8, 0, UINT64_MAX, 8},
};

// An integral exact number from a double, rounded half-to-even.
HRESULT RoundedDouble(double value, ExactNumber& out) {
  const double rounded = std::nearbyint(value);  // the default rounding mode: ties to even
  if (!(std::fabs(rounded) < 18446744073709551616.0)) return DISP_E_OVERFLOW;  // NaN included
  out = ExactFromUInt64(static_cast<uint64_t>(std::fabs(rounded)));
  out.negative = rounded < 0;
  return S_OK;
}

HRESULT WriteInteger(const SourceValue& source, VARTYPE vt, USHORT, VARIANT& out) {
  const IntegerLimits* limits = nullptr;
  for (const IntegerLimits& row : kIntegerLimits) {
    if (row.vt == vt) limits = &row;
  }
  ExactNumber number;
  if (source.form == Form::Floating || source.form == Form::Date) {
    if (HRESULT hr = RoundedDouble(source.real, number); FAILED(hr)) return hr;
  } else if (HRESULT hr = NumericExact(source, number); FAILED(hr)) {
    return hr;
  }
  uint64_t bits;
  if (limits->minimum < 0) {
    int64_t value;
    if (HRESULT hr = ExactToInt64(number, value); FAILED(hr)) return hr;
    if (value < limits->minimum || value > static_cast<int64_t>(limits->maximum)) return DISP_E_OVERFLOW;
    bits = static_cast<uint64_t>(value);
  } else {
    if (HRESULT hr = ExactToUInt64(number, bits); FAILED(hr)) return hr;
    if (bits > limits->maximum) return DISP_E_OVERFLOW;
  }
  // Little-endian: the low bytes of the value are the narrower field.
  out.ullVal = 0;
  std::memcpy(&out.ullVal, &bits, limits->size);
  out.vt = vt;
  return S_OK;
}

HRESULT WriteDouble(const SourceValue& source, VARTYPE vt, USHORT, VARIANT& out) {
  double value;
  if (HRESULT hr = NumericDouble(source, value); FAILED(hr)) return hr;
  out.dblVal = value;
  out.vt = vt;
  return S_OK;
}

HRESULT WriteSingle(const SourceValue& source, VARTYPE vt, USHORT, VARIANT& out) {
  float single;
  if (source.form == Form::Exact && source.exact.scale == 0 && source.exact.magnitude <= UINT64_MAX) {
    // An integer goes straight to the nearest single: through a double it
    // would be rounded twice.
    single = static_cast<float>(static_cast<uint64_t>(source.exact.magnitude));
    if (source.exact.negative) single = -single;
  } else {
    double value;
    if (HRESULT hr = NumericDouble(source, value); FAILED(hr)) return hr;
    single = static_cast<float>(value);
    if (std::isinf(single) && !std::isinf(value)) return DISP_E_OVERFLOW;
  }
  out.fltVal = single;
  out.vt = vt;
  return S_OK;
}

HRESULT WriteCurrency(const SourceValue& source, VARTYPE vt, USHORT, VARIANT& out) {
  ExactNumber number;
  if (HRESULT hr = NumericExact(source, number); FAILED(hr)) return hr;
  if (HRESULT hr = ExactToCurrency(number, out.cyVal); FAILED(hr)) return hr;
  out.vt = vt;
  return S_OK;
}

HRESULT WriteDecimal(const SourceValue& source, VARTYPE vt, USHORT, VARIANT& out) {
  ExactNumber number;
  if (HRESULT hr = NumericExact(source, number); FAILED(hr)) return hr;
  DECIMAL value;
  if (HRESULT hr = ExactToDecimal(number, value); FAILED(hr)) return hr;
  out.decVal = value;
  out.vt = vt;  // the type word overlays the DECIMAL's reserved word
  return S_OK;
}

HRESULT WriteDate(const SourceValue& source, VARTYPE vt, USHORT, VARIANT& out) {
  double value;
  HRESULT hr = source.form == Form::Text ? ParseDateText(source.text, value) : DISP_E_TYPEMISMATCH;
  if (hr == DISP_E_TYPEMISMATCH) {
    // Numbers, and text that is a number rather than a date, count days.
    if (HRESULT numeric = NumericDouble(source, value); FAILED(numeric)) return source.form == Form::Text ? hr : numeric;
    hr = IsValidDate(value) ? S_OK : DISP_E_OVERFLOW;
  }
  if (FAILED(hr)) return hr;
  out.date = value;
  out.vt = vt;
  return S_OK;
}

HRESULT WriteBoolean(const SourceValue& source, VARTYPE vt, USHORT, VARIANT& out) {
  bool value;
  switch (source.form) {
    case Form::Empty: value = false; break;
    case Form::Exact: value = !source.exact.IsZero(); break;
    case Form::Floating:
    case Form::Date: value = source.real != 0; break;
    case Form::Boolean: value = source.boolean; break;
    case Form::Text: {
      const std::u16string_view text = TrimWhiteSpace(source.text);
      if (zib::EqualsIgnoringAsciiCase(text, u"true")) {
        value = true;
      } else if (zib::EqualsIgnoringAsciiCase(text, u"false")) {
        value = false;
      } else {
        ParsedNumber parsed;
        if (HRESULT hr = ParseNumberText(text, parsed); FAILED(hr)) return hr;
        value = !parsed.digits.empty();
      }
      break;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
  out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  out.vt = vt;
  return S_OK;
}

HRESULT WriteText(const SourceValue& source, VARTYPE vt, USHORT flags, VARIANT& out) {
  std::string text;
  switch (source.form) {
    case Form::Empty: break;
    case Form::Exact: text = ExactToString(source.exact); break;
    case Form::Floating: text = FormatDouble(source.real, source.significantDigits); break;
    case Form::Date:
      if (HRESULT hr = FormatDateText(source.real, text); FAILED(hr)) return hr;
      break;
    case Form::Boolean:
      // Without VARIANT_ALPHABOOL a boolean converts as its 16-bit integer;
      // VARIANT_LOCALBOOL changes nothing with this platform's one language.
      if (flags & VARIANT_ALPHABOOL) {
        text = source.boolean ? "True" : "False";
      } else {
        text = source.boolean ? "-1" : "0";
      }
      break;
    case Form::Text: {
      BSTR copy = BstrFromText(source.text);
      if (copy == nullptr) return E_OUTOFMEMORY;
      out.bstrVal = copy;
      out.vt = vt;
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
  BSTR result = BstrFromAscii(text);
  if (result == nullptr) return E_OUTOFMEMORY;
  out.bstrVal = result;
  out.vt = vt;
  return S_OK;
}

HRESULT WriteEmpty(const SourceValue&, VARTYPE, USHORT, VARIANT& out) {
  VariantInit(&out);
  return S_OK;
}

HRESULT WriteNull(const SourceValue& source, VARTYPE vt, USHORT, VARIANT& out) {
  if (source.form != Form::Empty && source.form != Form::Null) return DISP_E_TYPEMISMATCH;
  out.vt = vt;
  return S_OK;
}

// Errors and arrays convert only to their own kind; an IDispatch is also an IUnknown.
HRESULT WriteSameKind(const SourceValue& source, VARTYPE vt, USHORT, VARIANT& out) {
  const VARTYPE from = source.value->vt;
  if (from != vt && !(vt == VT_UNKNOWN && from == VT_DISPATCH)) return DISP_E_TYPEMISMATCH;
  if (HRESULT hr = DuplicateVariant(*source.value, out); FAILED(hr)) return hr;
  out.vt = vt;
  return S_OK;
}

struct TargetKind {
  VARTYPE vt;
  Writer write;
};

constexpr TargetKind kTargetKinds[] = {
    {VT_EMPTY, WriteEmpty},       {VT_NULL, WriteNull},         {VT_I1, WriteInteger},
    {VT_I2, WriteInteger},        {VT_I4, WriteInteger},        {VT_INT, WriteInteger},
    {VT_I8, WriteInteger},        {VT_UI1, WriteInteger},       {VT_UI2, WriteInteger},
    {VT_UI4, WriteInteger},       {VT_UINT, WriteInteger},      {VT_UI8, WriteInteger},
    {VT_R4, WriteSingle},         {VT_R8, WriteDouble},         {VT_CY, WriteCurrency},
    {VT_DECIMAL, WriteDecimal},   {VT_DATE, WriteDate},         {VT_BOOL, WriteBoolean},
    {VT_BSTR, WriteText},         {VT_ERROR, WriteSameKind},    {VT_UNKNOWN, WriteSameKind},
    {VT_DISPATCH, WriteSameKind},
};

Writer FindWriter(VARTYPE vt) {
  if (vt & VT_ARRAY) return WriteSameKind;
  for (const TargetKind& kind : kTargetKinds) {
    if (kind.vt == vt) return kind.write;
  }
  return nullptr;
}

}  // namespace

STDAPI VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID, USHORT wFlags, VARTYPE vt) {
  if (pvargDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
  // This platform has one set of regional settings, so the locale changes nothing.
  if ((vt & VT_BYREF) || !IsValidVariantType(vt)) return DISP_E_BADVARTYPE;
  const Writer write = FindWriter(vt);
  if (write == nullptr) return DISP_E_BADVARTYPE;
  VARIANT view;
  if (HRESULT hr = DereferenceVariant(*pvarSrc, view); FAILED(hr)) return hr;
  // The result is complete before the destination (possibly the source) is released.
  VARIANT result;
  VariantInit(&result);
  if (view.vt == vt) {
    if (HRESULT hr = DuplicateVariant(view, result); FAILED(hr)) return hr;
  } else {
    SourceValue source;
    if (HRESULT hr = ReadSource(view, source); FAILED(hr)) return hr;
    if (HRESULT hr = write(source, vt, wFlags, result); FAILED(hr)) return hr;
  }
  if (HRESULT hr = VariantClear(pvargDest); FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *pvargDest = result;
  return S_OK;
}

STDAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}
