// The session as a consumer sees it: its data source, session properties,
// the schema list and the argument checks of table and schema rowsets.
#include "provider_fixture.h"
#include "oaidl.h"

namespace {

// An initialised data source and one session of it.
class SessionTest : public ProviderTest {
 protected:
  // The base set-up runs first, and the data source is initialised before a session is opened on
  // it.
  void SetUp() override {
    ProviderTest::SetUp();
    CreateInitialized(FDatasource);
    CreateSession(FDatasource.Get(), FSession);
  }
  void TearDown() override {
    // Released in reverse order of creation: session, then data source, then the base fixture.
    FSession.Reset();
    FDatasource.Reset();
    ProviderTest::TearDown();
  }

  Ptr<IDBInitialize> FDatasource;
  // The session is held through IOpenRowset; every other session interface is reached through
  // QueryInterface.
  Ptr<IOpenRowset> FSession;
};

TEST_F(SessionTest, LeadsBackToItsOwnDataSource) {
  Ptr<IGetDataSource> get;
  ASSERT_EQ(FSession->QueryInterface(IID_IGetDataSource, get.OutVoid()), S_OK);

  Ptr<IDBInitialize> back;
  ASSERT_EQ(get->GetDataSource(IID_IDBInitialize, back.OutUnknown()), S_OK);
  // COM identity is compared through IUnknown, because other interface pointers of one object may
  // differ.
  Ptr<IUnknown> left, right;
  back->QueryInterface(IID_IUnknown, left.OutVoid());
  FDatasource->QueryInterface(IID_IUnknown, right.OutVoid());
  EXPECT_EQ(left.Get(), right.Get());

  // A non-null sentinel shows that the failed call writes null to its out pointer.
  IUnknown* none = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(get->GetDataSource(IID_IRowset, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(get->GetDataSource(IID_IDBInitialize, nullptr), E_INVALIDARG);
}

TEST_F(SessionTest, ServesItsSessionProperties) {
  Ptr<ISessionProperties> properties;
  ASSERT_EQ(FSession->QueryInterface(IID_ISessionProperties, properties.OutVoid()), S_OK);
  ULONG count = 0;
  DBPROPSET* sets = nullptr;
  // Zero ids with no array asks for every property; the session has exactly one set holding one
  // property.
  ASSERT_EQ(properties->GetProperties(0, nullptr, &count, &sets), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(sets[0].guidPropertySet, DBPROPSET_SESSION);
  ASSERT_EQ(sets[0].cProperties, 1u);
  EXPECT_EQ(sets[0].rgProperties[0].dwPropertyID, static_cast<DBPROPID>(DBPROP_SESS_AUTOCOMMITISOLEVELS));
  EXPECT_EQ(sets[0].rgProperties[0].vValue.vt, VT_I4);
  FreeConsumerPropertySets(count, sets);

  VARIANT value;
  VariantInit(&value);
  // Whatever value is written, the property is read-only, so the call fails as a whole with
  // DB_E_ERRORSOCCURRED and its status is NOTSETTABLE.
  Variant::I4(&value, 0x1000);
  PropertyWrite write = WriteProperty(FSession.Get(), DBPROPSET_SESSION, DBPROP_SESS_AUTOCOMMITISOLEVELS, value);
  EXPECT_EQ(write.Result, DB_E_ERRORSOCCURRED);
  EXPECT_EQ(write.Status, static_cast<DBPROPSTATUS>(DBPROPSTATUS_NOTSETTABLE));
}

TEST_F(SessionTest, ListsItsSchemasWithRestrictionMasks) {
  Ptr<IDBSchemaRowset> schemas;
  ASSERT_EQ(FSession->QueryInterface(IID_IDBSchemaRowset, schemas.OutVoid()), S_OK);

  ULONG count = 0;
  GUID* guids = nullptr;
  ULONG* masks = nullptr;
  ASSERT_EQ(schemas->GetSchemas(&count, &guids, &masks), S_OK);
  // Order matters, since entries are compared by position; the number of set bits in each mask
  // equals that schema's restriction count, so tables has four.
  const std::vector<std::pair<GUID, ULONG>> expected = {
      {DBSCHEMA_TABLES, 0xF},     {DBSCHEMA_COLUMNS, 0xF},        {DBSCHEMA_PROVIDER_TYPES, 0x3},
      {DBSCHEMA_PROCEDURES, 0xF}, {DBSCHEMA_COLLATIONS, 0x7},     {DBSCHEMA_CHARACTER_SETS, 0x7},
      {DBSCHEMA_CHECK_CONSTRAINTS, 0x7}, {DBSCHEMA_VIEWS, 0x7},
  };
  ASSERT_EQ(count, expected.size());
  for (ULONG i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GUIDToString(guids[i]), GUIDToString(expected[i].first));
    EXPECT_EQ(masks[i], expected[i].second);
  }
  // Both arrays come from the COM task allocator and are freed there.
  CoTaskMemFree(guids);
  CoTaskMemFree(masks);

  // The restriction masks are optional; the count and GUIDs are not.
  ASSERT_EQ(schemas->GetSchemas(&count, &guids, nullptr), S_OK);
  EXPECT_EQ(count, expected.size());
  CoTaskMemFree(guids);
  // A null count is refused even when the GUID array is given.
  EXPECT_EQ(schemas->GetSchemas(nullptr, &guids, nullptr), E_INVALIDARG);
}

TEST_F(SessionTest, SchemaRowsetRequestsAreChecked) {
  Ptr<IDBSchemaRowset> schemas;
  ASSERT_EQ(FSession->QueryInterface(IID_IDBSchemaRowset, schemas.OutVoid()), S_OK);
  // Five empty VARIANTs is one more than the four restrictions of the tables schema.
  VARIANT restrictions[5];
  for (VARIANT& v : restrictions) VariantInit(&v);
  struct Case {
    const char* Name;
    GUID Schema;
    ULONG Count;
    const VARIANT* Restrictions;
  };
  const Case cases[] = {
      {"more restrictions than the schema has", DBSCHEMA_TABLES, 5, restrictions},
      {"a schema that is not offered", DBSCHEMA_INDEXES, 0, nullptr},
      {"restrictions counted but missing", DBSCHEMA_TABLES, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    IUnknown* rowset = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(schemas->GetRowset(nullptr, c.Schema, c.Count, c.Restrictions, IID_IRowset, 0, nullptr, &rowset),
              E_INVALIDARG);
    EXPECT_EQ(rowset, nullptr);
  }
}

TEST_F(SessionTest, TableRowsetRequestsAreChecked) {
  // named carries a name; nameless and guidNameless have a name kind but a null name pointer.
  DBID named{};
  named.eKind = DBKIND_NAME;
  named.uName.pwszName = const_cast<OLECHAR*>(u"COUNTRY");
  DBID nameless{};
  nameless.eKind = DBKIND_NAME;
  DBID guidNameless{};
  guidNameless.eKind = DBKIND_GUID_NAME;
  struct Case {
    const char* Name;
    IUnknown* Outer;
    DBID* Table;
    DBID* Index;
    const IID* Iid;
    ULONG PropertySets;  // passed with no array
    HRESULT Result;
  };
  // An outer object is accepted only when IID_IUnknown is asked for; the last case shows that the
  // table check runs before the check on a property set count that has no array.
  const Case cases[] = {
      {"neither table nor index", nullptr, nullptr, nullptr, &IID_IRowset, 0, E_INVALIDARG},
      {"table name kind without a name", nullptr, &nameless, nullptr, &IID_IRowset, 0, DB_E_NOTABLE},
      {"index name kind without a name", nullptr, &named, &guidNameless, &IID_IRowset, 0, DB_E_NOINDEX},
      {"aggregation asking for another interface", FSession.Get(), &named, nullptr, &IID_IRowset, 0,
       DB_E_NOAGGREGATION},
      {"missing table name before missing property sets", nullptr, &nameless, nullptr, &IID_IRowset, 1,
       DB_E_NOTABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    IUnknown* rowset = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(FSession->OpenRowset(c.Outer, c.Table, c.Index, *c.Iid, c.PropertySets, nullptr, &rowset), c.Result);
    EXPECT_EQ(rowset, nullptr);
    // Argument failures set no error object, and reading it also clears any object left for the
    // next case.
    EXPECT_EQ(TakeErrorDescription(), "<none>");
  }
  // A null out pointer is refused even for a valid table.
  EXPECT_EQ(FSession->OpenRowset(nullptr, &named, nullptr, IID_IRowset, 0, nullptr, nullptr), E_INVALIDARG);
}

// Table and schema rowsets come from the back end: an unknown table fails with
// the server's message, a schema request gives its rowset.
TEST_F(SessionTest, RowsetCreationReachesTheBackEnd) {
  DBID table{};
  table.eKind = DBKIND_NAME;
  // The statement is taken as a table name, and the server's "Table unknown" message naming
  // COUNTRY reaches the error object.
  table.uName.pwszName = const_cast<OLECHAR*>(u"select * from country");
  IUnknown* rowset = nullptr;
  EXPECT_TRUE(FAILED(FSession->OpenRowset(nullptr, &table, nullptr, IID_IRowset, 0, nullptr, &rowset)));
  EXPECT_EQ(rowset, nullptr);
  EXPECT_NE(TakeErrorDescription().find("Table unknown\r\nCOUNTRY"), std::string::npos);

  Ptr<IDBSchemaRowset> schemas;
  ASSERT_EQ(FSession->QueryInterface(IID_IDBSchemaRowset, schemas.OutVoid()), S_OK);
  VARIANT restrictions[4];
  for (VARIANT& v : restrictions) VariantInit(&v);
  // Four empty restrictions match the tables schema's count, so none narrows the rowset.
  EXPECT_EQ(schemas->GetRowset(nullptr, DBSCHEMA_TABLES, 4, restrictions, IID_IRowset, 0, nullptr, &rowset), S_OK);
  ASSERT_NE(rowset, nullptr);
  // The raw pointer is not held by Ptr, so it has to be released by hand.
  rowset->Release();
}

}  // namespace
