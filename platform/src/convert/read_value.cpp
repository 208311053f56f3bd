// Source decoding. Text and bytes stay in the caller's memory.
#include "convert/read_value.h"

#include <cstring>

#include "convert/datetime.h"
#include "oleauto.h"

namespace zib::convert {
namespace {

constexpr int kMaxVariantDepth = 8;

DBSTATUS ReadNumeric(const void* source, Value& out) {
  DB_NUMERIC numeric = Load<DB_NUMERIC>(source);
  if (numeric.scale > 38) return DBSTATUS_E_CANTCONVERTVALUE;
  automation::uint128 magnitude = 0;
  for (int i = MAXNUMERICLEN - 1; i >= 0; --i) magnitude = (magnitude << 8) | numeric.val[i];
  out.Exact = {magnitude, numeric.scale, numeric.sign == 0 && magnitude != 0};
  return DBSTATUS_S_OK;
}

DBSTATUS ReadVarNumeric(const BYTE* source, DBLENGTH length, Value& out) {
  if (length < 3) return DBSTATUS_E_CANTCONVERTVALUE;
  auto scale = static_cast<signed char>(source[1]);
  automation::uint128 magnitude = 0;
  for (DBLENGTH i = length - 3; i-- > 0;) {
    if (i >= MAXNUMERICLEN) {
      if (source[3 + i] != 0) return DBSTATUS_E_DATAOVERFLOW;
      continue;
    }
    magnitude = (magnitude << 8) | source[3 + i];
  }
  out.Exact = {magnitude, scale, source[2] == 0 && magnitude != 0};
  return DBSTATUS_S_OK;
}

// Text whose given length counts its terminator is the text without it.
template <class Char>
size_t WithoutTerminator(const Char* text, size_t length) {
  return length > 0 && text[length - 1] == 0 ? length - 1 : length;
}

size_t StringLength8(const char* text, DBLENGTH length, DBDATACONVERT flags) {
  return (flags & DBDATACONVERT_LENGTHFROMNTS) ? std::strlen(text) : WithoutTerminator(text, length);
}

size_t StringLength16(const WCHAR* text, DBLENGTH length, DBDATACONVERT flags) {
  if (flags & DBDATACONVERT_LENGTHFROMNTS) return std::char_traits<char16_t>::length(text);
  return WithoutTerminator(text, length / sizeof(WCHAR));
}

// The calendar fields of DBDATE, DBTIME and DBTIMESTAMP must be a real date and
// time, with a year of the range the text form keeps.
DBSTATUS CheckStamp(const CalendarDateTime& stamp) {
  return IsValidStamp(stamp) ? DBSTATUS_S_OK : DBSTATUS_E_CANTCONVERTVALUE;
}

}  // namespace

DBSTATUS ReadSource(DBTYPE type, const void* source, DBLENGTH length, DBDATACONVERT flags, Value& out) {
  out.Type = type;
  switch (type) {
    case DBTYPE_EMPTY:
      out.Kind = ValueKind::Empty;
      return DBSTATUS_S_OK;
    case DBTYPE_NULL:
      out.Kind = ValueKind::Null;
      return DBSTATUS_S_OK;
    case DBTYPE_I1: out.Kind = ValueKind::Signed; out.Signed = Load<int8_t>(source); return DBSTATUS_S_OK;
    case DBTYPE_I2: out.Kind = ValueKind::Signed; out.Signed = Load<int16_t>(source); return DBSTATUS_S_OK;
    case DBTYPE_I4: out.Kind = ValueKind::Signed; out.Signed = Load<int32_t>(source); return DBSTATUS_S_OK;
    case DBTYPE_I8: out.Kind = ValueKind::Signed; out.Signed = Load<int64_t>(source); return DBSTATUS_S_OK;
    case DBTYPE_UI1: out.Kind = ValueKind::Unsigned; out.Unsigned = Load<uint8_t>(source); return DBSTATUS_S_OK;
    case DBTYPE_UI2: out.Kind = ValueKind::Unsigned; out.Unsigned = Load<uint16_t>(source); return DBSTATUS_S_OK;
    case DBTYPE_UI4: out.Kind = ValueKind::Unsigned; out.Unsigned = Load<uint32_t>(source); return DBSTATUS_S_OK;
    case DBTYPE_UI8: out.Kind = ValueKind::Unsigned; out.Unsigned = Load<uint64_t>(source); return DBSTATUS_S_OK;
    case DBTYPE_R4: out.Kind = ValueKind::Real; out.Real = Load<float>(source); return DBSTATUS_S_OK;
    case DBTYPE_R8: out.Kind = ValueKind::Real; out.Real = Load<double>(source); return DBSTATUS_S_OK;
    case DBTYPE_CY:
      out.Kind = ValueKind::Exact;
      out.Exact = automation::ExactFromCurrency(Load<CY>(source));
      return DBSTATUS_S_OK;
    case DBTYPE_DECIMAL:
      out.Kind = ValueKind::Exact;
      return FAILED(automation::ExactFromDecimal(Load<DECIMAL>(source), out.Exact)) ? DBSTATUS_E_CANTCONVERTVALUE
                                                                                       : DBSTATUS_S_OK;
    case DBTYPE_NUMERIC:
      out.Kind = ValueKind::Exact;
      return ReadNumeric(source, out);
    case DBTYPE_VARNUMERIC:
      out.Kind = ValueKind::Exact;
      return ReadVarNumeric(static_cast<const BYTE*>(source), length, out);
    case DBTYPE_BOOL:
      out.Kind = ValueKind::Bool;
      out.Bool = Load<VARIANT_BOOL>(source) != VARIANT_FALSE;
      return DBSTATUS_S_OK;
    case DBTYPE_DATE:
      out.Kind = ValueKind::Date;
      out.Date = Load<DATE>(source);
      return DBSTATUS_S_OK;
    case DBTYPE_DBDATE: {
      DBDATE date = Load<DBDATE>(source);
      out.Kind = ValueKind::Stamp;
      out.Stamp = {date.year, date.month, date.day, 0, 0, 0, 0};
      return CheckStamp(out.Stamp);
    }
    case DBTYPE_DBTIME: {
      DBTIME time = Load<DBTIME>(source);
      out.Kind = ValueKind::Stamp;
      out.Stamp = {1899, 12, 30, time.hour, time.minute, time.second, 0};
      return CheckStamp(out.Stamp);
    }
    case DBTYPE_DBTIMESTAMP: {
      DBTIMESTAMP stamp = Load<DBTIMESTAMP>(source);
      out.Kind = ValueKind::Stamp;
      out.Stamp = {stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second, stamp.fraction};
      return CheckStamp(out.Stamp);
    }
    case DBTYPE_FILETIME: {
      FILETIME time = Load<FILETIME>(source);
      out.Kind = ValueKind::Stamp;
      uint64_t ticks = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
      return FiletimeToCalendar(ticks, out.Stamp);
    }
    case DBTYPE_STR: {
      auto text = static_cast<const char*>(source);
      out.Kind = ValueKind::Text8;
      out.Text8 = std::string_view(text, StringLength8(text, length, flags));
      return DBSTATUS_S_OK;
    }
    case DBTYPE_WSTR: {
      auto text = static_cast<const WCHAR*>(source);
      if (!(flags & DBDATACONVERT_LENGTHFROMNTS) && length % sizeof(WCHAR)) return DBSTATUS_E_CANTCONVERTVALUE;
      out.Kind = ValueKind::Text16;
      out.Text16 = std::u16string_view(text, StringLength16(text, length, flags));
      return DBSTATUS_S_OK;
    }
    case DBTYPE_BSTR: {
      BSTR text = Load<BSTR>(source);
      out.Kind = ValueKind::Text16;
      // A null BSTR is the empty string.
      out.Text16 = text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
      return DBSTATUS_S_OK;
    }
    case DBTYPE_BYTES:
      out.Kind = ValueKind::Bytes;
      out.Bytes = static_cast<const BYTE*>(source);
      out.ByteCount = length;
      return DBSTATUS_S_OK;
    case DBTYPE_GUID:
      out.Kind = ValueKind::Guid;
      out.Guid = Load<GUID>(source);
      return DBSTATUS_S_OK;
    case DBTYPE_ERROR:
      out.Kind = ValueKind::Error;
      out.Error = Load<SCODE>(source);
      return DBSTATUS_S_OK;
    case DBTYPE_IUNKNOWN:
    case DBTYPE_IDISPATCH:
      out.Kind = ValueKind::Interface;
      out.Interface = Load<IUnknown*>(source);
      return DBSTATUS_S_OK;
    case DBTYPE_VARIANT:
      return ReadVariant(*static_cast<const VARIANT*>(source), out);
    default:
      return DBSTATUS_E_CANTCONVERTVALUE;
  }
}

DBSTATUS ReadVariant(const VARIANT& variant, Value& out) {
  const VARIANT* current = &variant;
  for (int depth = 0; depth < kMaxVariantDepth; ++depth) {
    VARTYPE vt = current->vt;
    if (vt & VT_ARRAY) {
      out.Kind = ValueKind::Array;
      out.Type = vt & ~(VT_ARRAY | VT_BYREF);
      out.Array = (vt & VT_BYREF) ? (current->pparray ? *current->pparray : nullptr) : current->parray;
      return DBSTATUS_S_OK;
    }
    VARTYPE base = vt & ~VT_BYREF;
    const void* data;
    if (vt & VT_BYREF) {
      if (!current->byref) return DBSTATUS_E_CANTCONVERTVALUE;
      if (base == VT_VARIANT) {
        current = static_cast<const VARIANT*>(current->byref);
        continue;
      }
      data = current->byref;
    } else {
      // A DECIMAL overlays the whole variant.
      data = base == VT_DECIMAL ? static_cast<const void*>(&current->decVal) : &current->llVal;
    }
    DBTYPE type;
    switch (base) {
      case VT_EMPTY: case VT_NULL: case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2:
      case VT_UI4: case VT_UI8: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR: case VT_DISPATCH:
      case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_DECIMAL:
        type = base;
        break;
      case VT_INT: type = DBTYPE_I4; break;
      case VT_UINT: type = DBTYPE_UI4; break;
      default:
        return DBSTATUS_E_CANTCONVERTVALUE;
    }
    return ReadSource(type, data, 0, 0, out);
  }
  return DBSTATUS_E_CANTCONVERTVALUE;
}

}  // namespace zib::convert
