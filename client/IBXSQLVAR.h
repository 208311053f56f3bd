// One entry of a descriptor area: a statement parameter or an output column.
// The entry itself lives in its area's block; the data buffer and the null
// indicator it points at are owned here.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <string>

#include "oleauto.h"

class TIBSQL;
class TIBXSQLDA;
class TStream;

class TIBXSQLVAR {
 public:
  TIBXSQLVAR(TIBXSQLDA* Parent, TIBSQL* Query);
  ~TIBXSQLVAR();
  TIBXSQLVAR(const TIBXSQLVAR&) = delete;
  TIBXSQLVAR& operator=(const TIBXSQLVAR&) = delete;

  TIBXSQLDA* Parent() const { return FParent; }
  TIBSQL* Query() const { return FQuery; }
  int Index() const { return FIndex; }
  const std::string& Name() const { return FName; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  XSQLVAR* Entry() const { return FEntry; }
  // The data buffer; none when the value is null.
  char* DataAddress() const { return IsNull() ? nullptr : FData; }
  short DataSize() const { return FEntry->sqllen; }
  short SQLType() const { return static_cast<short>(FEntry->sqltype & ~1); }

  bool IsNull() const;
  void SetIsNull(bool Value);
  bool IsNullable() const { return (FEntry->sqltype & 1) != 0; }
  void SetIsNullable(bool Value);

  // Reads: a null value reads as 0, empty text or a null variant; a value
  // that does not convert raises client error 38.
  int32_t AsInt32() const;
  void SetAsInt32(int32_t Value);
  int64_t AsInt64() const;
  void SetAsInt64(int64_t Value);
  double AsDouble() const;
  void SetAsDouble(double Value);
  // Currency: a count of ten-thousandths.
  int64_t AsCurrency() const;
  void SetAsCurrency(int64_t Value);
  // OLE automation dates.
  DATE AsDateTime() const;
  void SetAsDateTime(DATE Value);
  void SetAsDate(DATE Value);
  void SetAsTime(DATE Value);
  // The library's own date-time: also for DATE and TIME parameters, which
  // take its date or its time of day.
  void SetAsTimestamp(const ISC_TIMESTAMP& Value);
  // A BOOLEAN parameter takes a boolean; any other takes 1 or 0.
  void SetAsBoolean(bool Value);
  std::string AsText() const;
  void SetAsText(const std::string& Value);
  // Bytes as they are: a BLOB's content, or the value of a text (octets)
  // parameter.
  void SetAsBytes(const void* Bytes, size_t Length);
  // The caller owns the variant (VariantClear).
  VARIANT AsVariant() const;
  void SetAsVariant(const VARIANT& Value);
  ISC_QUAD AsBlobId() const;
  void SetAsBlobId(const ISC_QUAD& Value);

  // The whole BLOB this entry names into Target; Source's whole content into
  // a new BLOB whose identifier the entry then holds.
  void SaveBlob(TStream& Target) const;
  void LoadBlob(TStream& Source);

  // Kept by the area: where the entry now lives, and the name it answers to.
  void SetEntry(XSQLVAR* Entry);
  void SetName(const std::string& Name, int Index);
  // After describing: a data buffer for the described type and length, and
  // an indicator exactly when the entry is nullable.
  void PrepareBuffer();

 private:
  // Every write reaches each entry of the area that has this entry's name.
  template <class F>
  void ForEachSameName(F&& Apply);
  // Gives the entry a new type (its own null flag kept), scale and length,
  // and a zeroed buffer of BufferSize bytes holding Bytes.
  void StoreValue(short SQLType, short Scale, short Length, const void* Bytes, size_t BufferSize);
  void StoreText(const std::string& Value);
  void SetAsByteArray(SAFEARRAY* Array);
  std::string BlobText() const;
  void SetBlobText(const std::string& Value);
  int Dialect() const;
  int64_t ScaledValue() const;
  void SetIndicator(bool Present);
  void PointEntry();

  TIBXSQLDA* FParent;
  TIBSQL* FQuery;
  int FIndex = 0;
  std::string FName;
  bool FModified = false;
  // The type the statement described, kept while values change the entry's.
  short FDescribedType = 0;
  XSQLVAR* FEntry = nullptr;
  char* FData = nullptr;
  size_t FDataSize = 0;
  short* FIndicator = nullptr;
};
