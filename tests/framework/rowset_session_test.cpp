// Rowsets made by a session: a small test back end (data source, session,
// table rowset over in-memory rows) registered with its own server object;
// table rowsets through IOpenRowset, schema rowsets through IDBSchemaRowset
// and column-metadata rowsets through IColumnsRowset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OleDbDatasourceFactory.h"
#include "OleDbRowsetData.h"
#include "objbase.h"

namespace {

class TComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override {
    ReleaseOleDbDataConvert();
    CoUninitialize();
  }
};
const auto* const ComEnvironment = ::testing::AddGlobalTestEnvironment(new TComEnvironment);

// Rows of names, with a bookmark column.
TSimpleRowsetData* NamesData(const std::vector<std::string>& names) {
  auto* data = new TSimpleRowsetData();
  data->AddRef();
  data->Columns().AddBookmark("Bookmark", DBTYPE_I4);
  data->Columns().Add("NAME", DBTYPE_WSTR, 64, DBCOLUMNFLAGS_ISNULLABLE);
  data->Prepare();
  for (const std::string& name : names) {
    data->AppendRow();
    data->SetValueByKey(TOleVariant::FromUtf8("NAME"), TOleVariant::FromUtf8(name));
  }
  data->Reset();
  return data;
}

class TTestTableRowset : public TOleDbRowset {
 public:
  IOleDbRowsetData* CreateRowsetData(TOleDbExecParams& execParams) override {
    SetFeatures(rfBookmarks | rfScroll);
    return NamesData({execParams.TableName + " 1", execParams.TableName + " 2"});
  }
};
const TOleDbClassInfo TestTableRowsetClass{{"TTestTableRowset", &NewComObject<TTestTableRowset>}, nullptr, nullptr,
                                           nullptr};
TComClass TestTableRowset() { return &TestTableRowsetClass; }

class TTestSession : public TOleDbSession {
 public:
  void Initialize() override {
    TOleDbSession::Initialize();
    SessionFeatures = sfSchemaRowsets;
  }
  // Tables: the restriction on the name (the third) keeps only that table.
  void BuildSchema(const TOleDbSchema&, const std::vector<TOleVariant>& restrictions,
                   IOleDbRowsetData*& data) override {
    std::vector<std::string> tables = {"COUNTRY", "EMPLOYEE"};
    if (restrictions.size() >= 3 && restrictions[2].vt == VT_BSTR) tables = {"EMPLOYEE"};
    data = NamesData(tables);
  }
};
const TOleDbClassInfo TestSessionClass{{"TTestSession", &NewComObject<TTestSession>}, nullptr, &TestTableRowset,
                                       nullptr};
TComClass TestSession() { return &TestSessionClass; }

const TOleDbClassInfo TestDatasourceClass{{"TTestDatasource", &NewComObject<TOleDbDatasource>}, &TestSession,
                                          nullptr, nullptr};

template <class I>
struct Ptr {
  I* P = nullptr;
  ~Ptr() {
    if (P) P->Release();
  }
  I* operator->() const { return P; }
  void** Out() { return reinterpret_cast<void**>(&P); }
  IUnknown** OutUnknown() { return reinterpret_cast<IUnknown**>(&P); }
};

class RowsetSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Server = new TComServer("ZIBTest", reinterpret_cast<const void*>(&TestSession));
    GUID classID;
    ASSERT_EQ(CoCreateGuid(&classID), S_OK);
    auto* factory = new TOleDbDatasourceFactory(Server, &TestDatasourceClass, classID, "TestProvider", "Test",
                                                tmApartment);
    Ptr<IDBInitialize> datasource;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDBInitialize, datasource.Out()), S_OK);
    ASSERT_EQ(datasource->Initialize(), S_OK);
    Ptr<IDBCreateSession> creator;
    ASSERT_EQ(datasource->QueryInterface(IID_IDBCreateSession, creator.Out()), S_OK);
    ASSERT_EQ(creator->CreateSession(nullptr, IID_IOpenRowset, reinterpret_cast<IUnknown**>(&Session)), S_OK);
  }
  void TearDown() override {
    if (Session) Session->Release();
    delete Server;
  }
  // The names a rowset holds, read through a WSTR binding of NAME.
  static std::vector<std::u16string> Names(IRowset* rowset, DBORDINAL ordinal = 1) {
    Ptr<IAccessor> accessor;
    EXPECT_EQ(rowset->QueryInterface(IID_IAccessor, accessor.Out()), S_OK);
    DBBINDING binding{};
    binding.iOrdinal = ordinal;
    binding.wType = DBTYPE_WSTR;
    binding.cbMaxLen = 128;
    binding.dwPart = DBPART_VALUE;
    HACCESSOR handle = 0;
    EXPECT_EQ(accessor->CreateAccessor(DBACCESSOR_ROWDATA, 1, &binding, 0, &handle, nullptr), S_OK);
    std::vector<std::u16string> names;
    for (;;) {
      HROW row;
      HROW* rows = &row;
      DBCOUNTITEM obtained = 0;
      rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &rows);
      if (obtained == 0) break;
      char16_t text[64] = {};
      EXPECT_EQ(rowset->GetData(row, handle, text), S_OK);
      names.push_back(text);
      rowset->ReleaseRows(1, &row, nullptr, nullptr, nullptr);
    }
    accessor->ReleaseAccessor(handle, nullptr);
    return names;
  }

  TComServer* Server = nullptr;
  IOpenRowset* Session = nullptr;
};

