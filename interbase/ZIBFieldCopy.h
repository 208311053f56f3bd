// How one output column of a statement reaches its cell in a buffered row.
// The value is the one the column's variant would give, converted to the
// column's type; most types move from the descriptor entry straight into the
// row's layout, without a VARIANT, a BSTR or a heap allocation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oledb.h"

class TIBXSQLVAR;
class TOleDbColumn;

// What the column's variant would hold, and so where a direct move starts.
enum TZIBFieldKind : BYTE {
  fkText,        // text as STR: the bytes themselves (through the variant when not ASCII)
  fkOctets,      // text of character set OCTETS as BYTES: the bytes as stored
  fkInteger,     // a scale 0 integer (VT_I4, or VT_I8 for 64 bits)
  fkCurrency,    // scale -1 to -4 (VT_CY)
  fkDouble,      // floating types and scales below -4 (VT_R8)
  fkDate,        // dates, times and timestamps (VT_DATE)
  fkTextBlob,    // a text BLOB's content as a BSTR
  fkBinaryBlob,  // a binary BLOB's content, kept aside (long column)
  fkBoolean,     // Firebird's BOOLEAN as a VARIANT_BOOL (entries have no variant of it)
  fkVariant,     // anything else: through the entry's variant
};

struct TZIBFieldCopy {
  TZIBFieldKind Kind = fkVariant;
  const TOleDbColumn* Column = nullptr;
  ULONG Offset = 0;  // of the cell in the row
};

TZIBFieldKind FieldKind(const TIBXSQLVAR& field, DBTYPE columnType);

// The contents of binary BLOBs of one rowset, named in their cells by number.
class TZIBLongValues {
 public:
  // The number a cell keeps (never 0).
  uint32_t Add(std::string bytes);
  // None for a number that names nothing.
  const std::string* Find(uint32_t number) const;

 private:
  std::vector<std::string> FValues;
};

// Moves the current value of field into cell (the column's storage); false
// when the value is null (the cell is untouched). Values that a direct move
// cannot give exactly go through the entry's variant.
bool CopyField(const TZIBFieldCopy& copy, const TIBXSQLVAR& field, BYTE* cell, TZIBLongValues& longValues);
// The designed path, for every kind: the entry's variant converted to the
// column's type. BLOB kinds keep their content as CopyField does.
bool CopyFieldAsVariant(const TZIBFieldCopy& copy, const TIBXSQLVAR& field, BYTE* cell, TZIBLongValues& longValues);
