// The schema rowsets of the InterBase back end.
#include "ZIBSchemas.h"

#include <memory>
#include <span>
#include <string>

#include "IBDatabase.h"
#include "IBSQL.h"
#include "IBSQLTypes.h"
#include "IBTransaction.h"
#include "ZIBData.h"
#include "ZIBTypes.h"
#include "zibtext.h"

namespace {

// Schema indexes served here.
enum : BYTE {
  scTables = 1,
  scColumns = 2,
  scProviderTypes = 3,
  scCharacterSets = 5,
  scCheckConstraints = 6,
  scCollations = 7,
  scProcedures = 16,
  scViews = 27,
};

struct TSchemaColumn {
  const char* Name;
  DBTYPE Type;
  ULONG Chars;  // text columns: characters; others take their fixed size
};

constexpr ULONG NameChars = 128;

constexpr TSchemaColumn TablesColumns[] = {
    {"TABLE_CATALOG", DBTYPE_WSTR, NameChars}, {"TABLE_SCHEMA", DBTYPE_WSTR, NameChars},
    {"TABLE_NAME", DBTYPE_WSTR, NameChars},    {"TABLE_TYPE", DBTYPE_WSTR, NameChars},
    {"TABLE_GUID", DBTYPE_GUID, 0},            {"DESCRIPTION", DBTYPE_BSTR, 0},
    {"TABLE_PROPID", DBTYPE_UI4, 0},           {"DATE_CREATED", DBTYPE_DATE, 0},
    {"DATE_MODIFIED", DBTYPE_DATE, 0},
};

// COLUMN_DEFAULT holds a number or a text.
constexpr TSchemaColumn ColumnsColumns[] = {
    {"TABLE_CATALOG", DBTYPE_WSTR, NameChars},       {"TABLE_SCHEMA", DBTYPE_WSTR, NameChars},
    {"TABLE_NAME", DBTYPE_WSTR, NameChars},          {"COLUMN_NAME", DBTYPE_WSTR, NameChars},
    {"COLUMN_GUID", DBTYPE_GUID, 0},                 {"COLUMN_PROPID", DBTYPE_UI4, 0},
    {"ORDINAL_POSITION", DBTYPE_UI4, 0},             {"COLUMN_HASDEFAULT", DBTYPE_BOOL, 0},
    {"COLUMN_DEFAULT", DBTYPE_VARIANT, 0},           {"COLUMN_FLAGS", DBTYPE_UI4, 0},
    {"IS_NULLABLE", DBTYPE_BOOL, 0},                 {"DATA_TYPE", DBTYPE_UI2, 0},
    {"TYPE_GUID", DBTYPE_GUID, 0},                   {"CHARACTER_MAXIMUM_LENGTH", DBTYPE_UI4, 0},
    {"CHARACTER_OCTET_LENGTH", DBTYPE_UI4, 0},       {"NUMERIC_PRECISION", DBTYPE_UI2, 0},
    {"NUMERIC_SCALE", DBTYPE_I2, 0},                 {"DATETIME_PRECISION", DBTYPE_UI4, 0},
    {"CHARACTER_SET_CATALOG", DBTYPE_WSTR, NameChars}, {"CHARACTER_SET_SCHEMA", DBTYPE_WSTR, NameChars},
    {"CHARACTER_SET_NAME", DBTYPE_WSTR, NameChars},  {"COLLATION_CATALOG", DBTYPE_WSTR, NameChars},
    {"COLLATION_SCHEMA", DBTYPE_WSTR, NameChars},    {"COLLATION_NAME", DBTYPE_WSTR, NameChars},
    {"DOMAIN_CATALOG", DBTYPE_WSTR, NameChars},      {"DOMAIN_SCHEMA", DBTYPE_WSTR, NameChars},
    {"DOMAIN_NAME", DBTYPE_WSTR, NameChars},         {"DESCRIPTION", DBTYPE_BSTR, 0},
};

constexpr TSchemaColumn ProviderTypesColumns[] = {
    {"TYPE_NAME", DBTYPE_WSTR, NameChars},       {"DATA_TYPE", DBTYPE_UI2, 0},
    {"COLUMN_SIZE", DBTYPE_UI4, 0},              {"LITERAL_PREFIX", DBTYPE_WSTR, NameChars},
    {"LITERAL_SUFFIX", DBTYPE_WSTR, NameChars},  {"CREATE_PARAMS", DBTYPE_WSTR, NameChars},
    {"IS_NULLABLE", DBTYPE_BOOL, 0},             {"CASE_SENSITIVE", DBTYPE_BOOL, 0},
    {"SEARCHABLE", DBTYPE_UI4, 0},               {"UNSIGNED_ATTRIBUTE", DBTYPE_BOOL, 0},
    {"FIXED_PREC_SCALE", DBTYPE_BOOL, 0},        {"AUTO_UNIQUE_VALUE", DBTYPE_BOOL, 0},
    {"LOCAL_TYPE_NAME", DBTYPE_WSTR, NameChars}, {"MINIMUM_SCALE", DBTYPE_I2, 0},
    {"MAXIMUM_SCALE", DBTYPE_I2, 0},             {"GUID", DBTYPE_GUID, 0},
    {"TYPELIB", DBTYPE_WSTR, NameChars},         {"VERSION", DBTYPE_WSTR, NameChars},
    {"IS_LONG", DBTYPE_BOOL, 0},                 {"BEST_MATCH", DBTYPE_BOOL, 0},
    {"IS_FIXEDLENGTH", DBTYPE_BOOL, 0},
};

constexpr TSchemaColumn CharacterSetsColumns[] = {
    {"CHARACTER_SET_CATALOG", DBTYPE_WSTR, NameChars}, {"CHARACTER_SET_SCHEMA", DBTYPE_WSTR, NameChars},
    {"CHARACTER_SET_NAME", DBTYPE_WSTR, NameChars},    {"FORM_OF_USE", DBTYPE_WSTR, NameChars},
    {"NUMBER_OF_CHARACTERS", DBTYPE_I8, 0},            {"DEFAULT_COLLATE_CATALOG", DBTYPE_WSTR, NameChars},
    {"DEFAULT_COLLATE_SCHEMA", DBTYPE_WSTR, NameChars}, {"DEFAULT_COLLATE_NAME", DBTYPE_WSTR, NameChars},
};

constexpr TSchemaColumn CheckConstraintsColumns[] = {
    {"CONSTRAINT_CATALOG", DBTYPE_WSTR, NameChars}, {"CONSTRAINT_SCHEMA", DBTYPE_WSTR, NameChars},
    {"CONSTRAINT_NAME", DBTYPE_WSTR, NameChars},    {"CHECK_CLAUSE", DBTYPE_BSTR, 0},
    {"DESCRIPTION", DBTYPE_BSTR, 0},
};

// The collation's description follows the standard columns.
constexpr TSchemaColumn CollationsColumns[] = {
    {"COLLATION_CATALOG", DBTYPE_WSTR, NameChars},     {"COLLATION_SCHEMA", DBTYPE_WSTR, NameChars},
    {"COLLATION_NAME", DBTYPE_WSTR, NameChars},        {"CHARACTER_SET_CATALOG", DBTYPE_WSTR, NameChars},
    {"CHARACTER_SET_SCHEMA", DBTYPE_WSTR, NameChars},  {"CHARACTER_SET_NAME", DBTYPE_WSTR, NameChars},
    {"PAD_ATTRIBUTE", DBTYPE_WSTR, NameChars},         {"DESCRIPTION", DBTYPE_BSTR, 0},
};

constexpr TSchemaColumn ProceduresColumns[] = {
    {"PROCEDURE_CATALOG", DBTYPE_WSTR, NameChars}, {"PROCEDURE_SCHEMA", DBTYPE_WSTR, NameChars},
    {"PROCEDURE_NAME", DBTYPE_WSTR, NameChars},    {"PROCEDURE_TYPE", DBTYPE_I2, 0},
    {"PROCEDURE_DEFINITION", DBTYPE_BSTR, 0},      {"DESCRIPTION", DBTYPE_BSTR, 0},
    {"DATE_CREATED", DBTYPE_DATE, 0},              {"DATE_MODIFIED", DBTYPE_DATE, 0},
};

constexpr TSchemaColumn ViewsColumns[] = {
    {"TABLE_CATALOG", DBTYPE_WSTR, NameChars}, {"TABLE_SCHEMA", DBTYPE_WSTR, NameChars},
    {"TABLE_NAME", DBTYPE_WSTR, NameChars},    {"VIEW_DEFINITION", DBTYPE_BSTR, 0},
    {"CHECK_OPTION", DBTYPE_BOOL, 0},          {"IS_UPDATABLE", DBTYPE_BOOL, 0},
    {"DESCRIPTION", DBTYPE_BSTR, 0},           {"DATE_CREATED", DBTYPE_DATE, 0},
    {"DATE_MODIFIED", DBTYPE_DATE, 0},
};

// Sets the columns of the current row by name from the current record.
class TSchemaRow {
 public:
  TSchemaRow(TZIBData& data, TIBSQL& sql) : FData(data), FSQL(sql) {}
  // The field as a variant; a text BLOB as its content.
  TOleVariant Field(int index) const {
    const TIBXSQLVAR& field = FSQL.FieldByIndex(index);
    if (field.IsNull()) {
      TOleVariant null;
      null.vt = VT_NULL;
      return null;
    }
    if (field.SQLType() == SQL_BLOB) return TOleVariant::FromUtf8(field.AsText());
    TOleVariant value;
    static_cast<VARIANT&>(value) = field.AsVariant();
    return value;
  }
  std::string Text(int index) const { return FSQL.FieldByIndex(index).AsText(); }
  LONG Integer(int index) const { return FSQL.FieldByIndex(index).AsInt32(); }
  bool IsNull(int index) const { return FSQL.FieldByIndex(index).IsNull(); }
  void Set(const char* column, const VARIANT& value) { FData.SetValueByKey(TOleVariant::FromUtf8(column), value); }
  void SetField(const char* column, int index) { Set(column, Field(index)); }
  void Append() { FData.AppendRow(); }

