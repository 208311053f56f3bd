// Buffered rowset data.
#include "OleDbBufferedRowsetData.h"

#include <cstring>

#include "OleDbAssert.h"
#include "OleDbDataConvert.h"
#include "OleDbMessages.h"
#include "zibtypesizes.h"
#include "zibtext.h"

namespace {

// Values the runtime reads in place start on their natural boundary (wide
// text as UTF-16 units, variants and pointers); everything else is packed.
ULONG ColumnAlignment(DBTYPE type) {
  switch (type) {
    case DBTYPE_WSTR: return 2;
    case DBTYPE_VARIANT: case DBTYPE_PROPVARIANT: case DBTYPE_BSTR: case DBTYPE_IUNKNOWN: case DBTYPE_IDISPATCH:
      return 8;
    default: return 1;
  }
}

bool IsBookmarkType(DBTYPE type) { return type == DBTYPE_I4 || type == DBTYPE_UI4; }

}  // namespace

TBufferedRowsetData::TBufferedRowsetData() = default;

TBufferedRowsetData::~TBufferedRowsetData() { TBufferedRowsetData::Clear(); }

// ---- Layout and buffers ------------------------------------------------------------------

void TBufferedRowsetData::Prepare() { ComputeRowLayout(); }

void TBufferedRowsetData::ComputeRowLayout() {
  FColumnOffsets.clear();
  ULONG offset = 0;
  for (size_t i = 0; i < Columns().Count(); ++i) {
    const TOleDbColumn& column = *Columns().Item(i);
    const ULONG align = ColumnAlignment(column.Type);
    offset = (offset + align - 1) / align * align;
    FColumnOffsets.push_back(offset);
    offset += column.Size;
  }
  FRowSize = offset + TrailerSize;
  FNullWordCount = Columns().Count() > 32 ? (Columns().Count() + 31) / 32 : 0;
}

uint32_t TBufferedRowsetData::AllocateRowBuffer() {
  if (!FFreeBuffers.empty()) {
    const uint32_t buffer = FFreeBuffers.back();
    FFreeBuffers.pop_back();
    return buffer;
  }
  const uint32_t buffer = FBufferCount;
  if (buffer % BlockRows == 0) FBlocks.emplace_back(new BYTE[size_t(BlockRows) * FRowSize]());
  ++FBufferCount;
  if (FNullWordCount) FExternalNulls.resize(size_t(FBufferCount) * FNullWordCount);
  return buffer;
}

// Buffers go back to the pool; the blocks are freed with the data.
void TBufferedRowsetData::FreeRowBuffer(uint32_t buffer) {
  std::memset(BufferAddress(buffer), 0, FRowSize);
  FFreeBuffers.push_back(buffer);
}

uint32_t* TBufferedRowsetData::NullWords(uint32_t buffer) {
  if (FNullWordCount) return FExternalNulls.data() + size_t(buffer) * FNullWordCount;
  // Inline: the trailer's first word, which the row buffer may hold unaligned.
  return reinterpret_cast<uint32_t*>(BufferAddress(buffer) + FRowSize - TrailerSize);
}

void TBufferedRowsetData::InitRowNulls(uint32_t buffer) {
  const uint32_t fill = NewRowsStartNull ? 0xFFFFFFFFu : 0;
  BYTE* trailer = BufferAddress(buffer) + FRowSize - TrailerSize;
  if (FNullWordCount) {
    std::fill_n(FExternalNulls.data() + size_t(buffer) * FNullWordCount, FNullWordCount, fill);
    std::memcpy(trailer, &buffer, sizeof(buffer));  // the reference to the row's words
  } else {
    std::memcpy(trailer, &fill, sizeof(fill));
  }
}

void TBufferedRowsetData::FinalizeRow(uint32_t buffer) {
  BYTE* row = BufferAddress(buffer);
  for (size_t i = 0; i < Columns().Count(); ++i)
    if (Columns().Item(i)->Type == DBTYPE_VARIANT) VariantClear(reinterpret_cast<VARIANT*>(row + FColumnOffsets[i]));
  const ULONG index = TrailerIndex(buffer);
  std::memset(row, 0, FRowSize);
  SetTrailerIndex(buffer, index);
}

