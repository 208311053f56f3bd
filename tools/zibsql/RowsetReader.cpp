/*
 * Reads an OLE DB rowset into a ResultWriter as text cells. DescribeColumns turns the column info
 * into bindings. ReadRowset lays these out and creates one accessor for all inline columns and one
 * for each long column. It then fetches rows in batches and reads each row's cells through the
 * accessors. It applies trimming, the optional row filter and the column selection, and hands each
 * row to the writer inside a ResultScope, so End runs even when an error throws. Long values
 * arrive as stream objects read to their end, and BSTRs and stream objects are released as each
 * cell is read.
 */
#include "RowsetReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "ComPtr.h"
#include "ToolError.h"
#include "oleauto.h"
#include "oledb.h"
#include "zibtext.h"

namespace zibsql {

namespace {

// Types the writers treat as numbers; their values are still requested as text through the WSTR
// binding.
constexpr DBTYPE NumberTypes[] = {DBTYPE_I1,  DBTYPE_I2,      DBTYPE_I4,      DBTYPE_I8,        DBTYPE_UI1,
                                  DBTYPE_UI2, DBTYPE_UI4,     DBTYPE_UI8,     DBTYPE_R4,        DBTYPE_R8,
                                  DBTYPE_CY,  DBTYPE_DECIMAL, DBTYPE_NUMERIC, DBTYPE_VARNUMERIC};
// Text types: their column size counts characters, and when long or unsized they are read as
// streams, except BSTR.
constexpr DBTYPE TextTypes[] = {DBTYPE_STR, DBTYPE_WSTR, DBTYPE_BSTR};
// Characters enough for the text of any fixed-size value (numbers, dates, GUIDs).
constexpr DBLENGTH FixedTextChars = 128;
// Longer values than this are read as streams.
constexpr DBLENGTH LargestInline = 1 << 20;
// Rows asked for in each GetNextRows call; each batch's handles are released before the next
// fetch.
constexpr DBCOUNTITEM RowsPerFetch = 100;

bool Among(DBTYPE type, const auto& types) {
  return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// Every type not listed, such as dates or GUIDs, is shown as text.
ValueKind KindOf(DBTYPE type) {
  if (Among(type, NumberTypes)) return ValueKind::Number;
  if (type == DBTYPE_BOOL) return ValueKind::Boolean;
  if (type == DBTYPE_BYTES) return ValueKind::Binary;
  return ValueKind::Text;
}

// Two lower-case digits per byte, high nibble first: {0x0A, 0xFF} gives "0aff".
std::string Hex(const BYTE* data, size_t size) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += Digits[data[i] >> 4];
    out += Digits[data[i] & 15];
  }
  return out;
}

// Compares byte by byte through toupper, so only case differs between equal texts.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Only spaces are removed, not tabs or line breaks.
std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// One column of the rowset with its binding; Type is what the provider reports, while
// Binding.wType is what is requested.
struct Column {
  std::string Name;
  DBORDINAL Ordinal;
  DBTYPE Type;  // the provider's
  ValueKind Kind;
  // Set for columns read through a stream object with an accessor of their own.
  bool Long;
  DBBINDING Binding;
};

// Rounds up to a multiple of 8: 13 gives 16, and 16 stays 16.
DBBYTEOFFSET Aligned(DBBYTEOFFSET offset) { return (offset + 7) & ~DBBYTEOFFSET(7); }

// Lays out the value, length and status of one binding from `offset` on.
void Place(DBBINDING& binding, DBBYTEOFFSET& offset) {
  // Status and length each get an 8-byte slot before the value. From offset 0 with cbMaxLen 10,
  // the value sits at 16, and the next binding starts at Aligned(26) = 32.
  binding.obStatus = offset;
  binding.obLength = offset + 8;
  binding.obValue = offset + 16;
  binding.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
  offset = Aligned(binding.obValue + binding.cbMaxLen);
}

std::vector<Column> DescribeColumns(IUnknown* rowset) {
  ComPtr<IColumnsInfo> info;
  Check(rowset->QueryInterface(IID_IColumnsInfo, info.OutVoid()), "reading the result's columns");
  DBORDINAL count = 0;
  DBCOLUMNINFO* infos = nullptr;
  OLECHAR* strings = nullptr;
  Check(info->GetColumnInfo(&count, &infos, &strings), "reading the result's columns");
  std::vector<Column> columns;
  for (DBORDINAL i = 0; i < count; ++i) {
    const DBCOLUMNINFO& c = infos[i];
    // Ordinal 0 and bookmark columns carry bookmarks, not data, and are skipped.
    if (c.iOrdinal == 0 || (c.dwFlags & DBCOLUMNFLAGS_ISBOOKMARK)) continue;
    Column column{};
    column.Name = zib::Utf16ToUtf8(c.pwszName);
    column.Ordinal = c.iOrdinal;
    column.Type = c.wType;
    column.Kind = KindOf(c.wType);
    bool text = Among(c.wType, TextTypes);
    // Long means ISLONG, or text or bytes whose size is unknown (0) or above LargestInline. BSTR
    // is never long, because its binding holds a value of any length.
    column.Long = c.wType != DBTYPE_BSTR &&
                  ((c.dwFlags & DBCOLUMNFLAGS_ISLONG) ||
                   ((text || c.wType == DBTYPE_BYTES) && (c.ulColumnSize == 0 || c.ulColumnSize > LargestInline)));
    DBBINDING& b = column.Binding;
    b.iOrdinal = c.iOrdinal;
    // The client owns the buffer memory; values such as BSTRs and stream pointers are freed in
    // ReadCell.
    b.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
    b.eParamIO = DBPARAMIO_NOTPARAM;
    if (column.Long) {
      b.wType = DBTYPE_IUNKNOWN;
      b.cbMaxLen = sizeof(IUnknown*);
    } else if (c.wType == DBTYPE_BSTR) {
      // A BSTR of any length, allocated by the provider and freed here.
      b.wType = DBTYPE_BSTR;
      b.cbMaxLen = sizeof(BSTR);
    } else if (column.Kind == ValueKind::Boolean) {
      b.wType = DBTYPE_BOOL;
      b.cbMaxLen = sizeof(VARIANT_BOOL);
    } else if (column.Kind == ValueKind::Binary) {
      b.wType = DBTYPE_BYTES;
      b.cbMaxLen = c.ulColumnSize;
    } else {
      // The column size counts characters of text (bytes for DBTYPE_STR, which
      // are never fewer UTF-16 units), and bytes of fixed-size types.
      b.wType = DBTYPE_WSTR;
      // A text column of size 10 gets (10 + 1) * 2 = 22 bytes, with room for the terminator; a
      // fixed-size value gets (128 + 1) * 2 = 258.
      b.cbMaxLen = ((text ? c.ulColumnSize : FixedTextChars) + 1) * sizeof(char16_t);
    }
    columns.push_back(std::move(column));
  }
  // The provider allocates both arrays, and the names point into strings, so both are freed only
  // after every name is copied.
  CoTaskMemFree(infos);
  CoTaskMemFree(strings);
  return columns;
}

// Reads a stream to its end and releases it.
std::string ReadStream(IUnknown* object) {
  ComPtr<ISequentialStream> stream;
  HRESULT result = object->QueryInterface(IID_ISequentialStream, stream.OutVoid());
  // QueryInterface adds its own reference, so the reference taken from the row buffer is released
  // at once, even when the query fails.
  object->Release();
  Check(result, "reading a long value");
  std::string data;
  char chunk[65536];
  while (true) {
    ULONG read = 0;
    result = stream->Read(chunk, sizeof chunk, &read);
    Check(result, "reading a long value");
    data.append(chunk, read);
    // S_FALSE or a zero-byte read ends the stream; a full chunk loops for more.
    if (result == S_FALSE || read == 0) break;
  }
  return data;
}

// An accessor handle released with its accessor interface.
class Accessor {
 public:
  // A failing CreateAccessor throws from the constructor, so no handle is left behind to release.
  Accessor(IAccessor* accessor, const std::vector<DBBINDING>& bindings, DBLENGTH rowSize) : accessor_(accessor) {
    std::vector<DBBINDSTATUS> status(bindings.size());
    Check(accessor_->CreateAccessor(DBACCESSOR_ROWDATA, bindings.size(), bindings.data(), rowSize, &handle_,
                                    status.data()),
          "binding the result's columns");
  }
  ~Accessor() {
    if (handle_) accessor_->ReleaseAccessor(handle_, nullptr);
  }
  Accessor(const Accessor&) = delete;
  Accessor& operator=(const Accessor&) = delete;
  HACCESSOR Handle() const { return handle_; }

