// Moving values between rows and consumer buffers through accessors: the
// accessor-related operations of TOleDbRowsetData.
#include <cstring>

#include "OleDbBlobStream.h"
#include "OleDbDataConvert.h"
#include "OleDbFastMove.h"
#include "OleDbMessages.h"
#include "OleDbRowsetDataModel.h"
#include "oleauto.h"
#include "ziboledb.h"
#include "zibtypesizes.h"

namespace {

// Consumer buffers carry no alignment promise.
template <class T>
T LoadAt(const void* base, DBBYTEOFFSET offset) {
  T value;
  std::memcpy(&value, static_cast<const BYTE*>(base) + offset, sizeof(T));
  return value;
}

template <class T>
void StoreAt(void* base, DBBYTEOFFSET offset, const T& value) {
  std::memcpy(static_cast<BYTE*>(base) + offset, &value, sizeof(T));
}

// Row buffers and consumer buffers keep no alignment: units are loaded four
// at a time through memcpy, and a word with a zero unit is looked at unit by unit.
size_t WideUnits(const void* text, size_t maxUnits) {
  const auto* bytes = static_cast<const BYTE*>(text);
  size_t n = 0;
  for (uint64_t word; n + 4 <= maxUnits; n += 4) {
    std::memcpy(&word, bytes + 2 * n, sizeof(word));
    if ((word - 0x0001000100010001ull) & ~word & 0x8000800080008000ull) break;
  }
  for (char16_t unit; n < maxUnits; ++n) {
    std::memcpy(&unit, bytes + 2 * n, sizeof(unit));
    if (unit == 0) break;
  }
  return n;
}

// Bytes of a stored value of variable type, up to its terminator; the
// column's storage size for the others.
DBLENGTH VariableLength(const TOleDbColumn& column, const TOleDbColumnBuffer& value) {
  switch (column.Type) {
    case DBTYPE_STR: return strnlen(static_cast<const char*>(value.Data), value.Size);
    case DBTYPE_WSTR: return WideUnits(value.Data, value.Size / 2) * 2;
    case DBTYPE_BSTR: {
      BSTR text;
      std::memcpy(&text, value.Data, sizeof(text));
      return SysStringByteLen(text);
    }
    default: return value.Size;
  }
}

inline DBLENGTH StoredLength(const TOleDbColumn& column, const TOleDbColumnBuffer& value) {
  const DBTYPE type = column.Type;
  return type == DBTYPE_STR || type == DBTYPE_WSTR || type == DBTYPE_BSTR ? VariableLength(column, value) : value.Size;
}

}  // namespace

DBLENGTH ValueLength(const DBBINDING& binding, const void* value) {
  const size_t limit = binding.cbMaxLen > 0 ? binding.cbMaxLen : SIZE_MAX;
  switch (binding.wType) {
    case DBTYPE_STR: return strnlen(static_cast<const char*>(value), limit);
    case DBTYPE_WSTR: return WideUnits(value, limit / 2) * 2;
    case DBTYPE_BSTR: {
      BSTR text;
      std::memcpy(&text, value, sizeof(text));
      return SysStringByteLen(text);
    }
    case DBTYPE_BYTES: return binding.cbMaxLen;
    default: return 0;
  }
}

namespace {

bool IsGoodStatus(DBSTATUS status) {
  return status == DBSTATUS_S_OK || status == DBSTATUS_S_TRUNCATED || status == DBSTATUS_S_ISNULL ||
         status == DBSTATUS_S_DEFAULT || status == DBSTATUS_S_IGNORE;
}


// What a stream's access mode becomes: write and read-write pass, anything else reads.
DWORD StreamMode(DWORD flags) { return flags == STGM_WRITE || flags == STGM_READWRITE ? flags : STGM_READ; }

}  // namespace

void TOleDbRowsetData::ConvertData(DBTYPE sourceType, DBTYPE destinationType, DBLENGTH sourceLength,
                                   DBLENGTH& destinationLength, const void* source, void* destination,
                                   DBLENGTH destinationMaxLength, DBSTATUS& status, BYTE precision, BYTE scale) {
  IDataConvert* converter = OleDbDataConvert();
  if (!converter) NotImplemented("TOleDbRowsetData.ConvertData");
  destinationLength = 0;
  status = DBSTATUS_S_OK;
  const HRESULT hr =
      converter->DataConvert(sourceType, destinationType, sourceLength, &destinationLength, const_cast<void*>(source),
                             destination, destinationMaxLength, DBSTATUS_S_OK, &status, precision, scale, 0);
  if (hr == S_OK) return;
  // A value that cannot be converted fails its binding, not the whole row.
  if (hr == DB_E_ERRORSOCCURRED || hr == DB_E_UNSUPPORTEDCONVERSION) {
    if (IsGoodStatus(status)) status = DBSTATUS_E_CANTCONVERTVALUE;
    return;
  }
  OleDbError(hr);
}

