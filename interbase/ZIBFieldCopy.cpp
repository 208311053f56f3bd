// How one output column of a statement reaches its cell in a buffered row.
#include "ZIBFieldCopy.h"

#include <cstring>

#include "IBXSQLVAR.h"
#include "OleDbBufferedRowsetData.h"
#include "OleDbColumns.h"
#include "OleDbErrors.h"
#include "OleDbVariant.h"
#include "zibstreams.h"
#include "zibtext.h"

namespace {

// The column's size, precision and scale bound the result, and a failed conversion is raised by
// ConvertOrRaise.
void ConvertInto(DBTYPE sourceType, const void* source, DBLENGTH sourceLength, const TOleDbColumn& column,
                 BYTE* cell) {
  TBufferedRowsetData::ConvertOrRaise(sourceType, column.Type, sourceLength, source, cell, column.Size,
                                      column.Precision, column.Scale);
  // The reserved word of a DECIMAL is no part of its value: kept zero.
  if (column.Type == DBTYPE_DECIMAL) std::memset(cell, 0, sizeof(USHORT));
}

// A fixed-size value of sourceType: stored as it is when the column has that
// type, converted otherwise.
template <class T>
void StoreFixed(DBTYPE sourceType, T value, const TOleDbColumn& column, BYTE* cell) {
  // An int64 goes into an I8 column as it is, and into an R8 column by conversion.
  if (column.Type == sourceType) std::memcpy(cell, &value, sizeof(value));
  else ConvertInto(sourceType, &value, sizeof(value), column, cell);
}

// The bytes of a text entry as the entry reads them: a CHAR without its
// trailing blanks and control characters, a VARCHAR by its length.
std::string_view EntryText(const TIBXSQLVAR& field, bool trimmed) {
  const XSQLVAR& entry = *field.Entry();
  const char* data = entry.sqldata;
  // A VARYING entry starts with a 2-byte length followed by that many bytes. A length of 3
  // followed by "abc" reads as "abc".
  if (field.SQLType() == SQL_VARYING) {
    uint16_t length;
    std::memcpy(&length, data, sizeof(length));
    return {data + sizeof(length), length};
  }
  size_t length = size_t(entry.sqllen);
  // Trimming drops trailing bytes up to 32. For example, "ab  " of sqllen 4 reads as "ab".
  if (trimmed)
    while (length > 0 && static_cast<unsigned char>(data[length - 1]) <= 32) --length;
  return {data, length};
}

// Any byte of 0x80 or above makes the text non-ASCII, sending it through the variant path.
bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void StoreTextBlob(const TIBXSQLVAR& field, BYTE* cell) {
  // The field's text is read as UTF-8 into a new BSTR that the row then owns and FinalizeRow
  // frees. A failed allocation raises E_OUTOFMEMORY.
  const std::u16string text = zib::Utf8ToUtf16(field.AsText());
  BSTR value = SysAllocStringLen(text.data(), UINT(text.size()));
  if (!value) OleDbError(E_OUTOFMEMORY);
  std::memcpy(cell, &value, sizeof(value));
}

// The whole BLOB is read into memory. The cell keeps only its number in longValues, which
// GetLongDataStream looks up later.
void StoreBinaryBlob(const TIBXSQLVAR& field, BYTE* cell, TZIBLongValues& longValues) {
  TMemoryStream content;
  field.SaveBlob(content);
  const uint32_t number = longValues.Add(content.Bytes());
  std::memcpy(cell, &number, sizeof(number));
}

void StoreBoolean(const TIBXSQLVAR& field, const TOleDbColumn& column, BYTE* cell) {
  // Any nonzero first byte reads as true.
  const VARIANT_BOOL value = field.Entry()->sqldata[0] ? VARIANT_TRUE : VARIANT_FALSE;
  StoreFixed<VARIANT_BOOL>(DBTYPE_BOOL, value, column, cell);
}

void StoreOctets(const TIBXSQLVAR& field, const TOleDbColumn& column, BYTE* cell) {
  const std::string_view bytes = EntryText(field, false);
  // Bytes beyond the column's size are dropped.
  std::memcpy(cell, bytes.data(), std::min<size_t>(bytes.size(), column.Size));
}

}  // namespace

// Chooses the copy path once per column from the field's type and the column's type. Integers with
// scale -1 to -4 go as currency, as with a scale of -2. Scales below -4, such as -6, go as double,
// since currency holds four decimals.
TZIBFieldKind FieldKind(const TIBXSQLVAR& field, DBTYPE columnType) {
  const short scale = field.Entry()->sqlscale;
  switch (field.SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      if (columnType == DBTYPE_BYTES) return fkOctets;
      // Text becomes fkText only for a DBTYPE_STR column; any other column takes the variant path.
      return columnType == DBTYPE_STR ? fkText : fkVariant;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (scale == 0) return fkInteger;
      return scale >= -4 ? fkCurrency : fkDouble;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return fkDouble;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: return fkDate;
    // A BLOB shown as BSTR is a text BLOB, and every other BLOB is kept as binary.
    case SQL_BLOB: return columnType == DBTYPE_BSTR ? fkTextBlob : fkBinaryBlob;
    case SQL_BOOLEAN: return fkBoolean;
    default: return fkVariant;
  }
}