  // The view of the last VIEWS row written.
  std::string LastViewName;

 private:
  TZIBData& FData;
  TIBSQL& FSQL;
};

using TRowFiller = void (*)(TSchemaRow& row);

void FillTables(TSchemaRow& row) {
  row.Append();
  row.SetField("TABLE_NAME", 0);
  const std::string type = std::string(row.Integer(1) != 0 ? "SYSTEM " : "") + (row.IsNull(2) ? "TABLE" : "VIEW");
  row.Set("TABLE_TYPE", TOleVariant::FromUtf8(type));
  row.SetField("DESCRIPTION", 3);
}

// The default source without its first eight characters ("DEFAULT "): a
// number when it reads as one, the text otherwise.
TOleVariant DefaultValue(const std::string& source) {
  TOleVariant text = TOleVariant::FromUtf8(source.size() > 8 ? source.substr(8) : std::string());
  TOleVariant number;
  if (VariantChangeType(&number, &text, 0, VT_R8) == S_OK) return number;
  return text;
}

void FillColumns(TSchemaRow& row) {
  row.Append();
  row.SetField("TABLE_NAME", 0);
  row.SetField("DESCRIPTION", 1);
  row.SetField("COLUMN_NAME", 2);
  row.SetField("ORDINAL_POSITION", 3);
  const bool hasDefault = !row.IsNull(4);
  row.Set("COLUMN_HASDEFAULT", TOleVariant::FromBool(hasDefault));
  if (hasDefault) row.Set("COLUMN_DEFAULT", DefaultValue(row.Text(4)));
  const int fieldType = row.Integer(10);
  int sub = 0;
  if (!row.IsNull(11)) sub = row.Integer(11);
  const DBTYPE type = IbType2DBType(fieldType, sub);
  row.Set("DATA_TYPE", TOleVariant::FromI4(type));
  // NOT NULL is a null flag of 1, on the domain or on the column.
  const bool nullable = row.Text(6) != "1" && row.Text(16) != "1";
  LONG flags = DBCOLUMNFLAGS_CACHEDEFERRED;
  if (fieldType == 14 || fieldType == 15) flags |= DBCOLUMNFLAGS_ISFIXEDLENGTH;
  if (type == DBTYPE_BYTES) flags |= DBCOLUMNFLAGS_ISLONG;
  if (nullable) flags |= DBCOLUMNFLAGS_ISNULLABLE | DBCOLUMNFLAGS_MAYBENULL;
  if (row.Integer(8) < 0) flags |= DBCOLUMNFLAGS_SCALEISNEGATIVE;
  if (row.Text(9) == "1") flags |= DBCOLUMNFLAGS_WRITE;
  row.Set("COLUMN_FLAGS", TOleVariant::FromI4(flags));
  row.Set("IS_NULLABLE", TOleVariant::FromBool(nullable));
  row.SetField("CHARACTER_MAXIMUM_LENGTH", 5);
  row.SetField("NUMERIC_PRECISION", 12);
  row.SetField("NUMERIC_SCALE", 8);
  row.Set("DATETIME_PRECISION", TOleVariant::FromI4(4));
  row.SetField("CHARACTER_SET_NAME", 13);
  row.SetField("COLLATION_NAME", 14);
  row.SetField("DOMAIN_NAME", 15);
}

void FillCharacterSets(TSchemaRow& row) {
  row.Append();
  row.SetField("CHARACTER_SET_NAME", 0);
  row.SetField("FORM_OF_USE", 1);
  row.SetField("NUMBER_OF_CHARACTERS", 2);
}

void FillCheckConstraints(TSchemaRow& row) {
  row.Append();
  row.SetField("CONSTRAINT_NAME", 0);
  row.SetField("DESCRIPTION", 1);
}

void FillCollations(TSchemaRow& row) {
  row.Append();
  row.SetField("COLLATION_NAME", 0);
  row.SetField("DESCRIPTION", 1);
  row.SetField("CHARACTER_SET_NAME", 2);
  row.Set("PAD_ATTRIBUTE", TOleVariant::FromUtf8("PAD SPACE"));
}

void FillProcedures(TSchemaRow& row) {
  row.Append();
  row.SetField("PROCEDURE_NAME", 0);
  row.Set("PROCEDURE_TYPE", TOleVariant::FromI2(row.Integer(1) < 1 ? DB_PT_PROCEDURE : DB_PT_FUNCTION));
  row.SetField("PROCEDURE_DEFINITION", 2);
  row.SetField("DESCRIPTION", 3);
}

// The query gives a record per column of each view, by view name: one row per view.
void FillViews(TSchemaRow& row) {
  const std::string name = row.Text(0);
  if (name == row.LastViewName) return;
  row.Append();
  row.SetField("TABLE_NAME", 0);
  row.SetField("DESCRIPTION", 1);
  row.SetField("VIEW_DEFINITION", 2);
  row.LastViewName = name;
}

struct TSchemaQuery {
  BYTE Schema;
  std::span<const TSchemaColumn> Columns;
  const char* Query;  // none: the rowset has no rows
  TRowFiller Filler;
};

// Names that both tables of a join have are taken from the first, as the
// server refuses them unqualified. COLUMNS also reads the column's own null flag.
constexpr TSchemaQuery SchemaQueries[] = {
    {scTables, TablesColumns,
     "SELECT RDB$RELATION_NAME, RDB$SYSTEM_FLAG, RDB$VIEW_BLR, RDB$DESCRIPTION from RDB$RELATIONS", FillTables},
    {scColumns, ColumnsColumns,
     "select b.rdb$relation_name, A.rdb$description, B.rdb$field_name, b.rdb$field_position, b.rdb$default_source, "
     "a.rdb$character_length, a.rdb$null_flag, a.rdb$segment_length, a.rdb$field_scale, b.rdb$update_flag, "
     "a.rdb$field_type, a.rdb$field_sub_type, a.rdb$field_precision, c.rdb$character_set_name, "
     "d.rdb$collation_name, B.rdb$field_source, b.rdb$null_flag from ((rdb$fields a inner join rdb$relation_fields b "
     "on A.rdb$field_name = B.rdb$field_source) left join rdb$character_sets c on c.rdb$character_set_id = "
     "a.rdb$character_set_id) left join rdb$collations d on d.rdb$collation_id = a.rdb$collation_id and "
     "d.rdb$character_set_id = a.rdb$character_set_id",
     FillColumns},
    {scProviderTypes, ProviderTypesColumns, nullptr, nullptr},
    {scCharacterSets, CharacterSetsColumns,
     "SELECT RDB$CHARACTER_SET_NAME, RDB$FORM_OF_USE, RDB$NUMBER_OF_CHARACTERS from RDB$CHARACTER_SETS",
     FillCharacterSets},
    {scCheckConstraints, CheckConstraintsColumns,
     "SELECT RDB$CONSTRAINT_NAME, RDB$TRIGGER_NAME FROM RDB$CHECK_CONSTRAINTS", FillCheckConstraints},
    {scCollations, CollationsColumns,
     "SELECT RDB$COLLATION_NAME, A.RDB$DESCRIPTION, RDB$CHARACTER_SET_NAME from RDB$COLLATIONS A INNER JOIN "
     "RDB$CHARACTER_SETS B ON B.RDB$CHARACTER_SET_ID =  A.RDB$CHARACTER_SET_ID",
     FillCollations},
    {scProcedures, ProceduresColumns,
     "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_OUTPUTS, RDB$PROCEDURE_SOURCE, RDB$DESCRIPTION FROM RDB$PROCEDURES",
     FillProcedures},
    {scViews, ViewsColumns,
     "SELECT distinct A.RDB$RELATION_NAME, A.RDB$DESCRIPTION, RDB$VIEW_SOURCE, A.RDB$SYSTEM_FLAG, RDB$Update_Flag, "
     "RDB$VIEW_CONTEXT from RDB$RELATIONS a inner join RDB$RELATION_fields b on a.RDB$RELATION_NAME = "
     "b.RDB$RELATION_NAME WHERE RDB$VIEW_BLR is not null order by 1",
     FillViews},
};

constexpr int TableNameRestriction = 2;
constexpr char TableNameParam[] = "TABLE_NAME";

// The COLUMNS restriction as the name it looks for; none when omitted.
bool TableRestriction(const std::vector<TOleVariant>& restrictions, std::string& name) {
  if (restrictions.size() <= TableNameRestriction) return false;
  const VARIANT& value = restrictions[TableNameRestriction];
  if (value.vt == VT_ERROR) return false;
  if (value.vt == VT_EMPTY) {
    name.clear();
    return true;
  }
  TOleVariant text;
  if (VariantChangeType(&text, &value, 0, VT_BSTR) != S_OK)
    OleDbError(E_INVALIDARG, "The TABLE_NAME restriction cannot be read as a table name");
  name = zib::AsciiUpperCase(zib::Utf16ToUtf8(VariantText(text)));
  return true;
}

TZIBData* NewSchemaData(const TSchemaQuery& schema) {
  auto* data = new TZIBData(nullptr);
  data->AddRef();
  data->NewRowsStartNull = true;
  for (const TSchemaColumn& c : schema.Columns)
    data->Columns().Add(c.Name, c.Type, TOleDbColumn::StorageSize(c.Type, c.Chars), 0);
  data->Prepare();
  return data;
}

void RunQuery(TIBDatabase& database, const TSchemaQuery& schema, const std::vector<TOleVariant>& restrictions,
              TZIBData& data) {
  if (!database.Connected()) database.SetConnected(true);
  TIBTransaction* transaction = database.InternalTransaction();
  transaction->StartTransaction();
  try {
    TIBSQL sql;
    sql.SetDatabase(&database);
    sql.SetTransaction(transaction);
    std::string text = schema.Query;
    std::string table;
    const bool restricted = schema.Schema == scColumns && TableRestriction(restrictions, table);
    // The name goes as a parameter: no text of it can change the query.
    if (restricted) text += std::string(" WHERE b.rdb$relation_name = :") + TableNameParam;
    sql.SetSQL({text});
    bool empty = false;
    if (restricted) {
      TIBXSQLVAR& param = sql.Params().ByName(TableNameParam);
      // A name longer than any the catalogue holds names no table.
      empty = table.size() > size_t(param.DataSize());
      param.SetAsText(table);
    }
    if (!empty) sql.ExecQuery();
    TSchemaRow row(data, sql);
    while (!sql.Eof()) {
      schema.Filler(row);
      sql.Next();
    }
  } catch (...) {
    try {
      transaction->Commit();
    } catch (...) {
    }
    throw;
  }
  transaction->Commit();
}

}  // namespace

IOleDbRowsetData* BuildZIBSchema(TIBDatabase& database, BYTE schema, const std::vector<TOleVariant>& restrictions) {
  for (const TSchemaQuery& query : SchemaQueries) {
    if (query.Schema != schema) continue;
    TZIBData* data = NewSchemaData(query);
    try {
      if (query.Query) RunQuery(database, query, restrictions, *data);
    } catch (...) {
      data->Release();
      throw;
    }
    return data;
  }
  return nullptr;
}