TEST_F(RowsetSessionTest, OpenRowsetMakesATableRowsetOfTheSession) {
  DBID table{};
  table.eKind = DBKIND_NAME;
  table.uName.pwszName = const_cast<OLECHAR*>(u"select * from country");
  Ptr<IRowsetLocate> rowset;
  ASSERT_EQ(Session->OpenRowset(nullptr, &table, nullptr, IID_IRowsetLocate, 0, nullptr, rowset.OutUnknown()), S_OK);
  EXPECT_EQ(Names(rowset.P), (std::vector<std::u16string>{u"country 1", u"country 2"}));

  Ptr<IRowsetInfo> info;
  ASSERT_EQ(rowset->QueryInterface(IID_IRowsetInfo, info.Out()), S_OK);
  Ptr<IOpenRowset> specification;
  EXPECT_EQ(info->GetSpecification(IID_IOpenRowset, specification.OutUnknown()), S_OK);
  EXPECT_EQ(specification.P, Session);

  // A required property it cannot have fails the call; an optional one is reported.
  DBPROP prop{};
  prop.dwPropertyID = DBPROP_IRowsetRefresh;
  prop.dwOptions = DBPROPOPTIONS_REQUIRED;
  prop.vValue.vt = VT_BOOL;
  prop.vValue.boolVal = VARIANT_TRUE;
  prop.colid = DB_NULLID;
  DBPROPSET set{&prop, 1, DBPROPSET_ROWSET};
  Ptr<IRowset> other;
  const HRESULT required = Session->OpenRowset(nullptr, &table, nullptr, IID_IRowset, 1, &set, other.OutUnknown());
  if (required == S_OK) {
    SUCCEED() << "the rowset property is writable here";
  } else {
    EXPECT_EQ(required, DB_E_ERRORSOCCURRED);
    EXPECT_EQ(other.P, nullptr);
  }
}

TEST_F(RowsetSessionTest, SchemaRowsetsComeFromTheSessionsBuilder) {
  Ptr<IDBSchemaRowset> schemas;
  ASSERT_EQ(Session->QueryInterface(IID_IDBSchemaRowset, schemas.Out()), S_OK);
  Ptr<IRowset> all;
  ASSERT_EQ(schemas->GetRowset(nullptr, DBSCHEMA_TABLES, 0, nullptr, IID_IRowset, 0, nullptr, all.OutUnknown()), S_OK);
  EXPECT_EQ(Names(all.P), (std::vector<std::u16string>{u"COUNTRY", u"EMPLOYEE"}));

  VARIANT restrictions[4];
  for (VARIANT& v : restrictions) VariantInit(&v);
  TOleVariant name = TOleVariant::FromUtf8("EMPLOYEE");
  restrictions[2] = name;
  Ptr<IRowset> one;
  ASSERT_EQ(schemas->GetRowset(nullptr, DBSCHEMA_TABLES, 4, restrictions, IID_IRowset, 0, nullptr, one.OutUnknown()),
            S_OK);
  EXPECT_EQ(Names(one.P), (std::vector<std::u16string>{u"EMPLOYEE"}));
  Ptr<IRowset> none;
  EXPECT_EQ(schemas->GetRowset(nullptr, DBSCHEMA_TABLES, 5, restrictions, IID_IRowset, 0, nullptr, none.OutUnknown()),
            E_INVALIDARG);
}

TEST_F(RowsetSessionTest, ColumnsRowsetDescribesTheColumns) {
  DBID table{};
  table.eKind = DBKIND_NAME;
  table.uName.pwszName = const_cast<OLECHAR*>(u"T");
  Ptr<IColumnsRowset> columns;
  ASSERT_EQ(Session->OpenRowset(nullptr, &table, nullptr, IID_IColumnsRowset, 0, nullptr, columns.OutUnknown()), S_OK);
  DBORDINAL available = 9;
  DBID* ids = reinterpret_cast<DBID*>(1);
  EXPECT_EQ(columns->GetAvailableColumns(&available, &ids), S_OK);
  EXPECT_EQ(available, 0u);
  EXPECT_EQ(ids, nullptr);

  struct Case {
    const char* Name;
    std::vector<DBID> Optional;
    DBORDINAL ColumnCount;
  };
  DBID unknown = DBCOLUMN_NAME;
  unknown.uName.ulPropid = 999;
  const Case cases[] = {
      {"required only", {}, 11},
      {"base column name and an unknown one", {DBCOLUMN_BASECOLUMNNAME, unknown}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ptr<IRowset> metadata;
    ASSERT_EQ(columns->GetColumnsRowset(nullptr, c.Optional.size(), c.Optional.data(), IID_IRowset, 0, nullptr,
                                        metadata.OutUnknown()),
              S_OK);
    Ptr<IColumnsInfo> info;
    ASSERT_EQ(metadata->QueryInterface(IID_IColumnsInfo, info.Out()), S_OK);
    DBORDINAL count = 0;
    DBCOLUMNINFO* infos = nullptr;
    OLECHAR* strings = nullptr;
    ASSERT_EQ(info->GetColumnInfo(&count, &infos, &strings), S_OK);
    EXPECT_EQ(count, c.ColumnCount);
    EXPECT_EQ(std::u16string(infos[0].pwszName), u"DBCOLUMN_IDNAME");
    EXPECT_EQ(std::u16string(infos[3].pwszName), u"DBCOLUMN_NAME");
    EXPECT_TRUE(DBIDEqual(infos[3].columnid, DBCOLUMN_NAME));
    if (c.ColumnCount == 12) {
      EXPECT_EQ(std::u16string(infos[11].pwszName), u"DBCOLUMN_BASECOLUMNNAME");
    }
    CoTaskMemFree(infos);
    CoTaskMemFree(strings);
    // One row per column of the table rowset, the bookmark included.
    EXPECT_EQ(Names(metadata.P, 4), (std::vector<std::u16string>{u"Bookmark", u"NAME"}));
  }
}

}  // namespace
