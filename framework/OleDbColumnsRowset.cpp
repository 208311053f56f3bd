// The column-metadata rowset.
#include "OleDbColumnsRowset.h"

#include <cstring>

#include "OleDbMessages.h"
#include "OleDbRowset.h"
#include "zibtypesizes.h"

namespace {

// The order of this table matters: the first RequiredColumns entries are added to every metadata
// rowset in this order, and the rest only on request. The DBTYPE_WSTR sizes are bytes, so 256
// reports 128 characters.
constexpr TOleDbMetadataColumn MetadataColumns[] = {
    {&DBCOLUMN_IDNAME, "DBCOLUMN_IDNAME", DBTYPE_WSTR, 256},
    {&DBCOLUMN_GUID, "DBCOLUMN_GUID", DBTYPE_GUID, 16},
    {&DBCOLUMN_PROPID, "DBCOLUMN_PROPID", DBTYPE_UI4, 4},
    {&DBCOLUMN_NAME, "DBCOLUMN_NAME", DBTYPE_WSTR, 256},
    {&DBCOLUMN_NUMBER, "DBCOLUMN_NUMBER", DBTYPE_UI4, 4},
    {&DBCOLUMN_TYPE, "DBCOLUMN_TYPE", DBTYPE_UI2, 2},
    {&DBCOLUMN_TYPEINFO, "DBCOLUMN_TYPEINFO", DBTYPE_IUNKNOWN, 4},
    {&DBCOLUMN_COLUMNSIZE, "DBCOLUMN_COLUMNSIZE", DBTYPE_UI4, 4},
    {&DBCOLUMN_PRECISION, "DBCOLUMN_PRECISION", DBTYPE_UI2, 2},
    {&DBCOLUMN_SCALE, "DBCOLUMN_SCALE", DBTYPE_I2, 2},
    {&DBCOLUMN_FLAGS, "DBCOLUMN_FLAGS", DBTYPE_UI4, 4},
    {&DBCOLUMN_BASECATALOGNAME, "DBCOLUMN_BASECATALOGNAME", DBTYPE_WSTR, 256},
    {&DBCOLUMN_BASECOLUMNNAME, "DBCOLUMN_BASECOLUMNNAME", DBTYPE_WSTR, 256},
    {&DBCOLUMN_BASESCHEMANAME, "DBCOLUMN_BASESCHEMANAME", DBTYPE_WSTR, 256},
    {&DBCOLUMN_BASETABLENAME, "DBCOLUMN_BASETABLENAME", DBTYPE_WSTR, 256},
    {&DBCOLUMN_DOMAINCATALOG, "DBCOLUMN_DOMAINCATALOG", DBTYPE_WSTR, 256},
    {&DBCOLUMN_DOMAINSCHEMA, "DBCOLUMN_DOMAINSCHEMA", DBTYPE_WSTR, 256},
    {&DBCOLUMN_DOMAINNAME, "DBCOLUMN_DOMAINNAME", DBTYPE_WSTR, 256},
    {&DBCOLUMN_CLSID, "DBCOLUMN_CLSID", DBTYPE_GUID, 16},
    {&DBCOLUMN_COLLATINGSEQUENCE, "DBCOLUMN_COLLATINGSEQUENCE", DBTYPE_I4, 4},
    {&DBCOLUMN_COMPUTEMODE, "DBCOLUMN_COMPUTEMODE", DBTYPE_I4, 4},
    {&DBCOLUMN_DATETIMEPRECISION, "DBCOLUMN_DATETIMEPRECISION", DBTYPE_UI4, 4},
    {&DBCOLUMN_ISSEARCHABLE, "DBCOLUMN_ISSEARCHABLE", DBTYPE_UI4, 4},
    {&DBCOLUMN_OCTETLENGTH, "DBCOLUMN_OCTETLENGTH", DBTYPE_UI4, 4},
    {&DBCOLUMN_DEFAULTVALUE, "DBCOLUMN_DEFAULTVALUE", DBTYPE_VARIANT, 16},
    {&DBCOLUMN_HASDEFAULT, "DBCOLUMN_HASDEFAULT", DBTYPE_BOOL, 2},
    {&DBCOLUMN_ISAUTOINCREMENT, "DBCOLUMN_ISAUTOINCREMENT", DBTYPE_BOOL, 2},
    {&DBCOLUMN_ISCASESENSITIVE, "DBCOLUMN_ISCASESENSITIVE", DBTYPE_BOOL, 2},
    {&DBCOLUMN_ISUNIQUE, "DBCOLUMN_ISUNIQUE", DBTYPE_BOOL, 2},
    {&DBCOLUMN_MAYSORT, "DBCOLUMN_MAYSORT", DBTYPE_BOOL, 2},
    {&DBCOLUMN_KEYCOLUMN, "DBCOLUMN_KEYCOLUMN", DBTYPE_BOOL, 2},
    {&DBCOLUMN_BASETABLEVERSION, "DBCOLUMN_BASETABLEVERSION", DBTYPE_UI8, 8},
};
// This count covers the entries from DBCOLUMN_IDNAME through DBCOLUMN_FLAGS.
constexpr size_t RequiredColumns = 11;

// A fixed-size type takes its own size, and otherwise the table's size is used; a size of 0 raises
// with the entry's name. The column gets no flags, and its DBID is the identifier passed in, which
// for an optional column is the consumer's own.
void AddMetadataColumn(TOleDbColumns& columns, const TOleDbMetadataColumn& entry, const DBID& id) {
  const int32_t fixed = DBTypeFixedSize(entry.Type);
  const ULONG size = fixed > 0 ? ULONG(fixed) : entry.Size;
  if (size < 1) OleDbError(E_FAIL, OleDbMessage(omInvalidColumnSize, {entry.Name}));
  TOleDbColumn* column = columns.Add(entry.Name, entry.Type, size, 0);
  column->DBID.SetDBID(id);
}

TOleVariant Text(const std::string& text) { return TOleVariant::FromUtf8(text); }

TOleVariant Unsigned(ULONG value) {
  TOleVariant v;
  v.vt = VT_UI4;
  v.ulVal = value;
  return v;
}

}  // namespace