bool TOleDbRowsetData::GetColumnToBinding(TOleDbTransferKind kind, uint32_t rowData, void* buffer,
                                          const DBBINDING& binding, const TOleDbColumn& column) {
  TOleDbColumnBuffer value;
  GetColumnBuffer(kind, rowData, value, column);
  // The hot path: a value of its own type, or as text, moved without the library.
  if (!value.IsNull && (binding.wType == column.Type || binding.wType == DBTYPE_WSTR) &&
      (binding.dwPart & DBPART_VALUE) && binding.dwMemOwner != DBMEMOWNER_PROVIDEROWNED && !column.IsLong()) {
    DBLENGTH length;
    DBSTATUS status;
    const TSameTypeMover mover = binding.wType == column.Type ? SameTypeMover(column.Type) : WideTextMover(column.Type);
    if (mover && mover({value.Data, StoredLength(column, value), static_cast<BYTE*>(buffer) + binding.obValue,
                        binding.cbMaxLen, binding.bPrecision, binding.bScale},
                       length, status)) {
      if (binding.dwPart & DBPART_LENGTH) StoreAt(buffer, binding.obLength, length);
      if (binding.dwPart & DBPART_STATUS) StoreAt(buffer, binding.obStatus, status);
      return IsGoodStatus(status);
    }
  }
  return MoveColumnToBinding(rowData, buffer, binding, column, value);
}

bool TOleDbRowsetData::MoveColumnToBinding(uint32_t rowData, void* buffer, const DBBINDING& binding,
                                           const TOleDbColumn& column, const TOleDbColumnBuffer& value) {
  DBSTATUS status = DBSTATUS_S_OK;
  DBLENGTH length = 0;
  bool hasLength = true;
  const bool wantsValue = binding.dwPart & DBPART_VALUE;
  if (value.IsNull) {
    // Value and length stay as the consumer left them.
    status = DBSTATUS_S_ISNULL;
    hasLength = false;
  } else if (binding.dwMemOwner == DBMEMOWNER_PROVIDEROWNED) {
    NotImplemented(OleDbMessage(omProviderOwnedBindings));
  } else if (column.IsLong()) {
    if (binding.wType == DBTYPE_IUNKNOWN) {
      std::unique_ptr<TOleDbStream> stream;
      if (!binding.pObject)
        status = DBSTATUS_E_BADACCESSOR;
      else if (!(stream = GetLongDataStream(column, rowData, StreamMode(binding.pObject->dwFlags))))
        status = DBSTATUS_E_CANTCREATE;
      else {
        length = stream->Size();
        if (wantsValue) {
          ISequentialStream* object = CreateBlobStream(std::move(stream));
          void* answer = nullptr;
          const HRESULT hr = object->QueryInterface(binding.pObject->iid, &answer);
          object->Release();
          if (FAILED(hr) || !answer) OleDbError(E_NOINTERFACE);
          StoreAt(buffer, binding.obValue, answer);
        }
      }
    } else if (binding.wType == DBTYPE_BYTES) {
      std::unique_ptr<TOleDbStream> stream = GetLongDataStream(column, rowData, STGM_READ);
      if (!stream) {
        status = DBSTATUS_E_CANTCREATE;
      } else {
        length = stream->Size();
        if (wantsValue) {
          BYTE* out = static_cast<BYTE*>(buffer) + binding.obValue;
          size_t room = size_t(std::min<uint64_t>(length, binding.cbMaxLen)), done = 0;
          while (done < room) {
            const size_t got = stream->Read(out + done, room - done);
            if (got == 0) break;
            done += got;
          }
          if (length > binding.cbMaxLen) status = DBSTATUS_S_TRUNCATED;
        }
      }
    } else {
      status = DBSTATUS_E_CANTCONVERTVALUE;
    }
  } else {
    const DBLENGTH sourceLength = StoredLength(column, value);
    if (wantsValue) {
      ConvertData(column.Type, binding.wType, sourceLength, length, value.Data,
                  static_cast<BYTE*>(buffer) + binding.obValue, binding.cbMaxLen, status, binding.bPrecision,
                  binding.bScale);
    } else if (binding.wType == column.Type) {
      length = sourceLength;
    } else if (binding.wType == DBTYPE_STR || binding.wType == DBTYPE_WSTR || binding.wType == DBTYPE_BYTES) {
      // The length the value would have: converted into no room at all.
      BYTE nothing[sizeof(char16_t)];
      ConvertData(column.Type, binding.wType, sourceLength, length, value.Data, nothing, 0, status,
                  binding.bPrecision, binding.bScale);
      if (status == DBSTATUS_S_TRUNCATED || status == DBSTATUS_E_DATAOVERFLOW) status = DBSTATUS_S_OK;
    } else {
      const int32_t fixed = (binding.wType & DBTYPE_BYREF) ? int32_t(sizeof(void*)) : DBTypeFixedSize(binding.wType);
      length = fixed > 0 ? DBLENGTH(fixed) : sourceLength;
    }
  }
  if (hasLength && (binding.dwPart & DBPART_LENGTH)) StoreAt(buffer, binding.obLength, length);
  if (binding.dwPart & DBPART_STATUS) StoreAt(buffer, binding.obStatus, status);
  return IsGoodStatus(status);
}

