/*
 * Opens the schema rowset for one catalogue listing, restricted by object name when one is given,
 * and reads it with the listing's shown columns, its name filter and trimmed text.
 */
#include "SchemaListing.h"

#include "RowsetReader.h"
#include "ToolError.h"
#include "oleauto.h"
#include "zibtext.h"

namespace zibsql {

void ListSchema(Connection& connection, const SchemaName& schema, const std::string& name, ResultWriter& writer) {
  ComPtr<IDBSchemaRowset> schemaRowset = connection.SchemaRowset();
  // The name is the third restriction (after catalogue and schema); the rows
  // are also filtered here, for providers that ignore restrictions.
  VARIANT restrictions[3];
  for (VARIANT& v : restrictions) VariantInit(&v);
  ULONG count = 0;
  // Restrictions are passed only when a name is given; the first two stay VT_EMPTY, leaving
  // catalogue and schema unrestricted.
  if (!name.empty()) {
    restrictions[2].vt = VT_BSTR;
    restrictions[2].bstrVal = SysAllocString(zib::Utf8ToUtf16(name).c_str());
    count = 3;
  }
  ComPtr<IUnknown> rowset;
  HRESULT result = schemaRowset->GetRowset(nullptr, *schema.Schema, count, count ? restrictions : nullptr, IID_IRowset,
                                           0, nullptr, rowset.OutUnknown());
  // Cleared before Check, so the BSTR is freed even when GetRowset failed and Check throws.
  for (VARIANT& v : restrictions) VariantClear(&v);
  Check(result, "listing " + std::string(schema.Name));
  ReadOptions options;
  for (std::string_view column : schema.Shown)
    if (!column.empty()) options.Columns.push_back(column);
  options.FilterColumn = schema.NameColumn;
  options.FilterValue = name;
  options.TrimText = true;
  ReadRowset(rowset.Get(), writer, options);
}

}  // namespace zibsql