// This is a linear search of the table, comparing whole DBIDs.
const TOleDbMetadataColumn* FindMetadataColumn(const DBID& id) {
  for (const TOleDbMetadataColumn& entry : MetadataColumns)
    if (DBIDEqual(*entry.Id, id)) return &entry;
  return nullptr;
}

TSimpleRowsetData* BuildColumnsRowsetData(const TOleDbColumns& columns, const TOleDbOptionalColumns& optional) {
  auto* data = new TSimpleRowsetData();
  // The reference taken here is the one handed to the caller. It is released if any step below
  // raises.
  data->AddRef();
  try {
    TOleDbColumns& metadata = data->Columns();
    for (size_t i = 0; i < RequiredColumns; ++i) AddMetadataColumn(metadata, MetadataColumns[i], *MetadataColumns[i].Id);
    for (const DBID& id : optional) {
      const TOleDbMetadataColumn* entry = FindMetadataColumn(id);
      // Unknown identifiers, and those asked for twice, add nothing.
      if (entry && !metadata.FindByName(entry->Name)) AddMetadataColumn(metadata, *entry, id);
    }
    // This is set before any row is appended, so it applies to every row built below.
    data->NewRowsStartNull = true;
    data->Prepare();
    // This is looked up once, because the base-column-name column only exists when the consumer
    // asked for it.
    const bool hasBaseColumnName = metadata.FindByName("DBCOLUMN_BASECOLUMNNAME") != nullptr;
    // One row is added per column in collection order, and a bookmark column gets a row like any
    // other.
    for (size_t i = 0; i < columns.Count(); ++i) {
      const TOleDbColumn& column = *columns.Item(i);
      data->AppendRow();
      data->SetValueByKey(Text("DBCOLUMN_IDNAME"), Text(column.Name));
      data->SetValueByKey(Text("DBCOLUMN_NAME"), Text(column.Name));
      data->SetValueByKey(Text("DBCOLUMN_NUMBER"), Unsigned(column.Ordinal));
      TOleVariant type;
      type.vt = VT_UI2;
      type.uiVal = column.Type;
      data->SetValueByKey(Text("DBCOLUMN_TYPE"), type);
      data->SetValueByKey(Text("DBCOLUMN_PRECISION"), TOleVariant::FromI2(column.Precision));
      data->SetValueByKey(Text("DBCOLUMN_SCALE"), TOleVariant::FromI2(column.Scale));
      data->SetValueByKey(Text("DBCOLUMN_FLAGS"), Unsigned(column.Flags));
      // The size is cut to 32 bits and written as raw bytes, so a long column's all-bits-set size
      // is stored as 0xFFFFFFFF.
      const ULONG size = ULONG(column.ReportedSize());
      std::memcpy(data->LocateValue(Text("DBCOLUMN_COLUMNSIZE"), true), &size, sizeof(size));
      // GUID and PROPID are only written for columns whose DBID is set.
      if (column.DBID.IsSet()) {
        std::memcpy(data->LocateValue(Text("DBCOLUMN_GUID"), true), &column.DBID.Guid, sizeof(GUID));
        data->SetValueByKey(Text("DBCOLUMN_PROPID"), Unsigned(column.DBID.Propid));
      }
      if (hasBaseColumnName) data->SetValueByKey(Text("DBCOLUMN_BASECOLUMNNAME"), Text(column.Name));
    }
    data->Reset();
  } catch (...) {
    data->Release();
    throw;
  }
  return data;
}