void TBufferedRowsetData::SetTrailerIndex(uint32_t buffer, ULONG index) {
  std::memcpy(BufferAddress(buffer) + FRowSize - sizeof(ULONG), &index, sizeof(index));
}

ULONG TBufferedRowsetData::TrailerIndex(uint32_t buffer) const {
  ULONG index;
  std::memcpy(&index, BufferAddress(buffer) + FRowSize - sizeof(ULONG), sizeof(index));
  return index;
}

BYTE* TBufferedRowsetData::GetRowBuffer(uint32_t rowData) {
  // Unsigned: 0 wraps past every buffer.
  if (rowData - 1 >= FBufferCount) [[unlikely]]
    OleDbAssert(false, OleDbMessageText(omInvalidRowData).data());
  return BufferAddress(rowData - 1);
}

void TBufferedRowsetData::SetCapacity(ULONG capacity) {
  OleDbAssert(FRowSize >= 1, OleDbMessageText(omRowSizeUndefined).data());
  const ULONG old = Capacity();
  if (capacity > old) {
    FRows.resize(capacity);
    for (ULONG i = old; i < capacity; ++i) {
      const uint32_t buffer = AllocateRowBuffer();
      FRows[i] = buffer;
      InitRowNulls(buffer);
      SetTrailerIndex(buffer, i);
    }
  } else if (capacity < old) {
    for (ULONG i = capacity; i < old; ++i) {
      FinalizeRow(FRows[i]);
      FreeRowBuffer(FRows[i]);
    }
    FRows.resize(capacity);
    if (FRowCount > capacity) FRowCount = capacity;
    if (FCursor > LONG(FRowCount)) FCursor = LONG(FRowCount);
  }
}

void TBufferedRowsetData::AppendRow() {
  if (FRowCount >= Capacity()) SetCapacity(Capacity() + FGrowthStep);
  ++FRowCount;
  FCursor = LONG(FRowCount) - 1;
  const TOleDbColumn* bookmark = Columns().Bookmark();
  if (bookmark && IsBookmarkType(bookmark->Type)) {
    // The bookmark is the row's identity, written as the value setter would.
    const uint32_t buffer = FRows[FRowCount - 1];
    const uint32_t identity = buffer + 1;
    std::memcpy(BufferAddress(buffer) + FColumnOffsets[bookmark->Index], &identity, sizeof(identity));
    SetNull(identity, bookmark->Index, false);  // the inline null word may lie unaligned
  }
}

void TBufferedRowsetData::MoveRow(ULONG from, ULONG to) {
  OleDbAssert(from < Capacity() && to < Capacity(), OleDbMessageText(omAssertionFailure).data());
  if (from == to) return;
  const uint32_t moving = FRows[from];
  if (from < to) std::copy(FRows.begin() + from + 1, FRows.begin() + to + 1, FRows.begin() + from);
  else std::copy_backward(FRows.begin() + to, FRows.begin() + from, FRows.begin() + from + 1);
  FRows[to] = moving;
  for (ULONG i = std::min(from, to); i <= std::max(from, to); ++i) SetTrailerIndex(FRows[i], i);
}

void TBufferedRowsetData::DeleteRowData(uint32_t rowData) {
  const ULONG index = RowIndexOf(rowData);
  OleDbAssert(index < FRowCount, OleDbMessageText(omAssertionFailure).data());
  MoveRow(index, FRowCount - 1);
  const uint32_t buffer = rowData - 1;
  FinalizeRow(buffer);
  InitRowNulls(buffer);
  --FRowCount;
  if (FCursor > LONG(FRowCount)) FCursor = LONG(FRowCount);
}

BYTE* TBufferedRowsetData::CurrentRowBuffer() {
  OleDbAssert(FCursor >= 0 && FCursor < LONG(FRowCount), OleDbMessageText(omAssertionFailure).data());
  return BufferAddress(FRows[size_t(FCursor)]);
}

uint32_t TBufferedRowsetData::RowDataAt(ULONG index) const {
  OleDbAssert(index < FRowCount, OleDbMessageText(omAssertionFailure).data());
  return FRows[index] + 1;
}

ULONG TBufferedRowsetData::RowIndexOf(uint32_t rowData) {
  GetRowBuffer(rowData);  // checks the value
  return TrailerIndex(rowData - 1);
}

