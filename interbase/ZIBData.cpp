// The rowset data of the InterBase back end.
#include "ZIBData.h"

#include <cstring>

#include "IBDatabase.h"
#include "IBSQL.h"
#include "IBSQLTypes.h"
#include "IBTransaction.h"
#include "OleDbColumnsRowset.h"
#include "OleDbErrors.h"
#include "OleDbExecParams.h"
#include "OleDbProperties.h"
#include "ZIBCommandStatement.h"
#include "ZIBCommandText.h"
#include "ZIBTraceLog.h"
#include "ZIBTypes.h"
#include "zibtext.h"

namespace {

constexpr char BookmarkName[] = "Bookmark";
constexpr HRESULT BadParamCount = static_cast<HRESULT>(0x8002000E);  // DISP_E_BADPARAMCOUNT
constexpr char BadParamCountText[] = "Número de parâmetros incorreto. Tente chamar \"Parameters.Refresh\"";

// Only ASCII letters, digits, "_" and "$" count as plain, and an empty name never does. So
// "Orders_2" is plain, while "My Table" and "Ação" go to TableSelect's quoted form.
bool IsPlainIdentifier(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
      return false;
  return true;
}

// The property storage is keyed by the property id, held as a 4-byte integer variant.
TOleVariant PropertyKey(DBPROPID id) { return TOleVariant::FromI4(LONG(id)); }

// A rowset property's value as an integer; 0 when the storage lacks it.
LONG RowsetInteger(const TOleDbPropertyStorage* storage, DBPROPID id) {
  // A missing storage or missing value gives 0. Open turns that 0 into "no row limit".
  if (!storage) return 0;
  TOleVariant value;
  if (!storage->GetValue(psRowset, PropertyKey(id), &value)) return 0;
  return VariantInteger(value);
}

// Writes nothing when the execution carries no property storage.
void SetRowsetInteger(TOleDbPropertyStorage* storage, DBPROPID id, LONG value) {
  if (storage) storage->SetValue(psRowset, PropertyKey(id), TOleVariant::FromI4(value));
}

// An odd sqltype admits NULL, and clearing that bit gives the base type compared below. Every
// column starts as write-unknown. Fixed text is marked fixed-length, varying text gets nothing
// more, and floating or decimal types may have a negative scale. Byte columns are long.
DBCOLUMNFLAGS ColumnFlags(const XSQLVAR& entry, DBTYPE type) {
  DBCOLUMNFLAGS flags = DBCOLUMNFLAGS_WRITEUNKNOWN;
  if (entry.sqltype & 1) flags |= DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL;
  const short sqlType = short(entry.sqltype & ~1);
  if (sqlType == SQL_TEXT) flags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
  else if (sqlType == SQL_VARYING) {
  } else if (type == DBTYPE_R4 || type == DBTYPE_R8 || type == DBTYPE_DECIMAL || type == DBTYPE_NUMERIC)
    flags |= DBCOLUMNFLAGS_SCALEISNEGATIVE;
  else if (type == DBTYPE_BYTES)
    flags |= DBCOLUMNFLAGS_ISLONG;
  return flags;
}

// A binary BLOB's content, read from the start.
class TLongValueStream : public TOleDbStream {
 public:
  // The stream owns the bytes it was given and reads them from position 0.
  explicit TLongValueStream(std::string bytes) : FBytes(std::move(bytes)) {}
  size_t Read(void* buffer, size_t count) override {
    // Reads at most what is left after FPosition, and 0 once the end is reached. For example, 10
    // bytes read four at a time give 4, 4, 2, then 0.
    const size_t n = std::min(count, FBytes.size() - FPosition);
    std::memcpy(buffer, FBytes.data() + FPosition, n);
    FPosition += n;
    return n;
  }
  // Writing is refused: nothing is taken and 0 is returned.
  size_t Write(const void*, size_t) override { return 0; }
  uint64_t Size() const override { return FBytes.size(); }

 private:
  std::string FBytes;
  size_t FPosition = 0;
};

}  // namespace

TZIBData::TZIBData(TIBDatabase* database) : FDatabase(database) {}

TZIBData::~TZIBData() {
  // The rows' BSTRs go while the columns still say which cells hold them.
  Clear();
}

