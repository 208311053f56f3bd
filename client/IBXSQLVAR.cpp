#include "IBXSQLVAR.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "IBBuffers.h"
#include "IBErrors.h"
#include "IBSQLTypes.h"
#include "IBXSQLDA.h"

TIBXSQLVAR::TIBXSQLVAR(TIBXSQLDA* Parent, TIBSQL* Query) : FParent(Parent), FQuery(Query) {}

TIBXSQLVAR::~TIBXSQLVAR() {
  GrowZeroed(FData, FDataSize, 0);
  GrowZeroed(FIndicator, sizeof(short), 0);
}

void TIBXSQLVAR::SetEntry(XSQLVAR* Entry) {
  FEntry = Entry;
  PointEntry();
}

void TIBXSQLVAR::SetName(const std::string& Name, int Index) {
  FName = Name;
  FIndex = Index;
}

// The library reads and writes through the entry's pointers; they always
// name this object's buffers.
void TIBXSQLVAR::PointEntry() {
  FEntry->sqldata = FData;
  FEntry->sqlind = FIndicator;
}

void TIBXSQLVAR::SetIndicator(bool Present) {
  if (Present)
    GrowZeroed(FIndicator, 0, sizeof(short));
  else
    GrowZeroed(FIndicator, sizeof(short), 0);
  PointEntry();
}

void TIBXSQLVAR::PrepareBuffer() {
  FDescribedType = SQLType();
  const TIBSQLTypeInfo* type = FindSQLType(FEntry->sqltype);
  if (!type) RaiseClientError(ceUnknownSQLDataType, {FEntry->sqltype & ~1});
  size_t length = FEntry->sqllen > 0 ? static_cast<size_t>(FEntry->sqllen) : 0;
  size_t bytes = length + static_cast<size_t>(type->ExtraBytes);
  if (bytes == 0) bytes = 1;
  GrowZeroed(FData, 0, bytes);
  FDataSize = bytes;
  SetIndicator(IsNullable());
}

template <class F>
void TIBXSQLVAR::ForEachSameName(F&& Apply) {
  if (FName.empty() || !FParent->HasSharedNames()) {
    Apply(*this);
    FModified = true;
    return;
  }
  for (int i = 0; i < FParent->Count(); ++i) {
    TIBXSQLVAR& other = FParent->Vars(i);
    if (&other == this || (!FName.empty() && other.FName == FName)) {
      Apply(other);
      other.FModified = true;
    }
  }
}

bool TIBXSQLVAR::IsNull() const { return IsNullable() && FIndicator && *FIndicator == -1; }

void TIBXSQLVAR::SetIsNull(bool Value) {
  if (Value) {
    if (!IsNullable()) SetIsNullable(true);
    ForEachSameName([](TIBXSQLVAR& v) {
      if (v.IsNullable()) *v.FIndicator = -1;
    });
  } else if (IsNullable()) {
    ForEachSameName([](TIBXSQLVAR& v) {
      if (v.IsNullable()) *v.FIndicator = 0;
    });
  }
}

void TIBXSQLVAR::SetIsNullable(bool Value) {
  ForEachSameName([Value](TIBXSQLVAR& v) {
    if (v.IsNullable() == Value) return;
    if (Value)
      v.FEntry->sqltype = static_cast<ISC_SHORT>(v.FEntry->sqltype | 1);
    else
      v.FEntry->sqltype = static_cast<ISC_SHORT>(v.FEntry->sqltype & ~1);
    v.SetIndicator(Value);
  });
}

void TIBXSQLVAR::StoreValue(short SQLType, short Scale, short Length, const void* Bytes, size_t BufferSize) {
  SetIsNull(false);
  ForEachSameName([&](TIBXSQLVAR& v) {
    v.FEntry->sqltype = static_cast<ISC_SHORT>(SQLType | (v.FEntry->sqltype & 1));
    v.FEntry->sqlscale = Scale;
    v.FEntry->sqllen = Length;
    if (v.FDataSize == BufferSize) {
      std::memset(v.FData, 0, BufferSize);
    } else {
      GrowZeroed(v.FData, 0, BufferSize);
      v.FDataSize = BufferSize;
    }
    std::memcpy(v.FData, Bytes, static_cast<size_t>(Length));
    v.PointEntry();
  });
}

// The library converts the text to the parameter's type. A DB_KEY keeps its
// type and buffer: a shorter text fills the rest of the key with zeros (the
// bytes AsText drops from the end of a key read as text).
void TIBXSQLVAR::StoreText(const std::string& Value) {
  // The length travels in the entry's 16-bit sqllen.
  if (Value.size() > static_cast<size_t>(SHRT_MAX)) RaiseClientError(ceInvalidDataConversion);
  SetIsNull(false);
  const int nullFlag = FEntry->sqltype & 1;
  ForEachSameName([&](TIBXSQLVAR& v) {
    if (v.FName == "DB_KEY" || v.FName == "RDB$DB_KEY") {
      size_t length = static_cast<size_t>(std::max<short>(v.FEntry->sqllen, 0));
      std::memset(v.FData, 0, v.FDataSize);
      std::memcpy(v.FData, Value.data(), std::min({length, Value.size(), v.FDataSize}));
      return;
    }
    v.FEntry->sqltype = static_cast<ISC_SHORT>(SQL_TEXT | nullFlag);
    v.FEntry->sqlscale = 0;
    v.FEntry->sqllen = static_cast<ISC_SHORT>(Value.size());
    // The buffer only grows: texts of changing lengths reuse it.
    if (v.FDataSize < Value.size() + 1) {
      GrowZeroed(v.FData, v.FDataSize, Value.size() + 1);
      v.FDataSize = Value.size() + 1;
    }
    std::memcpy(v.FData, Value.data(), Value.size());
    v.FData[Value.size()] = 0;
    v.PointEntry();
  });
}