uint32_t TBufferedRowsetData::LiveRowData(uint32_t identity) {
  if (identity < 1 || identity - 1 >= FBufferCount) return 0;
  const uint32_t buffer = identity - 1;
  const ULONG index = TrailerIndex(buffer);
  return index < FRowCount && FRows[index] == buffer ? identity : 0;
}

bool TBufferedRowsetData::IsNull(uint32_t rowData, size_t column) {
  GetRowBuffer(rowData);
  uint32_t words[1];
  if (FNullWordCount) return TNullBitsArray::Read(NullWords(rowData - 1), column);
  std::memcpy(words, NullWords(rowData - 1), sizeof(words));
  return TNullBitsArray::Read(words, column);
}

void TBufferedRowsetData::SetNull(uint32_t rowData, size_t column, bool isNull) {
  GetRowBuffer(rowData);
  if (FNullWordCount) return TNullBitsArray::Write(NullWords(rowData - 1), column, isNull);
  uint32_t words[1];
  std::memcpy(words, NullWords(rowData - 1), sizeof(words));
  TNullBitsArray::Write(words, column, isNull);
  std::memcpy(NullWords(rowData - 1), words, sizeof(words));
}

void TBufferedRowsetData::Clear() {
  for (ULONG i = 0; i < Capacity(); ++i) FinalizeRow(FRows[i]);
  FRows.clear();
  FRows.shrink_to_fit();
  FBlocks.clear();
  FFreeBuffers.clear();
  FExternalNulls.clear();
  FBufferCount = 0;
  FRowCount = 0;
  FCursor = -1;
}

// ---- Overrides of the rowset data -------------------------------------------------------

void TBufferedRowsetData::GetColumnBuffer(TOleDbTransferKind, uint32_t rowData, TOleDbColumnBuffer& buffer,
                                          const TOleDbColumn& column) {
  BYTE* row = GetRowBuffer(rowData);
  buffer.Data = row + FColumnOffsets[column.Index];
  buffer.Size = column.Size;
  uint32_t word;
  if (FNullWordCount) word = FExternalNulls[size_t(rowData - 1) * FNullWordCount + column.Index / 32];
  else std::memcpy(&word, row + FRowSize - TrailerSize, sizeof(word));
  buffer.IsNull = (word >> (column.Index % 32)) & 1u;
}

TOleDbCursorState TBufferedRowsetData::MoveCursor(TOleDbCursorMove move, DBROWCOUNT count) {
  const int64_t rows = FRowCount;
  int64_t cursor = FCursor;
  switch (move) {
    case cmForward: cursor = std::min(cursor + count, rows); break;
    case cmBackward: cursor = std::max(cursor - count, int64_t(-1)); break;
    case cmBeforeFirst: cursor = -1; break;
    case cmAfterLast: cursor = rows; break;
    case cmNone: break;
  }
  FCursor = LONG(cursor);
  if (cursor >= rows) return csEOF;
  return cursor == -1 ? csBOF : csOnRow;
}

TOleDbCursorState TBufferedRowsetData::GetCurrentRow(TOleDbRowHandle& handle) {
  if (FCursor >= LONG(FRowCount)) return csEOF;
  if (FCursor < 0) return csBOF;
  handle.SetRowData(FRows[size_t(FCursor)] + 1);
  return csOnRow;
}

const BYTE* TBufferedRowsetData::GetBookmark() {
  const TOleDbColumn* bookmark = Columns().Bookmark();
  OleDbAssert(bookmark != nullptr, OleDbMessageText(omNoBookmarkColumn).data());
  return CurrentRowBuffer() + FColumnOffsets[bookmark->Index];
}

void TBufferedRowsetData::FreeBookmark(const BYTE*) {}

void TBufferedRowsetData::SetColumnState(uint32_t rowData, const TOleDbColumn& column, DBSTATUS&,
                                         TOleDbColumnState state) {
  // No default values are known here: a default is null.
  SetNull(rowData, column.Index, state != cstValue);
}

// ---- Values by index and key -------------------------------------------------------------