// The order is: validate the arguments, require a rowset class, check aggregation, obtain the data
// from the handler or the default builder, create the rowset, set it up with the data and
// properties, then hand it out.
void TOleDbColumnStorage::GetColumnsRowset(TOleDbBase* owner, IUnknown* pUnkOuter, DBORDINAL cOptColumns,
                                           const DBID rgOptColumns[], REFIID riid, ULONG cPropertySets,
                                           DBPROPSET rgPropertySets[], IUnknown** ppColRowset) {
  // The output is cleared first, so it is null on every raised error.
  if (ppColRowset) *ppColRowset = nullptr;
  if (!ppColRowset || (cOptColumns > 0 && !rgOptColumns) || (cPropertySets > 0 && !rgPropertySets))
    OleDbError(E_INVALIDARG);
  if (!FRowsetClass) NotImplemented("BuildSchema handler must be defined");
  CheckAggregation(pUnkOuter, riid);
  const TOleDbOptionalColumns optional(rgOptColumns, rgOptColumns + cOptColumns);
  // A handler that returns null falls back to the default builder, just as having no handler does.
  IOleDbRowsetData* data = FHandler ? FHandler(optional) : nullptr;
  if (!data) data = BuildColumnsRowsetData(*FColumns, optional);
  // The reference handed over by the handler or builder is released when this method leaves,
  // whether it returns or raises.
  std::unique_ptr<IOleDbRowsetData, void (*)(IOleDbRowsetData*)> held(data, [](IOleDbRowsetData* d) { d->Release(); });
  IUnknown* rowset = nullptr;
  owner->CreateObjectFromClass(FRowsetClass, pUnkOuter, IID_IUnknown, reinterpret_cast<void**>(&rowset));
  try {
    OleDbCheck(SetUpRowset(rowset, owner, cPropertySets, rgPropertySets, nullptr, data));
  } catch (...) {
    // A rowset that fails setup is released here, so only a fully set-up rowset reaches the
    // caller.
    rowset->Release();
    throw;
  }
  *ppColRowset = HandOutRowset(rowset, pUnkOuter, riid);
}