// For example, orders gives SELECT * FROM ORDERS. A name a"b gives SELECT * FROM "a""b", with each
// inner double quote doubled.
std::string TZIBData::TableSelect(const std::string& tableName) {
  if (IsPlainIdentifier(tableName)) return "SELECT * FROM " + zib::AsciiUpperCase(tableName);
  std::string quoted = "\"";
  for (char c : tableName) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return "SELECT * FROM " + quoted + "\"";
}

void TZIBData::Open(TOleDbExecParams& execParams) {
  // A command runs its own text, while a table open selects the whole table.
  const std::string sql = execParams.IsCommand ? execParams.CommandText : TableSelect(execParams.TableName);
  AddTraceLine("TZIBData.Open = ", sql);
  if (!FDatabase) OleDbError(E_UNEXPECTED);
  // The statement is made once and reused by later opens, always on the database's default
  // transaction.
  if (!FSQL) {
    FSQL = std::make_unique<TIBSQL>();
    FSQL->SetDatabase(FDatabase);
    FSQL->SetTransaction(FDatabase->DefaultTransaction());
  }
  // 0, meaning absent or unset, becomes -1 below, which FetchRows reads as no limit.
  LONG limit = RowsetInteger(execParams.Properties, DBPROP_MAXROWS);
  // A command's inputs, by position; its outputs take an EXECUTE
  // PROCEDURE's values by name.
  const TZIBStatementParameters parameters(execParams);
  // Texts that define objects skip marker scanning, so a ":name" inside a procedure body stays the
  // body's variable.
  const bool markers = TakesParameters(sql);
  FSQL->SetParamCheck(markers);
  // Only a command's text that takes parameters gets its "?" markers named after the inputs. A
  // table's SELECT is used as built.
  FSQL->SetSQL({execParams.IsCommand && markers ? NameQuestionMarks(sql, parameters.InputNames()) : sql});
  TIBTransaction* transaction = FSQL->Transaction();
  // A transaction is started only when none is active, and only one started here is committed
  // here. One the caller left active stays open.
  const bool started = transaction && !transaction->Active();
  if (started) transaction->StartTransaction();
  try {
    // Only the command's inputs meet the statement's markers: parameters
    // bound for output take the procedure's values below.
    const std::vector<std::string>& inputs = parameters.InputNames();
    // Unscanned, the text leaves the previous statement's count behind.
    if (!markers) FSQL->Params().SetCount(0);
    // The statement's markers and the inputs must match one for one. For example, 3 markers and 2
    // inputs fail with the advice to refresh the parameters.
    if (static_cast<size_t>(FSQL->Params().Count()) != inputs.size()) OleDbError(BadParamCount, BadParamCountText);
    TZIBCommandStatement::SetInputs(FSQL->Params(), inputs, parameters.InputValue());
    TZIBCommandStatement::ExecQuery(*FSQL, inputs);
    // The columns are described only after execution, from the statement's output descriptors.
    BuildColumns();
    if (limit == 0) limit = -1;
    // A SELECT, or a procedure that yields rows, is read row by row. A procedure that returns one
    // set of outputs becomes a single read-only row. Any other statement gives no rows, and the
    // rowset is marked not updatable.
    switch (FSQL->StatementType()) {
      case SQLSelect: FetchRows(limit); break;
      case SQLExecProcedure:
        if (!FSQL->Eof()) {
          FetchRows(limit);
          break;
        }
        SetRowsetInteger(execParams.Properties, DBPROP_UPDATABILITY, 0);
        // The outputs reach the consumer's buffer as with a rowless
        // execution, and the row as the rowset.
        TZIBCommandStatement::HandOutProcedureOutputs(*FSQL, parameters.OutputValue());
        AppendCurrentRecord();
        // Starting at 1 leaves the bookmark column's flags as they were.
        for (size_t i = 1; i < Columns().Count(); ++i)
          Columns().Item(i)->Flags &= ~(DBCOLUMNFLAGS_WRITE | DBCOLUMNFLAGS_WRITEUNKNOWN);
        break;
      default: SetRowsetInteger(execParams.Properties, DBPROP_UPDATABILITY, 0); break;
    }
    // A negative count from the statement is reported as 0.
    const int affected = FSQL->RowsAffected();
    execParams.RowsAffected = affected >= 0 ? affected : 0;
  } catch (...) {
    // The statement's error is the one reported; a failing commit adds nothing to it.
    if (started) {
      try {
        transaction->Commit();
      } catch (...) {
      }
    }
    throw;
  }
  if (started) transaction->Commit();
}