void TBufferedRowsetData::ConvertOrRaise(DBTYPE sourceType, DBTYPE destinationType, DBLENGTH sourceLength,
                                         const void* source, void* destination, DBLENGTH destinationMaxLength,
                                         BYTE precision, BYTE scale) {
  IDataConvert* converter = OleDbDataConvert();
  if (!converter) NotImplemented("TOleDbRowsetData.ConvertData");
  DBLENGTH length = 0;
  DBSTATUS status = DBSTATUS_S_OK;
  const HRESULT hr = converter->DataConvert(sourceType, destinationType, sourceLength, &length,
                                            const_cast<void*>(source), destination, destinationMaxLength,
                                            DBSTATUS_S_OK, &status, precision, scale, 0);
  if (hr != S_OK) OleDbError(hr, OleDbMessage(omConversionFailed));
}

TOleVariant TBufferedRowsetData::GetValue(ULONG row, ULONG column) {
  OleDbAssert(FRowCount >= 1, OleDbMessageText(omNoRows).data());
  OleDbAssert(row < FRowCount && column < Columns().Count(), OleDbMessageText(omAssertionFailure).data());
  const uint32_t rowData = FRows[row] + 1;
  const TOleDbColumn& c = *Columns().Item(column);
  TOleVariant result;
  if (IsNull(rowData, column)) {
    result.vt = VT_NULL;
    return result;
  }
  TOleDbColumnBuffer value;
  GetColumnBuffer(tkCurrent, rowData, value, c);
  DBLENGTH length = value.Size;
  if (c.Type == DBTYPE_STR) length = strnlen(static_cast<const char*>(value.Data), value.Size);
  else if (c.Type == DBTYPE_WSTR) {
    const auto* text = static_cast<const char16_t*>(value.Data);
    length = 0;
    while (length < value.Size / 2 && text[length]) ++length;
    length *= 2;
  }
  else if (c.Type == DBTYPE_BSTR)
    length = SysStringByteLen(*static_cast<BSTR*>(value.Data));
  ConvertOrRaise(c.Type, DBTYPE_VARIANT, length, value.Data, &result, sizeof(VARIANT), c.Precision, c.Scale);
  return result;
}

void TBufferedRowsetData::SetValue(ULONG row, ULONG column, const VARIANT& value) {
  OleDbAssert(FRowCount >= 1, OleDbMessageText(omNoRows).data());
  OleDbAssert(row < FRowCount && column < Columns().Count(), OleDbMessageText(omAssertionFailure).data());
  const uint32_t rowData = FRows[row] + 1;
  if (value.vt == VT_NULL) return SetNull(rowData, column, true);
  const TOleDbColumn& c = *Columns().Item(column);
  BYTE* cell = GetRowBuffer(rowData) + FColumnOffsets[column];
  if (c.Type == DBTYPE_VARIANT) VariantClear(reinterpret_cast<VARIANT*>(cell));
  ConvertOrRaise(DBTYPE_VARIANT, c.Type, sizeof(VARIANT), &value, cell, c.Size, c.Precision, c.Scale);
  SetNull(rowData, column, false);
}

ULONG TBufferedRowsetData::KeyColumn(const VARIANT& key) const {
  LONG index = 0;
  switch (key.vt) {
    case VT_I2: index = key.iVal; break;
    case VT_I4: index = key.lVal; break;
    case VT_BSTR: {
      const TOleDbColumn* column = Columns().FindByName(zib::Utf16ToUtf8(key.bstrVal));
      OleDbAssert(column != nullptr, OleDbMessageText(omInvalidColumnName).data());
      return column->Index;
    }
    default: OleDbError(E_FAIL, OleDbMessage(omInvalidColumnIndex));
  }
  if (index < 0 || ULONG(index) >= Columns().Count()) OleDbError(E_FAIL, OleDbMessage(omInvalidColumnIndex));
  return ULONG(index);
}

TOleVariant TBufferedRowsetData::GetValueByKey(const VARIANT& key) {
  OleDbAssert(FRowCount >= 1, OleDbMessageText(omNoRows).data());
  const ULONG column = KeyColumn(key);
  CurrentRowBuffer();
  return GetValue(ULONG(FCursor), column);
}