uint32_t TZIBLongValues::Add(std::string bytes) {
  // Numbers start at 1, so 0 never names a value. The third value added gets 3.
  FValues.push_back(std::move(bytes));
  return uint32_t(FValues.size());
}

const std::string* TZIBLongValues::Find(uint32_t number) const {
  // 0 and numbers past the last value give null.
  return number >= 1 && number <= FValues.size() ? &FValues[number - 1] : nullptr;
}

bool CopyField(const TZIBFieldCopy& copy, const TIBXSQLVAR& field, BYTE* cell, TZIBLongValues& longValues) {
  // A NULL field writes nothing and returns false, so the caller marks the cell null.
  if (field.IsNull()) return false;
  const TOleDbColumn& column = *copy.Column;
  switch (copy.Kind) {
    case fkText: {
      const std::string_view text = EntryText(field, true);
      // Other text takes the variant's way, which gives it the same bytes
      // when it is well-formed UTF-8.
      if (!IsAscii(text)) break;
      std::memcpy(cell, text.data(), text.size());
      // The column's size includes one byte for this zero, added by BuildColumns.
      cell[text.size()] = 0;
      return true;
    }
    case fkOctets: StoreOctets(field, column, cell); return true;
    case fkInteger:
      switch (field.SQLType()) {
        case SQL_INT64: {
          int64_t value;
          std::memcpy(&value, field.Entry()->sqldata, sizeof(value));
          StoreFixed<int64_t>(DBTYPE_I8, value, column, cell);
          return true;
        }
        case SQL_LONG: {
          int32_t value;
          std::memcpy(&value, field.Entry()->sqldata, sizeof(value));
          StoreFixed<int32_t>(DBTYPE_I4, value, column, cell);
          return true;
        }
        default: {
          int16_t value;
          std::memcpy(&value, field.Entry()->sqldata, sizeof(value));
          // The variant holds it as 32 bits; as 16 bits it is the same number.
          if (column.Type == DBTYPE_I2) std::memcpy(cell, &value, sizeof(value));
          else StoreFixed<int32_t>(DBTYPE_I4, value, column, cell);
          return true;
        }
      }
    case fkCurrency: {
      // The currency comes as a count of ten-thousandths, so 12.34 is 123400.
      const int64_t currency = field.AsCurrency();
      if (column.Type != DBTYPE_DECIMAL) {
        StoreFixed<int64_t>(DBTYPE_CY, currency, column, cell);
        return true;
      }
      // The library's DECIMAL of a currency: scale 4, the sign apart, the
      // count of ten-thousandths as the low 64 bits.
      DECIMAL value{};
      value.scale = 4;
      value.sign = currency < 0 ? DECIMAL_NEG : 0;
      // The magnitude is taken in unsigned arithmetic, so even the most negative value negates.
      // For example, -123400 gives a negative sign and Lo64 123400, that is -12.3400.
      value.Lo64 = currency < 0 ? 0 - uint64_t(currency) : uint64_t(currency);
      std::memcpy(cell, &value, sizeof(value));
      return true;
    }
    case fkDouble: {
      const double value = field.AsDouble();
      // Only floats of 4 bytes reach an R4 column: narrowing them back is exact.
      if (column.Type == DBTYPE_R4 && field.SQLType() == SQL_FLOAT) {
        const float single = float(value);
        std::memcpy(cell, &single, sizeof(single));
      } else {
        StoreFixed<double>(DBTYPE_R8, value, column, cell);
      }
      return true;
    }
    // Dates and times are stored as an OLE date double, converted when the column has another
    // type.
    case fkDate: StoreFixed<double>(DBTYPE_DATE, field.AsDateTime(), column, cell); return true;
    case fkTextBlob: StoreTextBlob(field, cell); return true;
    case fkBinaryBlob: StoreBinaryBlob(field, cell, longValues); return true;
    case fkBoolean: StoreBoolean(field, column, cell); return true;
    case fkVariant: break;
  }
  // Kinds without a direct move, and non-ASCII text, continue through the variant path.
  return CopyFieldAsVariant(copy, field, cell, longValues);
}

// BLOBs, octets and booleans keep their direct stores here. Every other kind goes through the
// field's variant and the library's conversion.
bool CopyFieldAsVariant(const TZIBFieldCopy& copy, const TIBXSQLVAR& field, BYTE* cell, TZIBLongValues& longValues) {
  if (field.IsNull()) return false;
  const TOleDbColumn& column = *copy.Column;
  switch (copy.Kind) {
    case fkTextBlob: StoreTextBlob(field, cell); return true;
    case fkBinaryBlob: StoreBinaryBlob(field, cell, longValues); return true;
    case fkOctets: StoreOctets(field, column, cell); return true;
    case fkBoolean: StoreBoolean(field, column, cell); return true;
    default: break;
  }
  TOleVariant value;
  static_cast<VARIANT&>(value) = field.AsVariant();
  // A variant that comes back NULL or empty counts as a NULL field.
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return false;
  // A VARIANT cell is cleared before the converted value is written into it.
  if (column.Type == DBTYPE_VARIANT) VariantClear(reinterpret_cast<VARIANT*>(cell));
  ConvertInto(DBTYPE_VARIANT, &value, sizeof(VARIANT), column, cell);
  return true;
}
