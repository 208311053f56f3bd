// The OLE DB public headers: published GUIDs, column IDs, structure layouts
// of the 64-bit ABI and the vtable slot of interface methods.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "objidl.h"
#include "ocidl.h"
#include "oledb.h"
#include "oledberr.h"
#include "transact.h"

namespace {

std::string GuidText(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

// Itanium C++ ABI: a pointer to a virtual member function holds 1 + the byte
// offset of its vtable slot.
template <typename Method>
size_t SlotOf(Method method) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adj;
  } raw;
  static_assert(sizeof(method) == sizeof(raw));
  std::memcpy(&raw, &method, sizeof raw);
  return (raw.ptr - 1) / sizeof(void*);
}

TEST(OleDbHeadersTest, PublishedGuids) {
  struct Case {
    const char* name;
    const GUID& guid;
    const char* text;
  };
  const Case cases[] = {
      {"IID_IDBInitialize", IID_IDBInitialize, "{0C733A8B-2A1C-11CE-ADE5-00AA0044773D}"},
      {"IID_IRowset", IID_IRowset, "{0C733A7C-2A1C-11CE-ADE5-00AA0044773D}"},
      {"IID_IRowsetNotify", IID_IRowsetNotify, "{0C733A83-2A1C-11CE-ADE5-00AA0044773D}"},
      {"IID_IAccessor", IID_IAccessor, "{0C733A8C-2A1C-11CE-ADE5-00AA0044773D}"},
      {"IID_ISequentialStream", IID_ISequentialStream, "{0C733A30-2A1C-11CE-ADE5-00AA0044773D}"},
      {"IID_IPersist", IID_IPersist, "{0000010C-0000-0000-C000-000000000046}"},
      {"IID_IConnectionPointContainer", IID_IConnectionPointContainer, "{B196B284-BAB4-101A-B69C-00AA00341D07}"},
      {"IID_ITransaction", IID_ITransaction, "{0FB15084-AF41-11CE-BD2B-204C4F4F5020}"},
      {"IID_ITransactionOptions", IID_ITransactionOptions, "{3A6AD9E0-23B9-11CF-AD60-00AA00A74CCD}"},
      {"IID_ITransactionLocal", IID_ITransactionLocal, "{0C733A5F-2A1C-11CE-ADE5-00AA0044773D}"},
      {"DBPROPSET_DBINIT", DBPROPSET_DBINIT, "{C8B522BC-5CF3-11CE-ADE5-00AA0044773D}"},
      {"DBPROPSET_ROWSET", DBPROPSET_ROWSET, "{C8B522BE-5CF3-11CE-ADE5-00AA0044773D}"},
      {"DBPROPSET_VIEW", DBPROPSET_VIEW, "{C8B522DF-5CF3-11CE-ADE5-00AA0044773D}"},
      {"DBSCHEMA_CATALOGS", DBSCHEMA_CATALOGS, "{C8B52211-5CF3-11CE-ADE5-00AA0044773D}"},
      {"DBSCHEMA_COLUMNS", DBSCHEMA_COLUMNS, "{C8B52214-5CF3-11CE-ADE5-00AA0044773D}"},
      {"DBSCHEMA_TABLES", DBSCHEMA_TABLES, "{C8B52229-5CF3-11CE-ADE5-00AA0044773D}"},
      {"DBSCHEMA_PROVIDER_TYPES", DBSCHEMA_PROVIDER_TYPES, "{C8B5222C-5CF3-11CE-ADE5-00AA0044773D}"},
      {"DBSCHEMA_TABLES_INFO", DBSCHEMA_TABLES_INFO, "{C8B522E0-5CF3-11CE-ADE5-00AA0044773D}"},
      {"DBGUID_DEFAULT", DBGUID_DEFAULT, "{C8B521FB-5CF3-11CE-ADE5-00AA0044773D}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GuidText(c.guid), c.text);
  }
}

TEST(OleDbHeadersTest, ColumnMetadataIds) {
  struct Case {
    const char* name;
    const DBID& id;
    ULONG propid;
  };
  const Case cases[] = {
      {"DBCOLUMN_IDNAME", DBCOLUMN_IDNAME, 2},       {"DBCOLUMN_NAME", DBCOLUMN_NAME, 3},
      {"DBCOLUMN_NUMBER", DBCOLUMN_NUMBER, 4},       {"DBCOLUMN_TYPE", DBCOLUMN_TYPE, 5},
      {"DBCOLUMN_FLAGS", DBCOLUMN_FLAGS, 9},         {"DBCOLUMN_GUID", DBCOLUMN_GUID, 29},
      {"DBCOLUMN_PROPID", DBCOLUMN_PROPID, 30},      {"DBCOLUMN_TYPEINFO", DBCOLUMN_TYPEINFO, 31},
      {"DBCOLUMN_COLUMNSIZE", DBCOLUMN_COLUMNSIZE, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.id.eKind, DBKIND_GUID_PROPID);
    EXPECT_EQ(GuidText(c.id.uGuid.guid), "{0C733A81-2A1C-11CE-ADE5-00AA0044773D}");
    EXPECT_EQ(c.id.uName.ulPropid, c.propid);
  }
  EXPECT_EQ(GuidText(DBCOL_SPECIALCOL), "{C8B52232-5CF3-11CE-ADE5-00AA0044773D}");
  const DBID zero{};
  EXPECT_EQ(std::memcmp(&DB_NULLID, &zero, sizeof(DBID)), 0);
}

TEST(OleDbHeadersTest, PublishedValues) {
  struct Case {
    const char* name;
    int64_t value;
    int64_t expected;
  };
  const Case cases[] = {
      {"DBPROP_AUTH_PASSWORD", DBPROP_AUTH_PASSWORD, 0x09},
      {"DBPROP_INIT_PROVIDERSTRING", DBPROP_INIT_PROVIDERSTRING, 0xA0},
      {"DBPROP_IRowsetRefresh", DBPROP_IRowsetRefresh, 0xF9},
      {"DBPROP_CLIENTCURSOR", DBPROP_CLIENTCURSOR, 0x104},
      {"DBPROP_SESS_AUTOCOMMITISOLEVELS", DBPROP_SESS_AUTOCOMMITISOLEVELS, 0xBE},
      {"DBPROPFLAGS_SESSION", DBPROPFLAGS_SESSION, 0x1000},
      {"DBPROPVAL_SQL_ODBC_CORE|ANSI92_FULL", DBPROPVAL_SQL_ODBC_CORE | DBPROPVAL_SQL_ANSI92_FULL, 130},
      {"DBPROPVAL_NP_OKTODO|ABOUTTODO|FAILEDTODO|DIDEVENT",
       DBPROPVAL_NP_OKTODO | DBPROPVAL_NP_ABOUTTODO | DBPROPVAL_NP_FAILEDTODO | DBPROPVAL_NP_DIDEVENT, 27},
      {"DBCOLUMNFLAGS_SCALEISNEGATIVE", DBCOLUMNFLAGS_SCALEISNEGATIVE, 0x4000},
      {"DBPARAMFLAGS_ISINPUT|ISNULLABLE", DBPARAMFLAGS_ISINPUT | DBPARAMFLAGS_ISNULLABLE, 0x41},
      {"DBROWSTATUS_S_NOCHANGE", DBROWSTATUS_S_NOCHANGE, 20},
      {"DBREASON_ROW_INSERT", DBREASON_ROW_INSERT, 8},
      {"DB_E_ERRORSOCCURRED", DB_E_ERRORSOCCURRED, static_cast<int32_t>(0x80040E21)},
      {"DB_E_OBJECTCREATIONLIMITREACHED", DB_E_OBJECTCREATIONLIMITREACHED, static_cast<int32_t>(0x80040E69)},
      {"DB_S_ERRORSOCCURRED", DB_S_ERRORSOCCURRED, 0x00040EDA},
      {"XACT_E_NOTRANSACTION", XACT_E_NOTRANSACTION, static_cast<int32_t>(0x8004D00E)},
      {"ISOLATIONLEVEL_UNSPECIFIED", ISOLATIONLEVEL_UNSPECIFIED, -1},
      {"ISOLATIONLEVEL_SERIALIZABLE", ISOLATIONLEVEL_SERIALIZABLE, 0x100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value, c.expected);
  }
  EXPECT_TRUE(FAILED(DB_E_BADACCESSORHANDLE));
  EXPECT_TRUE(SUCCEEDED(DB_S_ENDOFROWSET));
  EXPECT_EQ(DB_INVALIDCOLUMN, ~static_cast<DBORDINAL>(0));
}

// Native 64-bit layout of the structures exchanged with consumers.
static_assert(sizeof(DBID) == 32 && offsetof(DBID, eKind) == 16 && offsetof(DBID, uName) == 24);
static_assert(sizeof(DBPROP) == 72 && offsetof(DBPROP, colid) == 16 && offsetof(DBPROP, vValue) == 48);
static_assert(sizeof(DBPROPSET) == 32 && offsetof(DBPROPSET, guidPropertySet) == 12);
static_assert(sizeof(DBPROPIDSET) == 32 && offsetof(DBPROPIDSET, guidPropertySet) == 12);
static_assert(sizeof(DBPROPINFO) == 48 && offsetof(DBPROPINFO, vtType) == 16 && offsetof(DBPROPINFO, vValues) == 24);
static_assert(sizeof(DBPROPINFOSET) == 32);
static_assert(sizeof(DBBINDING) == 88 && offsetof(DBBINDING, dwPart) == 56 && offsetof(DBBINDING, cbMaxLen) == 72 &&
              offsetof(DBBINDING, wType) == 84 && offsetof(DBBINDING, bScale) == 87);
static_assert(sizeof(DBOBJECT) == 20 && sizeof(DBBINDEXT) == 16);
static_assert(sizeof(DBCOLUMNINFO) == 80 && offsetof(DBCOLUMNINFO, ulColumnSize) == 32 &&
              offsetof(DBCOLUMNINFO, wType) == 40 && offsetof(DBCOLUMNINFO, columnid) == 48);
static_assert(sizeof(DBPARAMINFO) == 48 && offsetof(DBPARAMINFO, iOrdinal) == 8 && offsetof(DBPARAMINFO, wType) == 40);
static_assert(sizeof(DBPARAMBINDINFO) == 32 && offsetof(DBPARAMBINDINFO, dwFlags) == 24);
static_assert(sizeof(DBPARAMS) == 24 && offsetof(DBPARAMS, hAccessor) == 16);
static_assert(sizeof(XACTTRANSINFO) == 40 && offsetof(XACTTRANSINFO, isoLevel) == 16);
static_assert(sizeof(XACTOPT) == 44);
static_assert(sizeof(CONNECTDATA) == 16);
static_assert(sizeof(STATSTG) == 80);
static_assert(sizeof(HROW) == 8 && sizeof(HACCESSOR) == 8 && sizeof(DBLENGTH) == 8 && sizeof(DBROWCOUNT) == 8);

TEST(OleDbHeadersTest, VtableSlotsFollowPublishedOrder) {
  struct Case {
    const char* name;
    size_t slot;
    size_t expected;
  };
  const Case cases[] = {
      {"IRowset::AddRefRows", SlotOf(&IRowset::AddRefRows), 3},
      {"IRowset::RestartPosition", SlotOf(&IRowset::RestartPosition), 7},
      {"IRowsetLocate::Compare", SlotOf(&IRowsetLocate::Compare), 8},
      {"IRowsetLocate::Hash", SlotOf(&IRowsetLocate::Hash), 11},
      {"IRowsetScroll::GetRowsAtRatio", SlotOf(&IRowsetScroll::GetRowsAtRatio), 13},
      {"IRowsetChange::InsertRow", SlotOf(&IRowsetChange::InsertRow), 5},
      {"IRowsetUpdate::Update", SlotOf(&IRowsetUpdate::Update), 10},
      {"IRowsetRefresh::GetLastVisibleData", SlotOf(&IRowsetRefresh::GetLastVisibleData), 4},
      {"IRowsetNotify::OnRowsetChange", SlotOf(&IRowsetNotify::OnRowsetChange), 5},
      {"IAccessor::ReleaseAccessor", SlotOf(&IAccessor::ReleaseAccessor), 6},
      {"IRowsetInfo::GetSpecification", SlotOf(&IRowsetInfo::GetSpecification), 5},
      {"IColumnsRowset::GetColumnsRowset", SlotOf(&IColumnsRowset::GetColumnsRowset), 4},
      {"ICommandText::GetCommandText", SlotOf(&ICommandText::GetCommandText), 6},
      {"ICommandText::SetCommandText", SlotOf(&ICommandText::SetCommandText), 7},
      {"ICommandWithParameters::SetParameterInfo", SlotOf(&ICommandWithParameters::SetParameterInfo), 5},
      {"IDBProperties::SetProperties", SlotOf(&IDBProperties::SetProperties), 5},
      {"IDBSchemaRowset::GetSchemas", SlotOf(&IDBSchemaRowset::GetSchemas), 4},
      {"ITransactionLocal::StartTransaction", SlotOf(&ITransactionLocal::StartTransaction), 7},
      {"ITransactionOptions::GetOptions", SlotOf(&ITransactionOptions::GetOptions), 4},
      {"IStream::Clone", SlotOf(&IStream::Clone), 13},
      {"IConnectionPoint::EnumConnections", SlotOf(&IConnectionPoint::EnumConnections), 7},
      {"IEnumConnections::Clone", SlotOf(&IEnumConnections::Clone), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.slot, c.expected);
  }
}

}  // namespace
