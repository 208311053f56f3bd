// Conversion matrix: one row per source type listing the destinations the
// published library tables allow. Every type converts to itself.
#include "convert/type_table.h"

#include <array>

#include "zibtypesizes.h"

namespace zib::convert {
namespace {

enum TypeIndex : uint8_t {
  tiEmpty, tiNull, tiI1, tiI2, tiI4, tiI8, tiUI1, tiUI2, tiUI4, tiUI8, tiR4, tiR8, tiCY, tiDecimal, tiNumeric,
  tiVarNumeric, tiBool, tiDate, tiDBDate, tiDBTime, tiDBTimestamp, tiFiletime, tiStr, tiWStr, tiBStr, tiBytes,
  tiGuid, tiVariant, tiError, tiUnknown, tiDispatch, tiCount
};

constexpr uint64_t Bit(TypeIndex i) { return uint64_t(1) << i; }

constexpr uint64_t kNumbers = Bit(tiI1) | Bit(tiI2) | Bit(tiI4) | Bit(tiI8) | Bit(tiUI1) | Bit(tiUI2) | Bit(tiUI4) |
                              Bit(tiUI8) | Bit(tiR4) | Bit(tiR8) | Bit(tiCY) | Bit(tiDecimal) | Bit(tiNumeric) |
                              Bit(tiVarNumeric);
constexpr uint64_t kStrings = Bit(tiStr) | Bit(tiWStr) | Bit(tiBStr);
constexpr uint64_t kDates = Bit(tiDate) | Bit(tiDBDate) | Bit(tiDBTime) | Bit(tiDBTimestamp);
// Any value may be bound as empty or null: nothing is written.
constexpr uint64_t kNothing = Bit(tiEmpty) | Bit(tiNull);
constexpr uint64_t kCommon = kNumbers | Bit(tiBool) | kStrings | kDates | Bit(tiVariant) | kNothing;
constexpr uint64_t kAll = (uint64_t(1) << tiCount) - 1;

struct TypeRecord {
  DBTYPE Type;
  uint64_t Targets;
  bool PlainCopy = false;  // every bit pattern is a valid value: same-type conversion is a copy
};

constexpr TypeRecord kTypes[tiCount] = {
    {DBTYPE_EMPTY,
     kNumbers | Bit(tiBool) | kStrings | Bit(tiDate) | Bit(tiDBTimestamp) | Bit(tiFiletime) | Bit(tiBytes) |
         Bit(tiGuid) | Bit(tiVariant) | kNothing},
    {DBTYPE_NULL, Bit(tiNull) | Bit(tiVariant)},
    {DBTYPE_I1, kCommon, true},
    {DBTYPE_I2, kCommon, true},
    {DBTYPE_I4, kCommon | Bit(tiBytes), true},
    {DBTYPE_I8, kCommon | Bit(tiBytes) | Bit(tiFiletime), true},
    {DBTYPE_UI1, kCommon, true},
    {DBTYPE_UI2, kCommon, true},
    {DBTYPE_UI4, kCommon | Bit(tiBytes), true},
    {DBTYPE_UI8, kCommon | Bit(tiBytes) | Bit(tiFiletime), true},
    {DBTYPE_R4, kCommon, true},
    {DBTYPE_R8, kCommon, true},
    {DBTYPE_CY, kCommon, true},
    {DBTYPE_DECIMAL, kCommon},
    {DBTYPE_NUMERIC, kCommon},
    {DBTYPE_VARNUMERIC, kCommon},
    {DBTYPE_BOOL, kNumbers | Bit(tiBool) | kStrings | Bit(tiDate) | Bit(tiVariant) | kNothing},
    {DBTYPE_DATE, kCommon | Bit(tiFiletime), true},
    {DBTYPE_DBDATE, kDates | Bit(tiFiletime) | kStrings | Bit(tiVariant) | kNothing},
    {DBTYPE_DBTIME, kDates | Bit(tiFiletime) | kStrings | Bit(tiVariant) | kNothing},
    {DBTYPE_DBTIMESTAMP, kDates | Bit(tiFiletime) | kStrings | Bit(tiVariant) | kNothing},
    {DBTYPE_FILETIME,
     kDates | Bit(tiFiletime) | Bit(tiI8) | Bit(tiUI8) | kStrings | Bit(tiVariant) | kNothing, true},
    {DBTYPE_STR, kCommon | Bit(tiFiletime) | Bit(tiBytes) | Bit(tiGuid)},
    {DBTYPE_WSTR, kCommon | Bit(tiFiletime) | Bit(tiBytes) | Bit(tiGuid)},
    {DBTYPE_BSTR, kCommon | Bit(tiFiletime) | Bit(tiBytes) | Bit(tiGuid)},
    {DBTYPE_BYTES,
     Bit(tiBytes) | Bit(tiI4) | Bit(tiUI4) | Bit(tiI8) | Bit(tiUI8) | kStrings | Bit(tiGuid) | Bit(tiVariant) |
         kNothing},
    {DBTYPE_GUID, Bit(tiGuid) | Bit(tiBytes) | kStrings | Bit(tiVariant) | kNothing, true},
    {DBTYPE_VARIANT, kAll},
    {DBTYPE_ERROR, Bit(tiError) | Bit(tiBStr) | Bit(tiWStr) | Bit(tiVariant) | kNothing, true},
    {DBTYPE_IUNKNOWN, Bit(tiUnknown) | Bit(tiDispatch) | Bit(tiVariant) | kNothing},
    {DBTYPE_IDISPATCH, Bit(tiUnknown) | Bit(tiDispatch) | Bit(tiVariant) | kNothing},
};

constexpr uint8_t kNoIndex = 0xFF;

// DBTYPE code (below 256) to its row in kTypes.
constexpr std::array<uint8_t, 256> kIndexOfType = [] {
  std::array<uint8_t, 256> index{};
  index.fill(kNoIndex);
  for (uint8_t i = 0; i < tiCount; ++i) index[kTypes[i].Type] = i;
  return index;
}();

uint8_t IndexOf(DBTYPE type) { return type < kIndexOfType.size() ? kIndexOfType[type] : kNoIndex; }

constexpr DBTYPE kModifiers = DBTYPE_BYREF | DBTYPE_ARRAY | DBTYPE_VECTOR | DBTYPE_RESERVED;

bool CanConvertBase(DBTYPE source, DBTYPE destination) {
  uint8_t from = IndexOf(source), to = IndexOf(destination);
  if (from == kNoIndex || to == kNoIndex) return false;
  return (kTypes[from].Targets >> to) & 1;
}

// Destinations a null value may be bound to beyond the conversions above:
// long text and bytes are bound as IUNKNOWN (a storage object), and a null
// value of such a column is simply null.
struct NullBinding {
  DBTYPE Source;
  DBTYPE Destination;
};
constexpr NullBinding kNullBindings[] = {
    {DBTYPE_STR, DBTYPE_IUNKNOWN},
    {DBTYPE_WSTR, DBTYPE_IUNKNOWN},
    {DBTYPE_BYTES, DBTYPE_IUNKNOWN},
};

// Element types a DBTYPE_ARRAY (SAFEARRAY) may carry.
bool IsArrayElementType(DBTYPE type) {
  switch (type) {
    case DBTYPE_I1: case DBTYPE_I2: case DBTYPE_I4: case DBTYPE_I8: case DBTYPE_UI1: case DBTYPE_UI2:
    case DBTYPE_UI4: case DBTYPE_UI8: case DBTYPE_R4: case DBTYPE_R8: case DBTYPE_CY: case DBTYPE_DECIMAL:
    case DBTYPE_BOOL: case DBTYPE_DATE: case DBTYPE_BSTR: case DBTYPE_VARIANT: case DBTYPE_ERROR:
    case DBTYPE_IUNKNOWN: case DBTYPE_IDISPATCH:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool CanConvertNull(DBTYPE source, DBTYPE destination) {
  if (CanConvertTypes(source, destination)) return true;
  if ((source | destination) & kModifiers) return false;
  for (const NullBinding& binding : kNullBindings)
    if (binding.Source == source && binding.Destination == destination) return true;
  return false;
}

DBLENGTH FixedSizeOf(DBTYPE type) {
  // Read from the shared size table once, at compile time, by conversion row.
  // The 7 bytes of VARNUMERIC are what a column reserves; a converted value
  // is as long as its digits need.
  static constexpr auto kFixedSizes = [] {
    std::array<DBLENGTH, tiCount> sizes{};
    for (uint8_t i = 0; i < tiCount; ++i) {
      int32_t size = kTypes[i].Type == DBTYPE_VARNUMERIC ? -1 : DBTypeFixedSize(kTypes[i].Type);
      sizes[i] = size > 0 ? static_cast<DBLENGTH>(size) : 0;
    }
    return sizes;
  }();
  uint8_t i = IndexOf(type);
  return i == kNoIndex ? 0 : kFixedSizes[i];
}

bool IsPlainCopy(DBTYPE type) {
  uint8_t i = IndexOf(type);
  return i != kNoIndex && kTypes[i].PlainCopy;
}

bool CanConvertTypes(DBTYPE source, DBTYPE destination) {
  // Base types without modifiers, the common case: the matrix alone answers.
  if (((source | destination) & ~DBTYPE(0xFF)) == 0) return CanConvertBase(source, destination);
  // Vectors are not converted; the reserved bit is never valid.
  if ((source | destination) & (DBTYPE_VECTOR | DBTYPE_RESERVED)) return false;
  DBTYPE sourceBase = source & ~kModifiers, destinationBase = destination & ~kModifiers;
  if (source & DBTYPE_ARRAY || destination & DBTYPE_ARRAY) {
    if ((source | destination) & DBTYPE_BYREF) return false;
    if (source & DBTYPE_ARRAY && destination & DBTYPE_ARRAY)
      return sourceBase == destinationBase && IsArrayElementType(sourceBase);
    if (source & DBTYPE_ARRAY) return destination == DBTYPE_VARIANT && IsArrayElementType(sourceBase);
    return source == DBTYPE_VARIANT && IsArrayElementType(destinationBase);
  }
  if (source & DBTYPE_BYREF && (sourceBase == DBTYPE_EMPTY || sourceBase == DBTYPE_NULL)) return false;
  if (destination & DBTYPE_BYREF) {
    switch (destinationBase) {
      case DBTYPE_STR: case DBTYPE_WSTR: case DBTYPE_BYTES: case DBTYPE_VARNUMERIC:
        break;
      default:
        return false;
    }
  }
  return CanConvertBase(sourceBase, destinationBase);
}

}  // namespace zib::convert
