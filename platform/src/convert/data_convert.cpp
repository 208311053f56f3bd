// DataConvert: check the pair, read the source, hand the value to the writer
// of the destination type, and map the resulting status to the HRESULT.
#include "convert/data_convert.h"

#include <array>

#include "convert/bytes_guid.h"
#include "convert/datetime.h"
#include "convert/numeric.h"
#include "convert/read_value.h"
#include "convert/text.h"
#include "convert/type_table.h"
#include "convert/variant_destination.h"
#include "oleauto.h"

namespace zib::convert {
namespace {

using Writer = Outcome (*)(const Value&, const Destination&);

Outcome WriteNothing(const Value&, const Destination&) { return {DBSTATUS_S_OK, 0}; }
Outcome WriteNull(const Value&, const Destination&) { return {DBSTATUS_S_ISNULL, 0}; }

struct WriterRecord {
  DBTYPE Type;
  Writer Write;
};

constexpr WriterRecord kWriters[] = {
    {DBTYPE_EMPTY, WriteNothing},        {DBTYPE_NULL, WriteNull},
    {DBTYPE_I1, WriteNumber},            {DBTYPE_I2, WriteNumber},
    {DBTYPE_I4, WriteNumber},            {DBTYPE_I8, WriteNumber},
    {DBTYPE_UI1, WriteNumber},           {DBTYPE_UI2, WriteNumber},
    {DBTYPE_UI4, WriteNumber},           {DBTYPE_UI8, WriteNumber},
    {DBTYPE_R4, WriteNumber},            {DBTYPE_R8, WriteNumber},
    {DBTYPE_CY, WriteNumber},            {DBTYPE_DECIMAL, WriteNumber},
    {DBTYPE_NUMERIC, WriteNumber},       {DBTYPE_VARNUMERIC, WriteNumber},
    {DBTYPE_BOOL, WriteNumber},          {DBTYPE_DATE, WriteDateTime},
    {DBTYPE_DBDATE, WriteDateTime},      {DBTYPE_DBTIME, WriteDateTime},
    {DBTYPE_DBTIMESTAMP, WriteDateTime}, {DBTYPE_FILETIME, WriteDateTime},
    {DBTYPE_STR, WriteText},             {DBTYPE_WSTR, WriteText},
    {DBTYPE_BSTR, WriteText},            {DBTYPE_BYTES, WriteBytes},
    {DBTYPE_GUID, WriteGuid},            {DBTYPE_VARIANT, WriteVariant},
    {DBTYPE_ERROR, WriteError},          {DBTYPE_IUNKNOWN, WriteInterface},
    {DBTYPE_IDISPATCH, WriteInterface},
};

constexpr std::array<Writer, 256> kWriterOfType = [] {
  std::array<Writer, 256> writers{};
  for (const WriterRecord& record : kWriters) writers[record.Type] = record.Write;
  return writers;
}();

constexpr DBTYPE kModifiers = DBTYPE_BYREF | DBTYPE_ARRAY | DBTYPE_VECTOR | DBTYPE_RESERVED;

HRESULT ResultOf(DBSTATUS status) { return IsError(status) ? DB_E_ERRORSOCCURRED : S_OK; }

Outcome Convert(DBTYPE sourceType, DBTYPE destinationType, DBLENGTH sourceLength, const void* source,
                void* destination, DBLENGTH destinationMaxLength, BYTE precision, BYTE scale, DBDATACONVERT flags) {
  DBTYPE sourceBase = sourceType & ~kModifiers, destinationBase = destinationType & ~kModifiers;
  Value value;
  if (sourceType & DBTYPE_ARRAY) {
    value.Kind = ValueKind::Array;
    value.Type = sourceBase;
    value.Array = Load<SAFEARRAY*>(source);
  } else if (sourceBase == DBTYPE_VARIANT && destinationType == DBTYPE_VARIANT) {
    // The copy owns its value: a by-reference variant is followed, never copied as a reference.
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = VariantCopyInd(&copy, static_cast<const VARIANT*>(source));
    if (FAILED(hr)) return {hr == E_OUTOFMEMORY ? DBSTATUS_E_CANTCREATE : DBSTATUS_E_CANTCONVERTVALUE, sizeof(VARIANT)};
    Store(destination, copy);
    if (copy.vt == VT_NULL) return {DBSTATUS_S_ISNULL, 0};
    return {DBSTATUS_S_OK, sizeof(VARIANT)};
  } else {
    DBSTATUS status = ReadSource(sourceBase, source, sourceLength, flags, value);
    if (status != DBSTATUS_S_OK) return {status, 0};
  }
  if (value.Kind == ValueKind::Null && destinationBase != DBTYPE_VARIANT) return {DBSTATUS_S_ISNULL, 0};
  if (destinationType & DBTYPE_ARRAY) return WriteArray(value, destinationBase, destination);
  Destination target{destinationBase, (destinationType & DBTYPE_BYREF) != 0, destination, destinationMaxLength,
                     precision, scale, flags};
  return kWriterOfType[destinationBase](value, target);
}

// A null destination asks for the length only: the value is converted into no
// room at all (a scratch buffer where the type needs one) and nothing of it is
// kept. Destinations that would allocate report their fixed size.
Outcome Measure(DBTYPE sourceType, DBTYPE destinationType, DBLENGTH sourceLength, const void* source,
                BYTE precision, BYTE scale, DBDATACONVERT flags) {
  DBTYPE destinationBase = destinationType & ~kModifiers;
  if (destinationType & DBTYPE_ARRAY) return {DBSTATUS_S_OK, sizeof(void*)};
  switch (destinationBase) {
    case DBTYPE_STR:
    case DBTYPE_WSTR:
    case DBTYPE_BYTES:
    case DBTYPE_VARNUMERIC: {
      alignas(8) BYTE scratch[64];
      DBLENGTH room = destinationBase == DBTYPE_VARNUMERIC ? sizeof(scratch) : 0;
      return Convert(sourceType, destinationBase, sourceLength, source, scratch, room, precision, scale,
                     flags & ~DBDATACONVERT_SETDATABEHAVIOR);
    }
    default:
      return {DBSTATUS_S_OK, FixedSizeOf(destinationBase)};
  }
}

// Longest text of a fixed-size source type, in characters.
struct TextWidth {
  DBTYPE Type;
  DBLENGTH Characters;
};
constexpr TextWidth kTextWidths[] = {
    {DBTYPE_I1, 4},        {DBTYPE_I2, 6},          {DBTYPE_I4, 11},     {DBTYPE_I8, 20},
    {DBTYPE_UI1, 3},       {DBTYPE_UI2, 5},         {DBTYPE_UI4, 10},    {DBTYPE_UI8, 20},
    {DBTYPE_R4, 14},       {DBTYPE_R8, 22},         {DBTYPE_CY, 21},     {DBTYPE_DECIMAL, 31},
    {DBTYPE_NUMERIC, 41},  {DBTYPE_BOOL, 5},        {DBTYPE_DATE, 19},   {DBTYPE_DBDATE, 10},
    {DBTYPE_DBTIME, 8},    {DBTYPE_DBTIMESTAMP, 30}, {DBTYPE_FILETIME, 30}, {DBTYPE_GUID, 38},
    {DBTYPE_EMPTY, 0},
};

DBLENGTH TextWidthOf(DBTYPE type) {
  for (const TextWidth& width : kTextWidths)
    if (width.Type == type) return width.Characters;
  return 0;
}

}  // namespace

HRESULT ConvertData(DBTYPE sourceType, DBTYPE destinationType, DBLENGTH sourceLength, DBLENGTH* destinationLength,
                    const void* source, void* destination, DBLENGTH destinationMaxLength, DBSTATUS sourceStatus,
                    DBSTATUS* status, BYTE precision, BYTE scale, DBDATACONVERT flags) {
  // The commonest call first: a value copied to its own type (always a convertible pair).
  const bool plainCopy = sourceType == destinationType && IsPlainCopy(sourceType);
  if (plainCopy && sourceStatus == DBSTATUS_S_OK && source && destination) {
    DBLENGTH size = FixedSizeOf(sourceType);
    std::memcpy(destination, source, size);
    if (destinationLength) *destinationLength = size;
    if (status) *status = DBSTATUS_S_OK;
    return S_OK;
  }
  Outcome outcome;
  HRESULT hr;
  DBTYPE sourceBase = sourceType & ~kModifiers;
  DBTYPE destinationBase = destinationType & ~kModifiers;
  bool writes = destinationBase != DBTYPE_EMPTY && destinationBase != DBTYPE_NULL;
  if (sourceStatus == DBSTATUS_S_ISNULL ? !CanConvertNull(sourceType, destinationType)
                                         : !CanConvertTypes(sourceType, destinationType)) {
    outcome.Status = DBSTATUS_E_BADACCESSOR;
    hr = DB_E_UNSUPPORTEDCONVERSION;
  } else if (sourceStatus == DBSTATUS_S_ISNULL || sourceBase == DBTYPE_NULL) {
    // A null value carries nothing to write; a VARIANT destination of the null type still holds VT_NULL.
    if (sourceBase == DBTYPE_NULL && destinationType == DBTYPE_VARIANT && destination) {
      VARIANT null;
      VariantInit(&null);
      null.vt = VT_NULL;
      Store(destination, null);
    }
    outcome.Status = DBSTATUS_S_ISNULL;
    hr = S_OK;
  } else if (sourceStatus != DBSTATUS_S_OK && sourceStatus != DBSTATUS_S_TRUNCATED) {
    // Default, ignore and error statuses are the caller's to act on.
    outcome.Status = sourceStatus;
    hr = ResultOf(sourceStatus);
  } else {
    if ((sourceType & DBTYPE_BYREF) && source) source = Load<const void*>(source);
    if (!source && sourceBase != DBTYPE_EMPTY) {
      outcome.Status = DBSTATUS_E_BADACCESSOR;
      hr = E_INVALIDARG;
    } else if (!destination && writes) {
      // A length query: only the length is answered, unless the value cannot be converted at all.
      outcome = Measure(sourceType, destinationType, sourceLength, source, precision, scale, flags);
      if (IsError(outcome.Status) && outcome.Status != DBSTATUS_E_DATAOVERFLOW) {
        if (status) *status = outcome.Status;
        return DB_E_ERRORSOCCURRED;
      }
      if (destinationLength) *destinationLength = outcome.Length;
      return S_OK;
    } else if (plainCopy) {
      outcome.Length = FixedSizeOf(sourceType);
      std::memcpy(destination, source, outcome.Length);
      hr = S_OK;
    } else {
      outcome = Convert(sourceType, destinationType, sourceLength, source, destination, destinationMaxLength,
                        precision, scale, flags);
      hr = ResultOf(outcome.Status);
    }
  }
  if (destinationLength) *destinationLength = outcome.Length;
  if (status) *status = outcome.Status;
  return hr;
}

HRESULT ConversionSize(DBTYPE sourceType, DBTYPE destinationType, const DBLENGTH* sourceLength,
                       DBLENGTH* destinationLength, const void* source) {
  if (!destinationLength) return E_INVALIDARG;
  if (!CanConvertTypes(sourceType, destinationType)) return DB_E_UNSUPPORTEDCONVERSION;
  DBTYPE sourceBase = sourceType & ~kModifiers, destinationBase = destinationType & ~kModifiers;
  if (destinationType & (DBTYPE_BYREF | DBTYPE_ARRAY)) {
    *destinationLength = sizeof(void*);
    return S_OK;
  }
  if (DBLENGTH fixed = FixedSizeOf(destinationBase); fixed > 0 || destinationBase == DBTYPE_EMPTY ||
                                                     destinationBase == DBTYPE_NULL) {
    *destinationLength = fixed;
    return S_OK;
  }
  DBLENGTH terminator = destinationBase == DBTYPE_STR ? 1 : destinationBase == DBTYPE_WSTR ? 2 : 0;
  if (source) {
    // Bytes carry no terminator: their length must be given.
    if (!sourceLength && (sourceBase == DBTYPE_BYTES || sourceBase == DBTYPE_VARNUMERIC)) return E_INVALIDARG;
    DBLENGTH length = 0;
    DBSTATUS status = DBSTATUS_S_OK;
    HRESULT hr = ConvertData(sourceType, destinationBase, sourceLength ? *sourceLength : 0, &length, source, nullptr,
                             0, DBSTATUS_S_OK, &status, 0, 0,
                             sourceLength ? DBDATACONVERT_DEFAULT : DBDATACONVERT_LENGTHFROMNTS);
    if (FAILED(hr)) return E_INVALIDARG;
    *destinationLength = length + terminator;
    return S_OK;
  }
  DBLENGTH characters;
  if (DBLENGTH width = TextWidthOf(sourceBase); width > 0 || sourceBase == DBTYPE_EMPTY) {
    characters = width;
    if (destinationBase == DBTYPE_BYTES) characters = FixedSizeOf(sourceBase);
  } else {
    if (!sourceLength) return E_INVALIDARG;
    DBLENGTH n = *sourceLength;
    switch (sourceBase) {
      case DBTYPE_STR: characters = destinationBase == DBTYPE_BYTES ? n / 2 : n; break;
      case DBTYPE_WSTR:
      case DBTYPE_BSTR:
        characters = destinationBase == DBTYPE_BYTES ? n / 4 : destinationBase == DBTYPE_STR ? n / 2 * 3 : n / 2;
        break;
      case DBTYPE_BYTES: characters = destinationBase == DBTYPE_BYTES ? n : 2 * n; break;
      case DBTYPE_VARNUMERIC: characters = 41; break;
      default: return E_INVALIDARG;
    }
  }
  if (destinationBase == DBTYPE_VARNUMERIC) characters = 3 + MAXNUMERICLEN;
  *destinationLength = destinationBase == DBTYPE_WSTR ? characters * 2 + terminator : characters + terminator;
  return S_OK;
}

}  // namespace zib::convert
