// The schema list, restriction masks and schema rowset requests.
#include "OleDbSchemas.h"

#include <algorithm>

#include "OleDbMessages.h"
#include "OleDbRowset.h"

namespace {

struct TSchemaInfo {
  const GUID* Guid;
  ULONG Restrictions;
};

// By schema index; the handler dispatches on the position.
constexpr TSchemaInfo SchemaTable[] = {
    {&GUID_NULL, 0},
    {&DBSCHEMA_TABLES, 4},
    {&DBSCHEMA_COLUMNS, 4},
    {&DBSCHEMA_PROVIDER_TYPES, 2},
    {&DBSCHEMA_ASSERTIONS, 3},
    {&DBSCHEMA_CHARACTER_SETS, 3},
    {&DBSCHEMA_CHECK_CONSTRAINTS, 3},
    {&DBSCHEMA_COLLATIONS, 3},
    {&DBSCHEMA_COLUMN_DOMAIN_USAGE, 4},
    {&DBSCHEMA_COLUMN_PRIVILEGES, 6},
    {&DBSCHEMA_CONSTRAINT_COLUMN_USAGE, 4},
    {&DBSCHEMA_CONSTRAINT_TABLE_USAGE, 3},
    {&DBSCHEMA_FOREIGN_KEYS, 6},
    {&DBSCHEMA_PRIMARY_KEYS, 3},
    {&DBSCHEMA_PROCEDURE_COLUMNS, 4},
    {&DBSCHEMA_PROCEDURE_PARAMETERS, 4},
    {&DBSCHEMA_PROCEDURES, 4},
    {&DBSCHEMA_REFERENTIAL_CONSTRAINTS, 3},
    {&DBSCHEMA_SCHEMATA, 3},
    {&DBSCHEMA_SQL_LANGUAGES, 0},
    {&DBSCHEMA_TABLE_CONSTRAINTS, 7},
    {&DBSCHEMA_TABLE_PRIVILEGES, 5},
    {&DBSCHEMA_TABLES_INFO, 4},
    {&DBSCHEMA_TRANSLATIONS, 3},
    {&DBSCHEMA_USAGE_PRIVILEGES, 6},
    {&DBSCHEMA_VIEW_COLUMN_USAGE, 3},
    {&DBSCHEMA_VIEW_TABLE_USAGE, 3},
    {&DBSCHEMA_VIEWS, 3},
    {&DBSCHEMA_CATALOGS, 1},
    {&DBSCHEMA_INDEXES, 5},
    {&DBSCHEMA_STATISTICS, 3},
};
static_assert(std::size(SchemaTable) == 31);

// The framework's schemas, in the order GetSchemas reports them.
constexpr const GUID* FrameworkSchemas[] = {
    &DBSCHEMA_TABLES,      &DBSCHEMA_COLUMNS,        &DBSCHEMA_PROVIDER_TYPES,    &DBSCHEMA_PROCEDURES,
    &DBSCHEMA_COLLATIONS,  &DBSCHEMA_CHARACTER_SETS, &DBSCHEMA_CHECK_CONSTRAINTS, &DBSCHEMA_VIEWS,
};

}  // namespace

BYTE SchemaIndex(REFGUID schemaGUID) {
  for (BYTE i = 1; i < std::size(SchemaTable); ++i)
    if (*SchemaTable[i].Guid == schemaGUID) return i;
  return 0;
}

const GUID& SchemaGUID(BYTE index) { return index < std::size(SchemaTable) ? *SchemaTable[index].Guid : GUID_NULL; }

ULONG SchemaRestrictionCount(BYTE index) { return index < std::size(SchemaTable) ? SchemaTable[index].Restrictions : 0; }

TComClass SchemaRowsetClass() { return &TOleDbSchemaRowsetClass; }

// ---- TOleDbSchema, TOleDbSchemas --------------------------------------------------------

TOleDbSchema::TOleDbSchema(REFGUID schemaGUID, std::string restrictionSupport)
    : SchemaGUID(schemaGUID), Index(SchemaIndex(schemaGUID)), RestrictionSupport(std::move(restrictionSupport)) {}

ULONG TOleDbSchema::RestrictionMask() const {
  ULONG count = SchemaRestrictionCount(Index);
  ULONG mask = count >= 32 ? 0xFFFFFFFF : (1u << count) - 1;
  for (size_t i = 0; i < RestrictionSupport.size() && i < count; ++i) {
    if (RestrictionSupport[i] == '0') {
      mask &= ~(1u << i);
    } else {
      mask |= 1u << i;
    }
  }
  return mask;
}