 private:
  IAccessor* accessor_;
  HACCESSOR handle_ = DB_NULL_HACCESSOR;
};

Cell ReadCell(const Column& column, const BYTE* buffer) {
  const DBBINDING& b = column.Binding;
  DBSTATUS status = *reinterpret_cast<const DBSTATUS*>(buffer + b.obStatus);
  DBLENGTH length = *reinterpret_cast<const DBLENGTH*>(buffer + b.obLength);
  const BYTE* value = buffer + b.obValue;
  // NULL is checked before any other status; truncation and every other status throw with the
  // column's name.
  if (status == DBSTATUS_S_ISNULL) return std::nullopt;
  if (status == DBSTATUS_S_TRUNCATED)
    throw ToolError("column " + column.Name + ": the value is longer than the provider's column size");
  if (status != DBSTATUS_S_OK)
    throw ToolError("column " + column.Name + ": the value cannot be read (status " + std::to_string(status) + ")");
  switch (b.wType) {
    case DBTYPE_BOOL: {
      VARIANT_BOOL flag;
      std::memcpy(&flag, value, sizeof flag);
      // Any nonzero VARIANT_BOOL reads as true.
      return std::string(flag ? "true" : "false");
    }
    case DBTYPE_BYTES:
      // The length is capped at the bound size in bytes.
      return Hex(value, std::min<DBLENGTH>(length, b.cbMaxLen));
    case DBTYPE_BSTR: {
      BSTR text = nullptr;
      std::memcpy(&text, value, sizeof text);
      // The provider allocated the BSTR; it is freed here once converted, because the binding is
      // client-owned.
      std::string utf8 = zib::Utf16ToUtf8(std::u16string_view(text, SysStringLen(text)));
      SysFreeString(text);
      return utf8;
    }
    case DBTYPE_IUNKNOWN: {
      IUnknown* object = nullptr;
      std::memcpy(&object, value, sizeof object);
      // A null stream object reads as NULL.
      if (!object) return std::nullopt;
      std::string data = ReadStream(object);
      // A WSTR stream's bytes pair into UTF-16 units, a BYTES stream becomes hex, and any other
      // stream is returned as read.
      if (column.Type == DBTYPE_WSTR)
        return zib::Utf16ToUtf8(
            std::u16string_view(reinterpret_cast<const char16_t*>(data.data()), data.size() / sizeof(char16_t)));
      if (column.Type == DBTYPE_BYTES) return Hex(reinterpret_cast<const BYTE*>(data.data()), data.size());
      return data;
    }
    default:
      // The length is in bytes, capped at the buffer and halved into UTF-16 units: a length of 6
      // gives 3 units.
      return zib::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(value),
                                                  std::min<DBLENGTH>(length, b.cbMaxLen) / sizeof(char16_t)));
  }
}

