// Descriptor entry values as OLE variants.
#include <climits>
#include <string>

#include "IBErrors.h"
#include "IBSQLTypes.h"
#include "IBXSQLVAR.h"
#include "zibtext.h"

namespace {

// The runtime's own string kind; its text is a pointer to zero-terminated
// UTF-8 in byref.
constexpr VARTYPE VarString = 0x100;

VARIANT StringVariant(const std::string& Text) {
  VARIANT v;
  VariantInit(&v);
  std::u16string wide = zib::Utf8ToUtf16(Text);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return v;
}

}  // namespace

// A one-dimensional byte array's bytes.
void TIBXSQLVAR::SetAsByteArray(SAFEARRAY* Array) {
  // Only a non-null, one-dimensional array is accepted; anything else raises ceNotSupported before
  // any data is touched.
  if (!Array || SafeArrayGetDim(Array) != 1) RaiseClientError(ceNotSupported);
  // These starting bounds give a length of zero if they are never overwritten, because high is
  // below low.
  LONG low = 0, high = -1;
  void* bytes = nullptr;
  if (FAILED(SafeArrayGetLBound(Array, 1, &low)) || FAILED(SafeArrayGetUBound(Array, 1, &high)) ||
      FAILED(SafeArrayAccessData(Array, &bytes)))
    RaiseClientError(ceNotSupported);
  // The data stays locked by SafeArrayAccessData until it is unlocked on both paths below. That
  // way a SetAsBytes that throws still releases the lock before the exception leaves.
  try {
    // The length is the inclusive bound range. For example, bounds 1..4 give 4 bytes, and an empty
    // array with high below low gives 0.
    SetAsBytes(bytes, high >= low ? static_cast<size_t>(high - low) + 1 : 0);
  } catch (...) {
    SafeArrayUnaccessData(Array);
    throw;
  }
  SafeArrayUnaccessData(Array);
}

VARIANT TIBXSQLVAR::AsVariant() const {
  VARIANT v;
  VariantInit(&v);
  if (IsNull()) {
    v.vt = VT_NULL;
    return v;
  }
  // A negative sqlscale counts the decimal digits of an exact numeric. It decides below whether an
  // integer column is returned as an integer, currency or double.
  const short scale = FEntry->sqlscale;
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      // Text is converted from UTF-8 to UTF-16, and the variant owns the new BSTR.
      return StringVariant(AsText());
    case SQL_INT64:
      // A 64-bit variant: the runtime's variants of old had no such kind.
      if (scale == 0) {
        v.vt = VT_I8;
        v.llVal = AsInt64();
        return v;
      }
      // An INT64 with a nonzero scale takes the same scale rules as SHORT and LONG.
      [[fallthrough]];
    case SQL_SHORT:
    case SQL_LONG:
      if (scale == 0) {
        v.vt = VT_I4;
        v.lVal = AsInt32();
      } else if (scale >= -4 && scale < 0) {
        v.vt = VT_CY;
        v.cyVal.int64 = AsCurrency();
      } else {
        v.vt = VT_R8;
        v.dblVal = AsDouble();
      }
      return v;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      v.vt = VT_R8;
      v.dblVal = AsDouble();
      return v;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      v.vt = VT_DATE;
      v.date = AsDateTime();
      return v;
    case SQL_BOOLEAN:
      v.vt = VT_BOOL;
      // The boolean is read from the first data byte; any nonzero byte is true.
      v.boolVal = *FData ? VARIANT_TRUE : VARIANT_FALSE;
      return v;
    case SQL_BLOB:
      // Blob and array columns give a placeholder string, not their contents.
      return StringVariant("(Blob)");
    case SQL_ARRAY:
      return StringVariant("(Array)");
    default:
      RaiseClientError(ceInvalidDataConversion);
  }
}

void TIBXSQLVAR::SetAsVariant(const VARIANT& Value) {
  switch (Value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return SetIsNull(true);
    case VT_I2: return SetAsInt32(Value.iVal);
    case VT_I4: return SetAsInt32(Value.lVal);
    case VT_UI1: return SetAsInt32(Value.bVal);
    case VT_R4: return SetAsDouble(Value.fltVal);
    case VT_R8: return SetAsDouble(Value.dblVal);
    case VT_CY: return SetAsCurrency(Value.cyVal.int64);
    case VT_BOOL: return SetAsBoolean(Value.boolVal != VARIANT_FALSE);
    case VT_DATE: return SetAsDateTime(Value.date);
    case VT_BSTR: return SetAsText(zib::Utf16ToUtf8(Value.bstrVal));
    // A null pointer is written as empty text, not as SQL NULL.
    case VarString: return SetAsText(Value.byref ? static_cast<const char*>(Value.byref) : "");
    // Integer kinds the runtime's variants of old did not have.
    case VT_I1: return SetAsInt32(Value.cVal);
    case VT_UI2: return SetAsInt32(Value.uiVal);
    case VT_INT: return SetAsInt32(Value.intVal);
    case VT_UI4:
    // Unsigned 32-bit values go through SetAsInt64, since values above INT32_MAX would not fit
    // SetAsInt32.
    case VT_UINT: return SetAsInt64(Value.ulVal);
    case VT_I8: return SetAsInt64(Value.llVal);
    case VT_UI8:
      // Unsigned 64-bit values above LLONG_MAX cannot be held as signed and are refused.
      if (Value.ullVal > static_cast<ULONGLONG>(LLONG_MAX)) RaiseClientError(ceInvalidDataConversion);
      return SetAsInt64(static_cast<int64_t>(Value.ullVal));
    // Only byte arrays are written, as raw bytes; an array of any other element type reaches the
    // default case.
    case VT_ARRAY | VT_UI1: return SetAsByteArray(Value.parray);
    case VT_ARRAY: RaiseClientError(ceNotSupported);
    case VT_BYREF:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_VARIANT:
    case VT_UNKNOWN: RaiseClientError(ceNotPermitted);
    default:
      // Arrays, references and the other kinds: refused rather than leaving
      // the entry's old value in place as if it had been written.
      RaiseClientError(ceNotSupported);
  }
}