TOleDbSchema* TOleDbSchemas::Add(REFGUID schemaGUID, std::string restrictionSupport) {
  Items.push_back(std::make_unique<TOleDbSchema>(schemaGUID, std::move(restrictionSupport)));
  return Items.back().get();
}

TOleDbSchema* TOleDbSchemas::Find(REFGUID schemaGUID) const {
  for (const auto& schema : Items)
    if (schema->SchemaGUID == schemaGUID) return schema.get();
  return nullptr;
}

// ---- TOleDbSchemaStorage ------------------------------------------------------------------

TOleDbSchemaStorage::TOleDbSchemaStorage(std::unique_ptr<TOleDbSchemas> schemas, TSchemaHandler handler)
    : FSchemas(std::move(schemas)), FHandler(std::move(handler)) {
  if (!FSchemas) OleDbError(E_FAIL, OleDbMessage(omSchemasUndefined));
  InitSchemas();
  FRowsetClass = SchemaRowsetClass();
}

void TOleDbSchemaStorage::InitSchemas() {
  for (const GUID* schema : FrameworkSchemas) FSchemas->Add(*schema);
}

void TOleDbSchemaStorage::GetSchemas(ULONG* pcSchemas, GUID** prgSchemas, ULONG** prgRestrictionSupport) {
  if (pcSchemas) *pcSchemas = 0;
  if (prgSchemas) *prgSchemas = nullptr;
  if (prgRestrictionSupport) *prgRestrictionSupport = nullptr;
  if (!pcSchemas || !prgSchemas) OleDbError(E_INVALIDARG);
  size_t count = FSchemas->Items.size();
  GUID* guids = OleDbTaskMemAllocArray<GUID>(count);
  ULONG* masks = nullptr;
  if (prgRestrictionSupport) {
    try {
      masks = OleDbTaskMemAllocArray<ULONG>(count);
    } catch (...) {
      CoTaskMemFree(guids);
      throw;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    guids[i] = FSchemas->Items[i]->SchemaGUID;
    if (masks) masks[i] = FSchemas->Items[i]->RestrictionMask();
  }
  *pcSchemas = static_cast<ULONG>(count);
  *prgSchemas = guids;
  if (prgRestrictionSupport) *prgRestrictionSupport = masks;
}

HRESULT TOleDbSchemaStorage::GetRowset(TOleDbBase* owner, IUnknown* pUnkOuter, REFGUID rguidSchema,
                                       ULONG cRestrictions, const VARIANT rgRestrictions[], REFIID riid,
                                       ULONG cPropertySets, DBPROPSET rgPropertySets[], IUnknown** ppRowset) {
  if (ppRowset) *ppRowset = nullptr;
  if (!ppRowset) OleDbError(E_INVALIDARG);
  TOleDbSchema* schema = FSchemas->Find(rguidSchema);
  if (!schema) OleDbError(E_INVALIDARG);
  if (cRestrictions > SchemaRestrictionCount(schema->Index)) OleDbError(E_INVALIDARG);
  if (cRestrictions > 0 && !rgRestrictions) OleDbError(E_INVALIDARG);
  if (!FHandler || !FRowsetClass) NotImplemented("BuildSchema handler must be defined");
  std::vector<TOleVariant> restrictions(rgRestrictions, rgRestrictions + cRestrictions);
  IOleDbRowsetData* data = nullptr;
  FHandler(*schema, restrictions, data);
  if (!data) OleDbError(E_FAIL, OleDbMessage(omSchemaInfoUnavailable));
  // The handler hands over one reference.
  std::unique_ptr<IOleDbRowsetData, void (*)(IOleDbRowsetData*)> held(data, [](IOleDbRowsetData* d) { d->Release(); });
  CheckAggregation(pUnkOuter, riid);
  if (cPropertySets > 0 && !rgPropertySets) OleDbError(E_INVALIDARG);
  IUnknown* rowset = nullptr;
  owner->CreateObjectFromClass(FRowsetClass, pUnkOuter, IID_IUnknown, reinterpret_cast<void**>(&rowset));
  HRESULT hr;
  try {
    hr = SetUpRowset(rowset, owner, cPropertySets, rgPropertySets, nullptr, data);
  } catch (...) {
    rowset->Release();
    throw;
  }
  *ppRowset = HandOutRowset(rowset, pUnkOuter, riid);
  return hr;
}
