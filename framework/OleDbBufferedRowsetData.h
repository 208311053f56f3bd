// Buffered rowset data: every row of a result in memory, one fixed-size row
// buffer per row with a null bit per column and an 8-byte trailer, and
// 4-byte row identities (row data values and bookmarks) that lead to a row's
// buffer and trailer in constant time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OleDbRowsetDataModel.h"
#include "OleDbVariant.h"

// The null indicators of a row: the trailer word itself for up to 32 columns,
// otherwise an array of words.
class TNullBitsArray {
 public:
  static bool Read(const uint32_t* words, size_t column) { return (words[column / 32] >> (column % 32)) & 1u; }
  static void Write(uint32_t* words, size_t column, bool isNull) {
    if (isNull) words[column / 32] |= 1u << (column % 32);
    else words[column / 32] &= ~(1u << (column % 32));
  }
};

class TBufferedRowsetData : public TOleDbRowsetData {
 public:
  static constexpr ULONG DefaultGrowthStep = 25;
  static constexpr ULONG TrailerSize = 8;
  // Row buffers are allocated in blocks of this many.
  static constexpr ULONG BlockRows = 64;

  TBufferedRowsetData();
  ~TBufferedRowsetData() override;

  ULONG RowSize() const { return FRowSize; }
  ULONG ColumnOffset(size_t index) const { return FColumnOffsets[index]; }
  ULONG Capacity() const { return ULONG(FRows.size()); }
  ULONG RowCount() const { return FRowCount; }
  LONG Cursor() const { return FCursor; }
  ULONG GrowthStep() const { return FGrowthStep; }
  // When set, a fresh row has every null indicator set.
  bool NewRowsStartNull = false;

  // Computes the layout once the columns are defined.
  void Prepare();
  void SetCapacity(ULONG capacity);
  // A new last row, made current; its bookmark is set when there is a bookmark column.
  void AppendRow();
  // Moves a row, shifting the rows in between by one place.
  void MoveRow(ULONG from, ULONG to);
  // Moves the row to the last place and keeps its buffer for reuse.
  void DeleteRowData(uint32_t rowData);
  void PositionOn(uint32_t rowData) { FCursor = LONG(RowIndexOf(rowData)); }
  BYTE* CurrentRowBuffer();
  // The row data value of the row at an index, and the index of a row.
  uint32_t RowDataAt(ULONG index) const;
  ULONG RowIndexOf(uint32_t rowData);
  // The row data value of a live row's identity, or 0 when none is live under it.
  uint32_t LiveRowData(uint32_t identity);
  bool IsNull(uint32_t rowData, size_t column);
  void SetNull(uint32_t rowData, size_t column, bool isNull);

  // Values as variants, by row and column index.
  TOleVariant GetValue(ULONG row, ULONG column);
  void SetValue(ULONG row, ULONG column, const VARIANT& value);
  // On the current row; the key is a column index (VT_I2, VT_I4) or name (VT_BSTR).
  TOleVariant GetValueByKey(const VARIANT& key);
  void SetValueByKey(const VARIANT& key, const VARIANT& value);
  // The address of the value; the writing form clears the null indicator.
  void* LocateValue(const VARIANT& key, bool forWriting);
  // Two variant arrays of equal bounds, set pairwise.
  void SetValuesByKeys(const VARIANT& keys, const VARIANT& values);
  // One value through the conversion library into a cell; a failed conversion raises.
  static void ConvertOrRaise(DBTYPE sourceType, DBTYPE destinationType, DBLENGTH sourceLength, const void* source,
                             void* destination, DBLENGTH destinationMaxLength, BYTE precision, BYTE scale);

  // ---- Virtual operations added, in slot order ----
  virtual void ComputeRowLayout();
  // A zero-filled buffer; its reference names it (and its null words) for good.
  virtual uint32_t AllocateRowBuffer();
  virtual void FreeRowBuffer(uint32_t buffer);
  virtual void InitRowNulls(uint32_t buffer);
  virtual void FinalizeRow(uint32_t buffer);
  virtual BYTE* GetRowBuffer(uint32_t rowData);
  virtual void Clear();

  // ---- Overrides ----
  void GetColumnBuffer(TOleDbTransferKind kind, uint32_t rowData, TOleDbColumnBuffer& buffer,
                       const TOleDbColumn& column) override;
  TOleDbCursorState MoveCursor(TOleDbCursorMove move, DBROWCOUNT count) override;
  TOleDbCursorState GetCurrentRow(TOleDbRowHandle& handle) override;
  const BYTE* GetBookmark() override;
  void FreeBookmark(const BYTE* bookmark) override;
  void SetColumnState(uint32_t rowData, const TOleDbColumn& column, DBSTATUS& status,
                      TOleDbColumnState state) override;
  bool IsLiveRow(uint32_t rowData) override { return LiveRowData(rowData) != 0; }

 protected:
  BYTE* BufferAddress(uint32_t buffer) const {
    return FBlocks[buffer / BlockRows].get() + size_t(buffer % BlockRows) * FRowSize;
  }
  uint32_t* NullWords(uint32_t buffer);
  void SetTrailerIndex(uint32_t buffer, ULONG index);
  ULONG TrailerIndex(uint32_t buffer) const;
  void SetCursor(LONG cursor) { FCursor = cursor; }
  ULONG KeyColumn(const VARIANT& key) const;

 private:
  // Row references in row order: buffer numbers; the row data value of a row
  // is its buffer number + 1.
  std::vector<uint32_t> FRows;
  ULONG FGrowthStep = DefaultGrowthStep;
  ULONG FRowCount = 0;
  LONG FCursor = -1;
  std::vector<ULONG> FColumnOffsets;
  ULONG FRowSize = 0;
  size_t FNullWordCount = 0;  // per row, with more than 32 columns

  std::vector<std::unique_ptr<BYTE[]>> FBlocks;
  uint32_t FBufferCount = 0;
  std::vector<uint32_t> FFreeBuffers;
  std::vector<uint32_t> FExternalNulls;  // FNullWordCount words per buffer
};

// Positioning by index and by bookmark; the storage of schema, metadata and
// result rowsets.
class TSimpleRowsetData : public TBufferedRowsetData {
 public:
  void GotoBookmark(const BYTE* bookmark) override;
  DBCOUNTITEM GetRowCount() override { return RowCount(); }
  // DB_E_BADBOOKMARK for a value that is no live row's identity.
  DBCOUNTITEM GetBookmarkRowIndex(const BYTE* bookmark) override;
  void SetRowIndex(DBCOUNTITEM index) override;
  void Clear() override { TBufferedRowsetData::Clear(); }
  // The row a bookmark names (DBROWSTATUS_E_INVALID when it names none) and
  // its hash: the row's identity.
  void GetBookmarkRow(const BYTE* bookmark, uint32_t& rowData, DBROWSTATUS& status) override;
  void HashBookmark(const BYTE* bookmark, DBHASHVALUE& hash, DBROWSTATUS& status) override;
  // Changes stay in the rows in memory.
  void InsertRow(TOleDbRowHandle& handle) override;
  // DBROWSTATUS_E_DELETED for a row deleted before.
  void DeleteRow(uint32_t rowData, DBROWSTATUS& status) override;
  void PositionOnRow(uint32_t rowData) override { PositionOn(rowData); }
};