// The previous rows are freed before the columns are cleared, because freeing reads the column
// types to find BSTR cells. Column 0 is the bookmark, and output field i becomes column i + 1.
void TZIBData::BuildColumns() {
  Clear();
  Columns().Clear();
  FRelationNames.clear();
  FCopies.clear();
  Columns().AddBookmark(BookmarkName, DBTYPE_I4);
  TIBXSQLDA& fields = FSQL->Fields();
  for (int i = 0; i < fields.Count(); ++i) {
    const TIBXSQLVAR& field = fields.Vars(i);
    const XSQLVAR& entry = *field.Entry();
    const short sqlType = field.SQLType();
    // A scaled SQL_LONG is mapped with subtype 1 in place of its own subtype.
    const int sub = sqlType == SQL_LONG && entry.sqlscale != 0 ? 1 : entry.sqlsubtype;
    const DBTYPE type = IbType2DBType(sqlType, sub);
    ULONG size = ULONG(entry.sqllen);
    // Text columns take one byte more for the zero that CopyField writes after the text. For
    // example, a CHAR of sqllen 10 takes 11.
    if (sqlType == SQL_TEXT || sqlType == SQL_VARYING) ++size;
    Columns().Add(field.Name(), type, size, ColumnFlags(entry, type), DBTypePrecision(type), BYTE(entry.sqlscale));
    // The relation name is cut to its stated length, clamped to 0..32. A length of 40 keeps 32
    // characters, and a negative one keeps none.
    FRelationNames.emplace_back(entry.relname, size_t(std::max<short>(0, std::min<short>(entry.relname_length, 32))));
  }
  // The copy plan reads column offsets, so it is built only after Prepare.
  Prepare();
  for (int i = 0; i < fields.Count(); ++i) {
    const TOleDbColumn* column = Columns().Item(size_t(i) + 1);
    // There is one copy entry per output field, in field order, and AppendCurrentRecord indexes it
    // with the same i.
    FCopies.push_back({FieldKind(fields.Vars(i), column->Type), column, ColumnOffset(column->Index)});
  }
}

// Appends a row and fills it from the statement's current record. A field the copier declines,
// such as NULL, marks its cell null.
void TZIBData::AppendCurrentRecord() {
  AppendRow();
  const uint32_t rowData = RowDataAt(ULONG(Cursor()));
  BYTE* row = GetRowBuffer(rowData);
  TIBXSQLDA& fields = FSQL->Fields();
  // Both copiers share one signature, so the choice is made once per row.
  const auto copy = CopyThroughVariants ? &CopyFieldAsVariant : &CopyField;
  for (size_t i = 0; i < FCopies.size(); ++i) {
    const TZIBFieldCopy& c = FCopies[i];
    if (!copy(c, fields.Vars(int(i)), row + c.Offset, FLongValues)) SetNull(rowData, c.Column->Index, true);
  }
}

// A negative limit never reaches 0 and so reads to the end. A limit of 2 appends two rows and
// stops, even if more remain.
void TZIBData::FetchRows(LONG limit) {
  while (!FSQL->Eof() && limit != 0) {
    AppendCurrentRecord();
    FSQL->Next();
    if (limit > 0) --limit;
  }
}

// These three are the only optional metadata columns offered, and the only ones
// GetColumnsRowsetData fills.
void TZIBData::GetAvailableColumns(TOleDbOptionalColumns& columns) {
  columns.clear();
  columns.push_back(DBCOLUMN_BASECOLUMNNAME);
  columns.push_back(DBCOLUMN_BASETABLENAME);
  columns.push_back(DBCOLUMN_KEYCOLUMN);
}

