// InterBase type codes as OLE DB types.
#include "ZIBTypes.h"

#include "OleDbErrors.h"

namespace {

// How a code's subtype chooses among its types.
enum TSubRule : BYTE {
  srFixed,    // always Type
  srNumeric,  // DBTYPE_DECIMAL when the subtype is 1 or 2, else Type
  srSubOne,   // SubOneType when the subtype is 1, else Type
};

struct TIbTypeMap {
  int Code;
  DBTYPE Type;
  TSubRule Rule;
  DBTYPE SubOneType;
};

// SQL types of descriptor entries (the odd codes 449, 453 and 521 map like
// the even code below them), then field types of RDB$FIELDS.
constexpr TIbTypeMap IbTypes[] = {
    {448, DBTYPE_STR, srFixed, 0},           // SQL_VARYING
    {449, DBTYPE_STR, srFixed, 0},
    {452, DBTYPE_STR, srSubOne, DBTYPE_BYTES},  // SQL_TEXT; subtype 1: OCTETS
    {453, DBTYPE_STR, srSubOne, DBTYPE_BYTES},
    {480, DBTYPE_R8, srFixed, 0},            // SQL_DOUBLE
    {482, DBTYPE_R4, srFixed, 0},            // SQL_FLOAT
    {496, DBTYPE_I4, srNumeric, 0},          // SQL_LONG
    {500, DBTYPE_I2, srNumeric, 0},          // SQL_SHORT
    {510, DBTYPE_DATE, srFixed, 0},          // SQL_TIMESTAMP
    {520, DBTYPE_BYTES, srSubOne, DBTYPE_BSTR},  // SQL_BLOB; subtype 1: text
    {521, DBTYPE_BYTES, srSubOne, DBTYPE_BSTR},
    {530, DBTYPE_R8, srFixed, 0},            // SQL_D_FLOAT
    {540, DBTYPE_BYTES, srFixed, 0},         // SQL_ARRAY
    {550, DBTYPE_I8, srFixed, 0},            // SQL_QUAD
    {560, DBTYPE_DATE, srFixed, 0},          // SQL_TYPE_TIME
    {570, DBTYPE_DATE, srFixed, 0},          // SQL_TYPE_DATE
    {580, DBTYPE_I8, srNumeric, 0},          // SQL_INT64
    {32764, DBTYPE_BOOL, srFixed, 0},        // SQL_BOOLEAN (Firebird 3)
    {7, DBTYPE_I2, srNumeric, 0},            // SHORT
    {8, DBTYPE_I4, srNumeric, 0},            // LONG
    {9, DBTYPE_I8, srFixed, 0},              // QUAD
    {10, DBTYPE_R4, srFixed, 0},             // FLOAT
    {11, DBTYPE_R8, srFixed, 0},             // D_FLOAT
    {12, DBTYPE_DATE, srFixed, 0},           // DATE
    {13, DBTYPE_DATE, srFixed, 0},           // TIME
    {14, DBTYPE_STR, srSubOne, DBTYPE_BYTES},  // TEXT
    {15, DBTYPE_STR, srSubOne, DBTYPE_BYTES},
    {16, DBTYPE_I8, srNumeric, 0},           // INT64
    {27, DBTYPE_R8, srFixed, 0},             // DOUBLE
    {35, DBTYPE_DBTIMESTAMP, srFixed, 0},    // TIMESTAMP
    {37, DBTYPE_STR, srFixed, 0},            // VARYING
    {38, DBTYPE_STR, srFixed, 0},
    {40, DBTYPE_STR, srFixed, 0},            // CSTRING
    {41, DBTYPE_STR, srFixed, 0},
    {261, DBTYPE_BYTES, srSubOne, DBTYPE_BSTR},  // BLOB
    {23, DBTYPE_BOOL, srFixed, 0},           // BOOLEAN (Firebird 3)
};

struct TPrecision {
  DBTYPE Type;
  BYTE Precision;
};

constexpr TPrecision Precisions[] = {
    {DBTYPE_I2, 5},  {DBTYPE_I4, 7},       {DBTYPE_R4, 7},       {DBTYPE_R8, 15},
    {DBTYPE_I8, 15}, {DBTYPE_DECIMAL, 18}, {DBTYPE_NUMERIC, 18},
};

constexpr HRESULT UnexpectedType = static_cast<HRESULT>(0xFFFFFFFF);

}  // namespace

DBTYPE IbType2DBType(int type, int sub) {
  for (const TIbTypeMap& map : IbTypes) {
    if (map.Code != type) continue;
    switch (map.Rule) {
      case srNumeric: return sub == 1 || sub == 2 ? DBTYPE(DBTYPE_DECIMAL) : map.Type;
      case srSubOne: return sub == 1 ? DBTYPE(map.SubOneType) : DBTYPE(map.Type);
      case srFixed: return map.Type;
    }
  }
  OleDbError(UnexpectedType, "Valor inesperado em IbType2DBType(");
  return DBTYPE_EMPTY;
}

BYTE DBTypePrecision(DBTYPE type) {
  for (const TPrecision& p : Precisions)
    if (p.Type == type) return p.Precision;
  return 0;
}