HRESULT TOleDbRowsetData::GetRowToAccessor(TOleDbTransferKind kind, uint32_t rowData, void* buffer,
                                           const TOleDbAccessor& accessor) {
  const size_t count = accessor.BindingCount();
  if (count == 0) return S_OK;
  // Every ordinal is checked before anything is written.
  const TOleDbColumn* const* columns = accessor.BoundColumns(*FColumns);
  if (!columns) OleDbError(DB_E_BADORDINAL);
  const DBBINDING* bindings = accessor.Bindings();
  size_t failed = 0;
  for (size_t i = 0; i < count; ++i)
    if (!GetColumnToBinding(kind, rowData, buffer, bindings[i], *columns[i])) ++failed;
  return zib::ErrorsOccurredResult(failed, count);
}

bool TOleDbRowsetData::SetColumnFromBinding(uint32_t rowData, void* buffer, const DBBINDING& binding,
                                            const TOleDbColumn& column) {
  if (binding.dwMemOwner == DBMEMOWNER_PROVIDEROWNED) NotImplemented(OleDbMessage(omProviderOwnedBindings));
  DBSTATUS status = (binding.dwPart & DBPART_STATUS) ? LoadAt<DBSTATUS>(buffer, binding.obStatus) : DBSTATUS_S_OK;
  // A bookmark is the row's identity: it is read, never written.
  if (column.IsBookmark() && status != DBSTATUS_S_IGNORE) status = DBSTATUS_E_PERMISSIONDENIED;
  switch (status) {
    case DBSTATUS_S_OK: {
      // Without a value part there is nothing to write.
      if (!(binding.dwPart & DBPART_VALUE)) break;
      const void* value = static_cast<const BYTE*>(buffer) + binding.obValue;
      const int32_t fixed = DBTypeFixedSize(binding.wType);
      DBLENGTH length = fixed > 0 ? DBLENGTH(fixed)
                        : (binding.dwPart & DBPART_LENGTH) ? LoadAt<DBLENGTH>(buffer, binding.obLength)
                                                           : 0;
      if (length < 1) length = ValueLength(binding, value);
      TOleDbColumnBuffer target;
      GetColumnBuffer(tkCurrent, rowData, target, column);
      DBLENGTH written = 0;
      if (binding.wType != column.Type ||
          !MoveSameType(column.Type, value, length, target.Data, target.Size, column.Precision, column.Scale, written,
                        status))
        ConvertData(binding.wType, column.Type, length, written, value, target.Data, target.Size, status,
                    column.Precision, column.Scale);
      // A value written into a null column is no longer null.
      if (status == DBSTATUS_S_OK || status == DBSTATUS_S_TRUNCATED) SetColumnState(rowData, column, status, cstValue);
      break;
    }
    case DBSTATUS_S_ISNULL:
      SetColumnState(rowData, column, status, cstNull);
      break;
    case DBSTATUS_S_DEFAULT:
      SetColumnState(rowData, column, status, cstDefault);
      break;
    case DBSTATUS_S_IGNORE:
    case DBSTATUS_E_PERMISSIONDENIED:
      break;
    default:
      status = DBSTATUS_E_BADSTATUS;
  }
  if (binding.dwPart & DBPART_STATUS) StoreAt(buffer, binding.obStatus, status);
  return IsGoodStatus(status);
}

HRESULT TOleDbRowsetData::SetRowFromAccessor(uint32_t rowData, void* buffer, const TOleDbAccessor& accessor) {
  const size_t count = accessor.BindingCount();
  if (count == 0) {
    for (size_t i = 0; i < FColumns->Count(); ++i) {
      const TOleDbColumn& column = *FColumns->Item(i);
      if (column.IsBookmark()) continue;
      DBSTATUS status = DBSTATUS_S_DEFAULT;
      SetColumnState(rowData, column, status, cstDefault);
    }
    return S_OK;
  }
  const TOleDbColumn* const* columns = accessor.BoundColumns(*FColumns);
  if (!columns) OleDbError(DB_E_BADORDINAL);
  const DBBINDING* bindings = accessor.Bindings();
  size_t failed = 0;
  for (size_t i = 0; i < count; ++i)
    if (!SetColumnFromBinding(rowData, buffer, bindings[i], *columns[i])) ++failed;
  return zib::ErrorsOccurredResult(failed, count);
}

std::unique_ptr<TOleDbStream> TOleDbRowsetData::GetLongDataStream(const TOleDbColumn&, uint32_t, DWORD) {
  return nullptr;
}

ISequentialStream* TOleDbRowsetData::CreateBlobStream(std::unique_ptr<TOleDbStream> stream) {
  auto* object = new TOleDbBlobStream(std::move(stream));
  object->AddRef();
  return object;
}
