// The property catalogue: one constant table, looked up by (set, identifier).
#include "OleDbPropertyCatalog.h"

#include <cmath>

#include "OleDbErrors.h"
#include "OleDbMessages.h"

namespace {

constexpr DBPROPFLAGS R = DBPROPFLAGS_READ;
constexpr DBPROPFLAGS RW = DBPROPFLAGS_READ | DBPROPFLAGS_WRITE;
constexpr bool Required = true;

// A text default, kept apart from numeric ones.
struct TText {
  const char16_t* Value;
};

struct TSetOf {
  const GUID* Set;
  DBPROPFLAGS Group;
  constexpr TPropertyRecord operator()(DBPROPID id, const char16_t* description, VARTYPE vt, DBPROPFLAGS access,
                                       double number, bool required = false) const {
    return {Set, id, description, Group | access, required ? DBPROPOPTIONS_REQUIRED : DBPROPOPTIONS_OPTIONAL,
            vt, number, nullptr};
  }
  constexpr TPropertyRecord operator()(DBPROPID id, const char16_t* description, VARTYPE vt, DBPROPFLAGS access,
                                       TText text) const {
    return {Set, id, description, Group | access, DBPROPOPTIONS_OPTIONAL, vt, 0, text.Value};
  }
};

constexpr TSetOf Rowset{&DBPROPSET_ROWSET, DBPROPFLAGS_ROWSET};
constexpr TSetOf DBInit{&DBPROPSET_DBINIT, DBPROPFLAGS_DBINIT};
constexpr TSetOf Datasource{&DBPROPSET_DATASOURCE, DBPROPFLAGS_DATASOURCE};
constexpr TSetOf DatasourceInfo{&DBPROPSET_DATASOURCEINFO, DBPROPFLAGS_DATASOURCEINFO};
constexpr TSetOf Session{&DBPROPSET_SESSION, DBPROPFLAGS_SESSION};
constexpr TSetOf Table{&DBPROPSET_TABLE, DBPROPFLAGS_TABLE};
constexpr TSetOf Column{&DBPROPSET_COLUMN, DBPROPFLAGS_COLUMN};
constexpr TSetOf Index{&DBPROPSET_INDEX, DBPROPFLAGS_INDEX};

constexpr TText Empty{u""};

constexpr TPropertyRecord Catalog[] = {
    // DBPROPSET_ROWSET: the standard rowset group first.
    Rowset(DBPROP_IAccessor, u"IAccessor", VT_BOOL, R, 1, Required),
    Rowset(DBPROP_IColumnsInfo, u"IColumnsInfo", VT_BOOL, R, 1, Required),
    Rowset(DBPROP_IConvertType, u"IConvertType", VT_BOOL, R, 1, Required),
    Rowset(DBPROP_IRowset, u"IRowset", VT_BOOL, R, 1, Required),
    Rowset(DBPROP_IRowsetInfo, u"IRowsetInfo", VT_BOOL, R, 1, Required),
    Rowset(DBPROP_ISupportErrorInfo, u"ISupportErrorInfo", VT_BOOL, RW, 1),
    Rowset(DBPROP_IRowsetIdentity, u"IRowsetIdentity", VT_BOOL, RW, 1),
    Rowset(DBPROP_IRowsetLocate, u"IRowsetLocate", VT_BOOL, RW, 0),
    Rowset(DBPROP_IRowsetChange, u"IRowsetChange", VT_BOOL, RW, 0),
    Rowset(DBPROP_IRowsetScroll, u"IRowsetScroll", VT_BOOL, RW, 0),
    Rowset(DBPROP_IConnectionPointContainer, u"IConnectionPointContainer", VT_BOOL, RW, 0),
    Rowset(DBPROP_IRowsetUpdate, u"IRowsetUpdate", VT_BOOL, RW, 0),
    Rowset(DBPROP_IRowsetRefresh, u"IRowsetRefresh", VT_BOOL, RW, 0),
    Rowset(DBPROP_IRowsetResynch, u"IRowsetResynch", VT_BOOL, RW, 0),
    Rowset(DBPROP_IColumnsRowset, u"IColumnsRowset", VT_BOOL, RW, 0),
    Rowset(DBPROP_BOOKMARKS, u"Use Bookmarks", VT_BOOL, RW, 0),
    Rowset(DBPROP_BOOKMARKSKIPPED, u"Skip Deleted Bookmarks", VT_BOOL, R, 0),
    Rowset(DBPROP_CANFETCHBACKWARDS, u"Fetch Backwards", VT_BOOL, RW, 1),
    Rowset(DBPROP_CANHOLDROWS, u"Hold Rows", VT_BOOL, RW, 1),
    Rowset(DBPROP_CANSCROLLBACKWARDS, u"Scroll Backwards", VT_BOOL, RW, 1),
    Rowset(DBPROP_COMMANDTIMEOUT, u"Command Time Out", VT_I4, RW, 0),
    Rowset(DBPROP_LITERALBOOKMARKS, u"Literal Bookmarks", VT_BOOL, RW, 0),
    Rowset(DBPROP_LITERALIDENTITY, u"Literal Row Identity", VT_BOOL, R, 0),
    Rowset(DBPROP_NOTIFICATIONPHASES, u"Notification Phases", VT_I4, R, 27),
    Rowset(DBPROP_NOTIFICATIONGRANULARITY, u"Notification Granularity", VT_I4, RW, 1),
    Rowset(DBPROP_OWNINSERT, u"Own Inserts Visible", VT_BOOL, RW, 0),
    Rowset(DBPROP_OWNUPDATEDELETE, u"Own Changes Visible", VT_BOOL, RW, 0),
    Rowset(DBPROP_OTHERINSERT, u"Others' Inserts Visible", VT_BOOL, RW, 0),
    Rowset(DBPROP_OTHERUPDATEDELETE, u"Others' Changes Visible", VT_BOOL, RW, 0),
    Rowset(DBPROP_ROWTHREADMODEL, u"Row Threading Model", VT_I4, R, 2),
    Rowset(DBPROP_UNIQUEROWS, u"Unique Rows", VT_BOOL, RW, 0),
    Rowset(DBPROP_UPDATABILITY, u"Updatability", VT_I4, RW, 0),
    // DBPROPSET_ROWSET: declared by the back end's rowset.
    Rowset(DBPROP_MAXROWS, u"Maximum Rows", VT_I4, RW, 0),
    Rowset(DBPROP_SERVERCURSOR, u"Server Cursor", VT_BOOL, RW, 0),
    // DBPROPSET_ROWSET: declared by no object.
    Rowset(DBPROP_ABORTPRESERVE, u"Preserve on Abort", VT_BOOL, R, 0),
    Rowset(DBPROP_ACCESSORDER, u"Access Order", VT_I4, RW, 2),
    Rowset(DBPROP_APPENDONLY, u"Append-Only Rowset", VT_BOOL, RW, 0),
    Rowset(DBPROP_BLOCKINGSTORAGEOBJECTS, u"Blocking Storage Objects", VT_BOOL, R, 0),
    Rowset(DBPROP_BOOKMARKTYPE, u"Bookmark Type", VT_I4, R, 0),
    Rowset(DBPROP_CACHEDEFERRED, u"Cache Deferred Columns", VT_BOOL, RW, 0),
    Rowset(DBPROP_CHANGEINSERTEDROWS, u"Change Inserted Rows", VT_BOOL, R, 0),
    Rowset(DBPROP_CLIENTCURSOR, u"Client Cursor", VT_BOOL, RW, 0),
    Rowset(DBPROP_COLUMNRESTRICT, u"Column Privileges", VT_BOOL, R, 0),
    Rowset(DBPROP_COMMITPRESERVE, u"Preserve on Commit", VT_BOOL, R, 0),
    Rowset(DBPROP_DEFERRED, u"Defer Column", VT_BOOL, RW, 0),
    Rowset(DBPROP_DELAYSTORAGEOBJECTS, u"Delay Storage Object Updates", VT_BOOL, R, 0),
    Rowset(DBPROP_HIDDENCOLUMNS, u"Hidden Column Count", VT_I4, R, 0),
    Rowset(DBPROP_IRowsetIndex, u"IRowsetIndex", VT_BOOL, R, 0),
    Rowset(DBPROP_ILockBytes, u"ILockBytes", VT_BOOL, R, 0),
    Rowset(DBPROP_IMMOBILEROWS, u"Immobile Rows", VT_BOOL, RW, 0),
    Rowset(DBPROP_IMultipleResults, u"IMultipleResults", VT_BOOL, R, 0),
    Rowset(DBPROP_ISequentialStream, u"ISequentialStream", VT_BOOL, R, 0),
    Rowset(DBPROP_IStorage, u"IStorage", VT_BOOL, R, 0),
    Rowset(DBPROP_IStream, u"IStream", VT_BOOL, R, 0),
    Rowset(DBPROP_MAXOPENROWS, u"Maximum Open Rows", VT_I4, R, 0),
    Rowset(DBPROP_MAXPENDINGROWS, u"Maximum Pending Rows", VT_I4, R, 0),
    Rowset(DBPROP_MAYWRITECOLUMN, u"Column Writable", VT_BOOL, RW, 0),
    Rowset(DBPROP_MEMORYUSAGE, u"Memory Usage", VT_I4, RW, 0),
    Rowset(DBPROP_NOTIFYCOLUMNSET, u"Column Set Notification", VT_I4, R, 0),
    Rowset(DBPROP_NOTIFYROWDELETE, u"Row Delete Notification", VT_I4, R, 0),
    Rowset(DBPROP_NOTIFYROWFIRSTCHANGE, u"Row First Change Notification", VT_I4, R, 0),
    Rowset(DBPROP_NOTIFYROWINSERT, u"Row Insert Notification", VT_I4, R, 0),
    Rowset(DBPROP_NOTIFYROWRESYNCH, u"Row Resynchronization Notification", VT_I4, R, 0),
    Rowset(DBPROP_NOTIFYROWSETRELEASE, u"Rowset Release Notification", VT_I4, R, 0),
    Rowset(DBPROP_NOTIFYROWSETFETCHPOSITIONCHANGE, u"Rowset Fetch Position Change Notification", VT_I4, R, 0),
    Rowset(DBPROP_NOTIFYROWUNDOCHANGE, u"Row Undo Change Notification", VT_I4, R, 0),
    Rowset(DBPROP_NOTIFYROWUNDODELETE, u"Row Undo Delete Notification", VT_I4, R, 0),
    Rowset(DBPROP_NOTIFYROWUNDOINSERT, u"Row Undo Insert Notification", VT_I4, R, 0),
    Rowset(DBPROP_NOTIFYROWUPDATE, u"Row Update Notification", VT_I4, R, 0),
    Rowset(DBPROP_ORDEREDBOOKMARKS, u"Bookmarks Ordered", VT_BOOL, RW, 0),
    Rowset(DBPROP_QUICKRESTART, u"Quick Restart", VT_BOOL, RW, 0),
    Rowset(DBPROP_REENTRANTEVENTS, u"Reentrant Events", VT_BOOL, R, 0),
    Rowset(DBPROP_REMOVEDELETED, u"Remove Deleted Rows", VT_BOOL, RW, 0),
    Rowset(DBPROP_REPORTMULTIPLECHANGES, u"Report Multiple Changes", VT_BOOL, R, 0),
    Rowset(DBPROP_RETURNPENDINGINSERTS, u"Return Pending Inserts", VT_BOOL, R, 0),
    Rowset(DBPROP_ROWRESTRICT, u"Row Privileges", VT_BOOL, R, 0),
    Rowset(DBPROP_STRONGIDENTITY, u"Strong Row Identity", VT_BOOL, R, 0),
    Rowset(DBPROP_TRANSACTEDOBJECT, u"Objects Transacted", VT_BOOL, R, 0),

    // DBPROPSET_DBINIT
    DBInit(DBPROP_AUTH_PASSWORD, u"Password", VT_BSTR, RW, Empty),
    DBInit(DBPROP_AUTH_USERID, u"User ID", VT_BSTR, RW, Empty),
    DBInit(DBPROP_INIT_DATASOURCE, u"Data Source", VT_BSTR, RW, Empty),
    DBInit(DBPROP_INIT_LOCATION, u"Location", VT_BSTR, RW, Empty),
    DBInit(DBPROP_INIT_MODE, u"Mode", VT_I4, RW, 0),
    DBInit(DBPROP_INIT_PROMPT, u"Prompt", VT_I2, RW, 0),
    DBInit(DBPROP_INIT_PROVIDERSTRING, u"Extended Properties", VT_BSTR, RW, Empty),
    DBInit(DBPROP_INIT_TIMEOUT, u"Connect Timeout", VT_I4, RW, 0),
    // A window handle is pointer-sized: 64 bits here.
    DBInit(DBPROP_INIT_HWND, u"Window Handle", VT_I8, RW, 0),
    DBInit(DBPROP_AUTH_PERSIST_ENCRYPTED, u"Persist Encrypted", VT_BOOL, RW, 0),
    DBInit(DBPROP_AUTH_ENCRYPT_PASSWORD, u"Encrypt Password", VT_BOOL, RW, 0),
    DBInit(DBPROP_AUTH_MASK_PASSWORD, u"Mask Password", VT_BOOL, RW, 0),
    DBInit(DBPROP_AUTH_CACHE_AUTHINFO, u"Cache Authentication", VT_BOOL, RW, 0),
    DBInit(DBPROP_AUTH_PERSIST_SENSITIVE_AUTHINFO, u"Persist Security Info", VT_BOOL, RW, 0),
    DBInit(DBPROP_AUTH_INTEGRATED, u"Integrated Security", VT_BSTR, RW, Empty),
    DBInit(DBPROP_INIT_IMPERSONATION_LEVEL, u"Impersonation Level", VT_I4, RW, 0),
    DBInit(DBPROP_INIT_LCID, u"Locale Identifier", VT_I4, RW, 0),
    DBInit(DBPROP_INIT_OLEDBSERVICES, u"OLE DB Services", VT_I4, RW, 0),
    DBInit(DBPROP_INIT_PROTECTION_LEVEL, u"Protection Level", VT_I4, RW, 0),

    // DBPROPSET_DATASOURCE
    Datasource(DBPROP_CURRENTCATALOG, u"Current Catalog", VT_BSTR, RW, Empty),

    // DBPROPSET_DATASOURCEINFO
    DatasourceInfo(DBPROP_ACTIVESESSIONS, u"Active Sessions", VT_I4, R, 0),
    DatasourceInfo(DBPROP_DATASOURCEREADONLY, u"Read-Only Data Source", VT_BOOL, R, 1),
    DatasourceInfo(DBPROP_PROVIDEROLEDBVER, u"OLE DB Version", VT_BSTR, R, TText{u"2.0"}),
    DatasourceInfo(DBPROP_DSOTHREADMODEL, u"Data Source Object Threading Model", VT_I4, R, 2),
    DatasourceInfo(DBPROP_BYREFACCESSORS, u"Pass By Ref Accessors", VT_BOOL, R, 0),
    DatasourceInfo(DBPROP_DBMSNAME, u"DBMS Name", VT_BSTR, R, Empty),
    DatasourceInfo(DBPROP_PROVIDERNAME, u"Provider Name", VT_BSTR, R, Empty),
    DatasourceInfo(DBPROP_OLEOBJECTS, u"OLE Object Support", VT_I4, R, 1),
    DatasourceInfo(DBPROP_STRUCTUREDSTORAGE, u"Structured Storage", VT_I4, R, 1),
    DatasourceInfo(DBPROP_MULTIPLERESULTS, u"Multiple Results", VT_I4, R, 0),
    DatasourceInfo(DBPROP_SQLSUPPORT, u"SQL Support", VT_I4, R, 0),
    DatasourceInfo(DBPROP_ASYNCTXNABORT, u"Asynchable Abort", VT_BOOL, R, 0),
    DatasourceInfo(DBPROP_ASYNCTXNCOMMIT, u"Asynchable Commit", VT_BOOL, R, 0),
    DatasourceInfo(DBPROP_CATALOGLOCATION, u"Catalog Location", VT_I4, R, 0),
    DatasourceInfo(DBPROP_CATALOGTERM, u"Catalog Term", VT_BSTR, R, Empty),
    DatasourceInfo(DBPROP_CATALOGUSAGE, u"Catalog Usage", VT_I4, R, 0),
    DatasourceInfo(DBPROP_COLUMNDEFINITION, u"Column Definition", VT_I4, R, 0),
    DatasourceInfo(DBPROP_CONCATNULLBEHAVIOR, u"NULL Concatenation Behavior", VT_I4, R, 0),
    DatasourceInfo(DBPROP_DATASOURCENAME, u"Data Source Name", VT_BSTR, R, Empty),
    DatasourceInfo(DBPROP_DBMSVER, u"DBMS Version", VT_BSTR, R, Empty),
    DatasourceInfo(DBPROP_GROUPBY, u"GROUP BY Support", VT_I4, R, 0),
    DatasourceInfo(DBPROP_HETEROGENEOUSTABLES, u"Heterogeneous Table Support", VT_I4, R, 0),
    DatasourceInfo(DBPROP_IDENTIFIERCASE, u"Identifier Case Sensitivity", VT_I4, R, 0),
    DatasourceInfo(DBPROP_MAXINDEXSIZE, u"Maximum Index Size", VT_I4, R, 0),
    DatasourceInfo(DBPROP_MAXROWSIZE, u"Maximum Row Size", VT_I4, R, 0),
    DatasourceInfo(DBPROP_MAXROWSIZEINCLUDESBLOB, u"Maximum Row Size Includes BLOB", VT_BOOL, R, 0),
    DatasourceInfo(DBPROP_MAXTABLESINSELECT, u"Maximum Tables in SELECT", VT_I4, R, 0),
    DatasourceInfo(DBPROP_MULTIPLEPARAMSETS, u"Multiple Parameter Sets", VT_BOOL, R, 0),
    DatasourceInfo(DBPROP_MULTIPLESTORAGEOBJECTS, u"Multiple Storage Objects", VT_BOOL, R, 0),
    DatasourceInfo(DBPROP_MULTITABLEUPDATE, u"Multi-Table Update", VT_BOOL, R, 0),
    DatasourceInfo(DBPROP_NULLCOLLATION, u"NULL Collation Order", VT_I4, R, 0),
    DatasourceInfo(DBPROP_ORDERBYCOLUMNSINSELECT, u"ORDER BY Columns in Select List", VT_BOOL, R, 0),
    DatasourceInfo(DBPROP_OUTPUTPARAMETERAVAILABILITY, u"Output Parameter Availability", VT_I4, R, 0),
    DatasourceInfo(DBPROP_PERSISTENTIDTYPE, u"Persistent ID Type", VT_I4, R, 0),
    DatasourceInfo(DBPROP_PREPAREABORTBEHAVIOR, u"Prepare Abort Behavior", VT_I4, R, 0),
    DatasourceInfo(DBPROP_PREPARECOMMITBEHAVIOR, u"Prepare Commit Behavior", VT_I4, R, 0),
    DatasourceInfo(DBPROP_PROCEDURETERM, u"Procedure Term", VT_BSTR, R, Empty),
    DatasourceInfo(DBPROP_PROVIDERVER, u"Provider Version", VT_BSTR, R, Empty),
    DatasourceInfo(DBPROP_QUOTEDIDENTIFIERCASE, u"Quoted Identifier Sensitivity", VT_I4, R, 0),
    DatasourceInfo(DBPROP_ROWSETCONVERSIONSONCOMMAND, u"Rowset Conversions on Command", VT_BOOL, R, 1),
    DatasourceInfo(DBPROP_SCHEMATERM, u"Schema Term", VT_BSTR, R, Empty),
    DatasourceInfo(DBPROP_SCHEMAUSAGE, u"Schema Usage", VT_I4, R, 0),
    DatasourceInfo(DBPROP_SUBQUERIES, u"Subquery Support", VT_I4, R, 0),
    DatasourceInfo(DBPROP_SUPPORTEDTXNDDL, u"Transaction DDL", VT_I4, R, 0),
    DatasourceInfo(DBPROP_SUPPORTEDTXNISOLEVELS, u"Isolation Levels", VT_I4, R, 0),
    DatasourceInfo(DBPROP_SUPPORTEDTXNISORETAIN, u"Isolation Retention", VT_I4, R, 0),
    DatasourceInfo(DBPROP_TABLETERM, u"Table Term", VT_BSTR, R, Empty),
    DatasourceInfo(DBPROP_USERNAME, u"User Name", VT_BSTR, R, Empty),

    // DBPROPSET_SESSION
    Session(DBPROP_SESS_AUTOCOMMITISOLEVELS, u"Autocommit Isolation Levels", VT_I4, R, 0),

    // DBPROPSET_TABLE
    Table(DBPROP_TBL_TEMPTABLE, u"Temporary Table", VT_BOOL, RW, 0),

    // DBPROPSET_COLUMN
    Column(DBPROP_COL_AUTOINCREMENT, u"Autoincrement", VT_BOOL, RW, 0),
    Column(DBPROP_COL_DEFAULT, u"Default", VT_BSTR, RW, Empty),
    Column(DBPROP_COL_DESCRIPTION, u"Description", VT_BSTR, RW, Empty),
    Column(DBPROP_COL_FIXEDLENGTH, u"Fixed Length", VT_BOOL, RW, 0),
    Column(DBPROP_COL_NULLABLE, u"Nullable", VT_BOOL, RW, 0),
    Column(DBPROP_COL_PRIMARYKEY, u"Primary Key", VT_BOOL, RW, 0),
    Column(DBPROP_COL_UNIQUE, u"Unique", VT_BOOL, RW, 0),

    // DBPROPSET_INDEX
    Index(DBPROP_INDEX_AUTOUPDATE, u"Auto-Update", VT_BOOL, RW, 0),
    Index(DBPROP_INDEX_CLUSTERED, u"Clustered", VT_BOOL, RW, 0),
    Index(DBPROP_INDEX_FILLFACTOR, u"Fill Factor", VT_I4, RW, 0),
    Index(DBPROP_INDEX_INITIALSIZE, u"Initial Size", VT_I4, RW, 0),
    Index(DBPROP_INDEX_NULLCOLLATION, u"NULL Collation", VT_I4, RW, 0),
    Index(DBPROP_INDEX_NULLS, u"NULL Keys", VT_I4, RW, 0),
    Index(DBPROP_INDEX_PRIMARYKEY, u"Primary Key", VT_BOOL, RW, 0),
    Index(DBPROP_INDEX_SORTBOOKMARKS, u"Sort Bookmarks", VT_BOOL, RW, 0),
    Index(DBPROP_INDEX_TEMPINDEX, u"Temporary Index", VT_BOOL, RW, 0),
    Index(DBPROP_INDEX_TYPE, u"Index Type", VT_I4, RW, 0),
    Index(DBPROP_INDEX_UNIQUE, u"Unique", VT_BOOL, RW, 0),
};

constexpr bool SameGUID(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

constexpr bool PairsUnique() {
  for (size_t i = 0; i < std::size(Catalog); ++i)
    for (size_t j = i + 1; j < std::size(Catalog); ++j)
      if (SameGUID(*Catalog[i].PropertySet, *Catalog[j].PropertySet) && Catalog[i].PropID == Catalog[j].PropID)
        return false;
  return true;
}

static_assert(PairsUnique());

constexpr DBPROPID RowsetGroup[] = {
    DBPROP_IAccessor,           DBPROP_IColumnsInfo,         DBPROP_IConvertType,
    DBPROP_IRowset,             DBPROP_IRowsetInfo,          DBPROP_ISupportErrorInfo,
    DBPROP_IRowsetIdentity,     DBPROP_IRowsetLocate,        DBPROP_IRowsetChange,
    DBPROP_IRowsetScroll,       DBPROP_IConnectionPointContainer, DBPROP_IRowsetUpdate,
    DBPROP_IRowsetRefresh,      DBPROP_IRowsetResynch,       DBPROP_IColumnsRowset,
    DBPROP_BOOKMARKS,           DBPROP_BOOKMARKSKIPPED,      DBPROP_CANFETCHBACKWARDS,
    DBPROP_CANHOLDROWS,         DBPROP_CANSCROLLBACKWARDS,   DBPROP_COMMANDTIMEOUT,
    DBPROP_LITERALBOOKMARKS,    DBPROP_LITERALIDENTITY,      DBPROP_NOTIFICATIONPHASES,
    DBPROP_NOTIFICATIONGRANULARITY, DBPROP_OWNINSERT,        DBPROP_OWNUPDATEDELETE,
    DBPROP_OTHERINSERT,         DBPROP_OTHERUPDATEDELETE,    DBPROP_ROWTHREADMODEL,
    DBPROP_UNIQUEROWS,          DBPROP_UPDATABILITY,
};
static_assert(std::size(RowsetGroup) == 32);

}  // namespace

std::span<const TPropertyRecord> PropertyCatalog() { return Catalog; }

std::span<const DBPROPID> RowsetGroupProperties() { return RowsetGroup; }

const TPropertyRecord* FindPropertyRecord(REFGUID propertySet, DBPROPID propID) {
  for (const TPropertyRecord& record : Catalog)
    if (record.PropID == propID && *record.PropertySet == propertySet) return &record;
  return nullptr;
}

TOleVariant PropertyDefaultValue(const TPropertyRecord& record) {
  TOleVariant value;
  switch (record.VarType) {
    case VT_I2: value = TOleVariant::FromI2(static_cast<SHORT>(record.Number)); break;
    case VT_I4: value = TOleVariant::FromI4(static_cast<LONG>(record.Number)); break;
    case VT_I8:
      value.vt = VT_I8;
      value.llVal = static_cast<LONGLONG>(record.Number);
      break;
    case VT_BOOL: value = TOleVariant::FromBool(record.Number != 0); break;
    case VT_BSTR: value = TOleVariant::FromText(record.Text ? record.Text : u""); break;
    case VT_R4:
      value.vt = VT_R4;
      value.fltVal = static_cast<float>(record.Number);
      break;
    case VT_R8:
      value.vt = VT_R8;
      value.dblVal = record.Number;
      break;
    case VT_CY:
      value.vt = VT_CY;
      value.cyVal.int64 = static_cast<LONGLONG>(std::llround(record.Number * 10000));
      break;
    case VT_DATE:
      value.vt = VT_DATE;
      value.date = record.Number;
      break;
    case VT_UI1:
      value.vt = VT_UI1;
      value.bVal = static_cast<BYTE>(record.Number);
      break;
    default: throw Exception(OleDbMessage(omUnsupportedPropertyType));
  }
  return value;
}