void TBufferedRowsetData::SetValueByKey(const VARIANT& key, const VARIANT& value) {
  OleDbAssert(FRowCount >= 1, OleDbMessageText(omNoRows).data());
  const ULONG column = KeyColumn(key);
  CurrentRowBuffer();
  SetValue(ULONG(FCursor), column, value);
}

void* TBufferedRowsetData::LocateValue(const VARIANT& key, bool forWriting) {
  const ULONG column = KeyColumn(key);
  BYTE* row = CurrentRowBuffer();
  if (forWriting) SetNull(FRows[size_t(FCursor)] + 1, column, false);
  return row + FColumnOffsets[column];
}

void TBufferedRowsetData::SetValuesByKeys(const VARIANT& keys, const VARIANT& values) {
  const bool arrays = (keys.vt == (VT_ARRAY | VT_VARIANT)) && (values.vt == (VT_ARRAY | VT_VARIANT)) && keys.parray &&
                      values.parray;
  OleDbAssert(arrays, OleDbMessageText(omAssertionFailure).data());
  LONG keyLow = 0, keyHigh = -1, valueLow = 0, valueHigh = -1;
  SafeArrayGetLBound(keys.parray, 1, &keyLow);
  SafeArrayGetUBound(keys.parray, 1, &keyHigh);
  SafeArrayGetLBound(values.parray, 1, &valueLow);
  SafeArrayGetUBound(values.parray, 1, &valueHigh);
  OleDbAssert(keyLow == valueLow && keyHigh == valueHigh, OleDbMessageText(omAssertionFailure).data());
  for (LONG i = keyLow; i <= keyHigh; ++i) {
    VARIANT* key = nullptr;
    VARIANT* value = nullptr;
    SafeArrayPtrOfIndex(keys.parray, &i, reinterpret_cast<void**>(&key));
    SafeArrayPtrOfIndex(values.parray, &i, reinterpret_cast<void**>(&value));
    SetValueByKey(*key, *value);
  }
}

// ---- TSimpleRowsetData ---------------------------------------------------------------------

void TSimpleRowsetData::GotoBookmark(const BYTE* bookmark) { SetCursor(LONG(GetBookmarkRowIndex(bookmark))); }

DBCOUNTITEM TSimpleRowsetData::GetBookmarkRowIndex(const BYTE* bookmark) {
  const TOleDbColumn* column = Columns().Bookmark();
  OleDbAssert(column != nullptr, OleDbMessageText(omNoBookmarkColumn).data());
  if (!IsBookmarkType(column->Type)) OleDbError(E_FAIL, OleDbMessage(omBookmarkTypeUnsupported));
  uint32_t identity;
  std::memcpy(&identity, bookmark, sizeof(identity));
  const uint32_t rowData = LiveRowData(identity);
  if (!rowData) OleDbError(DB_E_BADBOOKMARK);
  return RowIndexOf(rowData);
}

void TSimpleRowsetData::SetRowIndex(DBCOUNTITEM index) { SetCursor(LONG(index)); }

void TSimpleRowsetData::GetBookmarkRow(const BYTE* bookmark, uint32_t& rowData, DBROWSTATUS& status) {
  const TOleDbColumn* column = Columns().Bookmark();
  uint32_t identity = 0;
  if (column && IsBookmarkType(column->Type)) std::memcpy(&identity, bookmark, sizeof(identity));
  rowData = LiveRowData(identity);
  status = rowData ? DBROWSTATUS_S_OK : DBROWSTATUS_E_INVALID;
}

void TSimpleRowsetData::HashBookmark(const BYTE* bookmark, DBHASHVALUE& hash, DBROWSTATUS& status) {
  uint32_t rowData;
  GetBookmarkRow(bookmark, rowData, status);
  hash = status == DBROWSTATUS_S_OK ? rowData : 0;
}

void TSimpleRowsetData::InsertRow(TOleDbRowHandle& handle) {
  AppendRow();
  handle.SetRowData(RowDataAt(ULONG(Cursor())));
}

void TSimpleRowsetData::DeleteRow(uint32_t rowData, DBROWSTATUS& status) {
  if (!LiveRowData(rowData)) {
    status = DBROWSTATUS_E_DELETED;
    return;
  }
  PositionOn(rowData);
  DeleteRowData(rowData);
}