void TZIBData::GetColumnsRowsetData(const TOleDbOptionalColumns& requested, IOleDbRowsetData*& data) {
  TSimpleRowsetData* metadata = BuildColumnsRowsetData(Columns(), requested);
  data = metadata;
  // Without requested optional columns, the metadata is returned as built.
  if (requested.empty()) return;
  const TOleDbColumns& columns = metadata->Columns();
  const TOleDbColumn* table = columns.FindByDBID(DBCOLUMN_BASETABLENAME);
  const TOleDbColumn* base = columns.FindByDBID(DBCOLUMN_BASECOLUMNNAME);
  const TOleDbColumn* key = columns.FindByDBID(DBCOLUMN_KEYCOLUMN);
  // Row 0 describes the bookmark; row i + 1 output column i.
  for (ULONG i = 0; i < FRelationNames.size() && i + 1 < metadata->RowCount(); ++i) {
    const ULONG row = i + 1;
    if (table) metadata->SetValue(row, table->Index, TOleVariant::FromUtf8(FRelationNames[i]));
    std::string name = Columns().Item(row)->Name;
    if (base) {
      TOleVariant value = metadata->GetValue(row, base->Index);
      // A base column name present as text in the metadata takes the place of the column's own
      // name.
      if (value.vt == VT_BSTR) name = zib::Utf16ToUtf8(VariantText(value));
    }
    // Only a name equal to ID, ignoring ASCII case, is flagged as a key column.
    if (key) metadata->SetValue(row, key->Index, TOleVariant::FromBool(zib::EqualsIgnoringAsciiCase(name, "ID")));
  }
}

std::unique_ptr<TOleDbStream> TZIBData::GetLongDataStream(const TOleDbColumn& column, uint32_t rowData, DWORD) {
  // Only binary BLOB columns have streams. The bookmark (index 0), columns past the copy plan and
  // other kinds give null.
  if (column.Index == 0 || column.Index > FCopies.size() || FCopies[column.Index - 1].Kind != fkBinaryBlob)
    return nullptr;
  uint32_t number;
  // The cell holds the number TZIBLongValues::Add returned. An unknown number gives an empty
  // stream.
  std::memcpy(&number, GetRowBuffer(rowData) + ColumnOffset(column.Index), sizeof(number));
  const std::string* bytes = FLongValues.Find(number);
  return std::make_unique<TLongValueStream>(bytes ? *bytes : std::string());
}

void TZIBData::FinalizeRow(uint32_t buffer) {
  // With a row size of 0 there is no layout, so there are no cells to free.
  if (RowSize() > 0) {
    BYTE* row = BufferAddress(buffer);
    for (size_t i = 0; i < Columns().Count(); ++i) {
      if (Columns().Item(i)->Type != DBTYPE_BSTR) continue;
      BSTR value;
      std::memcpy(&value, row + ColumnOffset(i), sizeof(value));
      SysFreeString(value);
      // The cell is zeroed after freeing, so a later finalization passes null to SysFreeString.
      value = nullptr;
      std::memcpy(row + ColumnOffset(i), &value, sizeof(value));
    }
  }
  TSimpleRowsetData::FinalizeRow(buffer);
}

bool TZIBData::SetColumnFromBinding(uint32_t rowData, void* buffer, const DBBINDING& binding,
                                    const TOleDbColumn& column) {
  if (column.IsLong()) {
    // The content is kept aside, not in the row: refused, as a read-only value.
    if (binding.dwPart & DBPART_STATUS) {
      // When the consumer bound a status, it is told the write was refused.
      const DBSTATUS denied = DBSTATUS_E_PERMISSIONDENIED;
      std::memcpy(static_cast<BYTE*>(buffer) + binding.obStatus, &denied, sizeof(denied));
    }
    return false;
  }
  if (column.Type != DBTYPE_BSTR) return TSimpleRowsetData::SetColumnFromBinding(rowData, buffer, binding, column);
  // A new BSTR replaces the old one, which goes.
  BYTE* cell = GetRowBuffer(rowData) + ColumnOffset(column.Index);
  // The old pointer is freed only when the base class stored a different BSTR. An unchanged or
  // failed write leaves it in the cell.
  BSTR old;
  std::memcpy(&old, cell, sizeof(old));
  const bool written = TSimpleRowsetData::SetColumnFromBinding(rowData, buffer, binding, column);
  BSTR now;
  std::memcpy(&now, cell, sizeof(now));
  if (now != old) SysFreeString(old);
  return written;
}