// Row handles of one fetch, released however the reading ends.
class FetchedRows {
 public:
  explicit FetchedRows(IRowset* rowset) : rowset_(rowset) {}
  ~FetchedRows() {
    // Only handles actually fetched are released; the handle array is freed even when it stays
    // null.
    if (count_) rowset_->ReleaseRows(count_, rows_, nullptr, nullptr, nullptr);
    CoTaskMemFree(rows_);
  }
  FetchedRows(const FetchedRows&) = delete;
  FetchedRows& operator=(const FetchedRows&) = delete;
  // rows_ starts null, so the provider allocates the handle array; each call continues where the
  // last one left off.
  HRESULT Fetch() { return rowset_->GetNextRows(DB_NULL_HCHAPTER, 0, RowsPerFetch, &count_, &rows_); }
  DBCOUNTITEM Count() const { return count_; }
  HROW operator[](DBCOUNTITEM i) const { return rows_[i]; }

 private:
  IRowset* rowset_;
  DBCOUNTITEM count_ = 0;
  HROW* rows_ = nullptr;
};

}  // namespace

ReadResult ReadRowset(IUnknown* rowsetObject, ResultWriter& writer, const ReadOptions& options) {
  ReadResult result;
  std::vector<Column> columns = DescribeColumns(rowsetObject);
  // A rowset without data columns writes nothing, and the result reports HasColumns false.
  if (columns.empty()) return result;
  result.HasColumns = true;

  std::vector<size_t> shown;
  if (options.Columns.empty()) {
    for (size_t i = 0; i < columns.size(); ++i) shown.push_back(i);
  } else {
    // Shown columns follow the order of options.Columns, and a name matching several columns shows
    // each of them.
    for (std::string_view name : options.Columns)
      for (size_t i = 0; i < columns.size(); ++i)
        if (SameText(columns[i].Name, name)) shown.push_back(i);
    // A provider whose rowset names none of them still shows what it has.
    if (shown.empty())
      for (size_t i = 0; i < columns.size(); ++i) shown.push_back(i);
  }
  std::optional<size_t> filter;
  if (!options.FilterValue.empty())
    for (size_t i = 0; i < columns.size(); ++i)
      if (SameText(columns[i].Name, options.FilterColumn)) filter = i;

  ComPtr<IRowset> rowset;
  ComPtr<IAccessor> accessorInterface;
  Check(rowsetObject->QueryInterface(IID_IRowset, rowset.OutVoid()), "reading the result");
  Check(rowsetObject->QueryInterface(IID_IAccessor, accessorInterface.OutVoid()), "reading the result");

  // One accessor for the values held in the row buffer, one per long column:
  // a provider may allow a single open stream object at a time.
  DBBYTEOFFSET rowSize = 0;
  std::vector<DBBINDING> inlineBindings;
  for (Column& column : columns) {
    if (column.Long) continue;
    // Inline values share one row buffer, laid out back to back from offset 0.
    Place(column.Binding, rowSize);
    inlineBindings.push_back(column.Binding);
  }
  std::optional<Accessor> inlineAccessor;
  if (!inlineBindings.empty()) inlineAccessor.emplace(accessorInterface.Get(), inlineBindings, rowSize);
  std::vector<std::unique_ptr<Accessor>> longAccessors(columns.size());
  // Sized once before any pointer is taken, so each long binding's pObject stays valid; each asks
  // for a read-only ISequentialStream.
  std::vector<DBOBJECT> objects(columns.size(), DBOBJECT{STGM_READ, IID_ISequentialStream});
  DBBYTEOFFSET longSize = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].Long) continue;
    DBBYTEOFFSET offset = 0;
    columns[i].Binding.pObject = &objects[i];
    Place(columns[i].Binding, offset);
    // Every long binding starts at offset 0 in one shared buffer, sized for the largest of them.
    longSize = std::max(longSize, offset);
    longAccessors[i] = std::make_unique<Accessor>(accessorInterface.Get(), std::vector{columns[i].Binding}, offset);
  }

  std::vector<ResultColumn> resultColumns;
  for (size_t i : shown) resultColumns.push_back({columns[i].Name, columns[i].Kind});
  // At least 8 bytes, so neither buffer is ever empty.
  std::vector<BYTE> buffer(std::max<DBBYTEOFFSET>(rowSize, 8));
  std::vector<BYTE> longBuffer(std::max<DBBYTEOFFSET>(longSize, 8));
  // Begin is called here; the scope's destructor calls End on a normal return and on any throw
  // below.
  ResultScope scope(writer, resultColumns);
  // Reused across rows; each column's cell, inline or long, is overwritten for every row.
  std::vector<Cell> cells(columns.size());
  while (true) {
    // One FetchedRows per batch, so its handles are released before the next fetch, or when a
    // throw leaves the loop.
    FetchedRows rows(rowset.Get());
    HRESULT fetched = rows.Fetch();
    Check(fetched, "reading the result");
    for (DBCOUNTITEM r = 0; r < rows.Count(); ++r) {
      // Checked for each row, so an interrupt stops within one row and the scope still ends the
      // output.
      if (options.Interrupted && options.Interrupted()) throw ToolError("interrupted");
      if (inlineAccessor) {
        Check(rowset->GetData(rows[r], inlineAccessor->Handle(), buffer.data()), "reading a row");
        for (size_t i = 0; i < columns.size(); ++i)
          if (!columns[i].Long) cells[i] = ReadCell(columns[i], buffer.data());
      }
      for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].Long) continue;
        // Zeroing clears the previous long column's stream pointer from the shared buffer before
        // this GetData.
        std::fill(longBuffer.begin(), longBuffer.end(), 0);
        Check(rowset->GetData(rows[r], longAccessors[i]->Handle(), longBuffer.data()), "reading a row");
        cells[i] = ReadCell(columns[i], longBuffer.data());
      }
      // Only Text-kind cells are trimmed; numbers, booleans and binary stay as read.
      if (options.TrimText)
        for (size_t i = 0; i < columns.size(); ++i)
          if (cells[i] && columns[i].Kind == ValueKind::Text) cells[i] = std::string(TrimEnd(*cells[i]));
      // The filter ignores case and trailing spaces on both sides, and a NULL cell never matches.
      // Rows filtered out are neither written nor counted.
      if (filter && !(cells[*filter] && SameText(TrimEnd(*cells[*filter]), TrimEnd(options.FilterValue)))) continue;
      ResultRow row;
      for (size_t i : shown) row.push_back(cells[i]);
      writer.Row(row);
      ++result.Rows;
      // Progress gets the count of rows written so far.
      if (options.Progress) options.Progress(result.Rows);
    }
    // A batch that reports DB_S_ENDOFROWSET, or returns no rows, is the last one.
    if (fetched == DB_S_ENDOFROWSET || rows.Count() == 0) break;
  }
  return result;
}

}  // namespace zibsql
