// The fixed byte size of each DBTYPE in a row buffer; -1 for variable length.
// The one table: the provider framework sizes columns by it and the
// conversion library the values it writes.
#pragma once

#include <cstdint>

#include "oledb.h"

// A type code between DBTYPE_HCHAPTER and DBTYPE_PROPVARIANT that the
// standard headers leave unnamed; the table gives it 8 bytes.
inline constexpr DBTYPE DBTYPE_UNNAMED_137 = 137;

struct TDBTypeSize {
  DBTYPE Type;
  int32_t Size;
};

// Pointers, handles and variants take their native 64-bit sizes, the sizes the
// conversion library writes.
inline constexpr TDBTypeSize DBTypeSizes[] = {
    {DBTYPE_I1, 1},
    {DBTYPE_UI1, 1},
    {DBTYPE_I2, 2},
    {DBTYPE_BOOL, 2},
    {DBTYPE_UI2, 2},
    {DBTYPE_I4, 4},
    {DBTYPE_R4, 4},
    {DBTYPE_ERROR, 4},
    {DBTYPE_UI4, 4},
    {DBTYPE_BSTR, sizeof(BSTR)},
    {DBTYPE_IDISPATCH, sizeof(void*)},
    {DBTYPE_IUNKNOWN, sizeof(void*)},
    {DBTYPE_HCHAPTER, sizeof(HCHAPTER)},
    {DBTYPE_R8, 8},
    {DBTYPE_CY, 8},
    {DBTYPE_DATE, 8},
    {DBTYPE_I8, 8},
    {DBTYPE_UI8, 8},
    {DBTYPE_FILETIME, 8},
    {DBTYPE_UNNAMED_137, 8},
    {DBTYPE_DBDATE, 6},
    {DBTYPE_DBTIME, 6},
    {DBTYPE_VARNUMERIC, 7},
    {DBTYPE_DECIMAL, 16},
    {DBTYPE_GUID, 16},
    {DBTYPE_DBTIMESTAMP, 16},
    {DBTYPE_VARIANT, sizeof(VARIANT)},
    {DBTYPE_PROPVARIANT, sizeof(VARIANT)},
    {DBTYPE_NUMERIC, 19},
    // The modifiers alone: a SAFEARRAY pointer, a pointer.
    {DBTYPE_ARRAY, sizeof(void*)},
    {DBTYPE_BYREF, sizeof(void*)},
};

namespace zib::detail {

// The table indexed by type for the codes below 256, which are nearly all;
// sizes are asked per value on hot paths.
struct TSmallTypeSizes {
  int32_t Size[256];
  constexpr TSmallTypeSizes() : Size{} {
    for (int32_t& size : Size) size = -1;
    for (const TDBTypeSize& row : DBTypeSizes)
      if (row.Type < 256) Size[row.Type] = row.Size;
  }
};
inline constexpr TSmallTypeSizes SmallTypeSizes;

}  // namespace zib::detail

constexpr int32_t DBTypeFixedSize(DBTYPE type) {
  if (type < 256) return zib::detail::SmallTypeSizes.Size[type];
  for (const TDBTypeSize& row : DBTypeSizes)
    if (row.Type == type) return row.Size;
  return -1;
}
