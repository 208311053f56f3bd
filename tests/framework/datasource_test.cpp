// The data source as a consumer sees it: property information, get and set
// rules, initialisation states, sessions, error objects and interface traces.
#include <cstring>

#include "provider_fixture.h"
#include "oaidl.h"
#include "zibdebug.h"

namespace {

// A value as short text: "EMPTY", "I2:3", "I4:130", "BOOL:-1", "BSTR:SYSDBA".
std::string Describe(const VARIANT& v) {
  // Each VARIANT is formatted by its type tag, so the expected strings in the tables below pin
  // down both the type and the value. A true VT_BOOL prints as "BOOL:-1" because VARIANT_TRUE is
  // -1. An empty BSTR prints as "BSTR:" with nothing after the colon. Any other tag falls through
  // to "VT:" plus its number, so an unexpected type still shows in a failure message.
  switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
    case VT_BSTR: return "BSTR:" + Utf8(v.bstrVal);
    default: return "VT:" + std::to_string(v.vt);
  }
}

// VariantInit sets the tag to VT_EMPTY before Variant::I2 fills it. The same pattern lets
// MakeEmpty return a plain VT_EMPTY value.
VARIANT MakeI2(SHORT n) {
  VARIANT v;
  VariantInit(&v);
  Variant::I2(&v, n);
  return v;
}
VARIANT MakeI4(LONG n) {
  VARIANT v;
  VariantInit(&v);
  Variant::I4(&v, n);
  return v;
}
VARIANT MakeText(const char16_t* text) {
  VARIANT v;
  VariantInit(&v);
  Variant::Text(&v, text);
  return v;
}
// VT_EMPTY is meaningful to SetProperties: writing it restores a property's kept default, as
// EmptyValueRestoresTheKeptDefault shows.
VARIANT MakeEmpty() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

// CharacterSetID and RoleID are the provider's own initialisation properties, whose descriptions
// are "CHARACTER SET" and "ROLE". UnknownID is one the provider does not recognise, so it provokes
// NOTSUPPORTED results.
constexpr DBPROPID CharacterSetID = 0x2FFF;
constexpr DBPROPID RoleID = 0x2FFE;
constexpr DBPROPID UnknownID = 0x7777;

using DatasourceTest = ProviderTest;

// Called with no identifier sets, GetPropertyInfo on an uninitialised object returns only the
// DBINIT set with its 16 entries. All their descriptions are packed into the single block returned
// through the last argument.
TEST_F(DatasourceTest, PropertyInfoBeforeInitializeListsTheInitialisationSetInOneDescriptionBlock) {
  Ptr<IDBInitialize> datasource;
  CreateDatasource(datasource);
  Ptr<IDBProperties> properties;
  ASSERT_EQ(datasource->QueryInterface(IID_IDBProperties, properties.OutVoid()), S_OK);
  ULONG count = 0;
  DBPROPINFOSET* sets = nullptr;
  OLECHAR* block = nullptr;
  ASSERT_EQ(properties->GetPropertyInfo(0, nullptr, &count, &sets, &block), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(sets[0].guidPropertySet, DBPROPSET_DBINIT);
  ASSERT_EQ(sets[0].cPropertyInfos, 16u);
  ASSERT_NE(block, nullptr);

  std::vector<std::string> names;
  const OLECHAR* next = block;
  // Each description must start right after the previous one's terminating NUL. For example, if
  // the first is "Password" at block, the second must start at block + 9 (8 characters plus the
  // NUL).
  for (ULONG i = 0; i < sets[0].cPropertyInfos; ++i) {
    const DBPROPINFO& info = sets[0].rgPropertyInfos[i];
    SCOPED_TRACE(i);
    ASSERT_EQ(info.pwszDescription, next) << "descriptions lie back to back";
    next += std::char_traits<char16_t>::length(next) + 1;
    names.push_back(Utf8(info.pwszDescription));
    // Both provider-specific properties report the same flag word and VT_BSTR type.
    if (info.dwPropertyID == CharacterSetID || info.dwPropertyID == RoleID) {
      EXPECT_EQ(info.dwFlags, 0x610u);
      EXPECT_EQ(info.vtType, VT_BSTR);
    }
    // User ID's flags exceed the provider properties' flags by the bit 0x800, which the message
    // below calls "required".
    if (info.dwPropertyID == DBPROP_AUTH_USERID) {
      EXPECT_EQ(info.dwFlags, 0xE10u) << "required is added";
    }
  }
  // Entry order is part of the contract: Password must come first.
  EXPECT_EQ(names.front(), "Password");
  EXPECT_NE(std::find(names.begin(), names.end(), "CHARACTER SET"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "ROLE"), names.end());
  // The info sets and the description block are two separate allocations, and each is freed
  // separately.
  FreePropertyInfoSets(count, sets);
  CoTaskMemFree(block);
}

// A request mixing a known and an unknown identifier still succeeds partially with
// DB_S_ERRORSOCCURRED. The unknown entry keeps its position in the result, reports only the
// not-supported flag, and has no description, so the block holds just "User ID".
TEST_F(DatasourceTest, PropertyInfoForAnUnknownIdentifierHasNoFlagsAndNoDescription) {
  Ptr<IDBInitialize> datasource;
  CreateDatasource(datasource);
  Ptr<IDBProperties> properties;
  ASSERT_EQ(datasource->QueryInterface(IID_IDBProperties, properties.OutVoid()), S_OK);
  DBPROPID ids[] = {DBPROP_AUTH_USERID, UnknownID};
  DBPROPIDSET idSet{ids, 2, DBPROPSET_DBINIT};
  ULONG count = 0;
  DBPROPINFOSET* sets = nullptr;
  OLECHAR* block = nullptr;
  ASSERT_EQ(properties->GetPropertyInfo(1, &idSet, &count, &sets, &block), DB_S_ERRORSOCCURRED);
  ASSERT_EQ(count, 1u);
  ASSERT_EQ(sets[0].cPropertyInfos, 2u);
  EXPECT_EQ(Utf8(sets[0].rgPropertyInfos[0].pwszDescription), "User ID");
  EXPECT_EQ(sets[0].rgPropertyInfos[1].dwPropertyID, UnknownID);
  EXPECT_EQ(sets[0].rgPropertyInfos[1].dwFlags, static_cast<DBPROPFLAGS>(DBPROPFLAGS_NOTSUPPORTED));
  EXPECT_EQ(sets[0].rgPropertyInfos[1].pwszDescription, nullptr);
  FreePropertyInfoSets(count, sets);
  CoTaskMemFree(block);
}

// Each row is read from either a fresh or an initialised object. Rows named "equals its kept
// default" expect VT_EMPTY rather than a typed value. The information, rowset and data source sets
// are only read on the initialised object.
TEST_F(DatasourceTest, ReportsItsPropertyValuesBeforeAndAfterInitialize) {
  struct Case {
    const char* Name;
    bool Initialized;
    const GUID* Set;
    DBPROPID Id;
    std::string Expected;
  };
  const Case cases[] = {
      // A fresh data source: the initialisation defaults.
      {"User ID", false, &DBPROPSET_DBINIT, DBPROP_AUTH_USERID, "BSTR:SYSDBA"},
      {"Mode equals its kept default", false, &DBPROPSET_DBINIT, DBPROP_INIT_MODE, "EMPTY"},
      {"Prompt", false, &DBPROPSET_DBINIT, DBPROP_INIT_PROMPT, "I2:0"},
      {"Persist Security Info", false, &DBPROPSET_DBINIT, DBPROP_AUTH_PERSIST_SENSITIVE_AUTHINFO, "BOOL:-1"},
      {"CHARACTER SET", false, &DBPROPSET_DBINIT, CharacterSetID, "BSTR:"},
      {"Location", false, &DBPROPSET_DBINIT, DBPROP_INIT_LOCATION, "BSTR:"},
      // An initialised one: the information properties.
      {"OLE DB Version", true, &DBPROPSET_DATASOURCEINFO, DBPROP_PROVIDEROLEDBVER, "BSTR:2.0"},
      {"Threading model", true, &DBPROPSET_DATASOURCEINFO, DBPROP_DSOTHREADMODEL, "I4:2"},
      {"Provider name is the module file", true, &DBPROPSET_DATASOURCEINFO, DBPROP_PROVIDERNAME,
       "BSTR:libzibprovider.so"},
      {"SQL Support", true, &DBPROPSET_DATASOURCEINFO, DBPROP_SQLSUPPORT, "I4:130"},
      {"Multiple Results equals its kept default", true, &DBPROPSET_DATASOURCEINFO, DBPROP_MULTIPLERESULTS, "EMPTY"},
      {"Active Sessions", true, &DBPROPSET_DATASOURCEINFO, DBPROP_ACTIVESESSIONS, "I4:0"},
      {"Row threading model", true, &DBPROPSET_ROWSET, DBPROP_ROWTHREADMODEL, "I4:2"},
      {"Notification phases", true, &DBPROPSET_ROWSET, DBPROP_NOTIFICATIONPHASES, "I4:27"},
      {"IRowset", true, &DBPROPSET_ROWSET, DBPROP_IRowset, "BOOL:-1"},
      {"Current Catalog", true, &DBPROPSET_DATASOURCE, DBPROP_CURRENTCATALOG, "BSTR:"},
  };
  // Reads do not change the objects, so one fresh and one initialised object serve every row.
  Ptr<IDBInitialize> fresh, initialized;
  CreateDatasource(fresh);
  CreateInitialized(initialized);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PropertyRead read;
    ReadProperty((c.Initialized ? initialized : fresh).Get(), *c.Set, c.Id, read);
    EXPECT_EQ(read.Result, S_OK);
    EXPECT_EQ(read.Status, static_cast<DBPROPSTATUS>(DBPROPSTATUS_OK));
    EXPECT_EQ(Describe(read.Value), c.Expected);
  }
}

// Each row lists the statuses expected across all returned sets, in order. Identifiers the object
// cannot answer yet still appear in the result, marked NOTSUPPORTED. A whole set the object lacks
// yields no entries at all, with DB_E_ERRORSOCCURRED.
TEST_F(DatasourceTest, GetPropertiesResultsBeforeInitialize) {
  struct Case {
    const char* Name;
    GUID Set;
    std::vector<DBPROPID> Ids;
    HRESULT Result;
    std::vector<DBPROPSTATUS> Statuses;
  };
  const Case cases[] = {
      {"known and unknown identifier", DBPROPSET_DBINIT, {DBPROP_AUTH_USERID, UnknownID}, DB_S_ERRORSOCCURRED,
       {DBPROPSTATUS_OK, DBPROPSTATUS_NOTSUPPORTED}},
      {"information set is not available yet", DBPROPSET_DATASOURCEINFO, {DBPROP_ACTIVESESSIONS, DBPROP_DBMSNAME},
       DB_E_ERRORSOCCURRED, {DBPROPSTATUS_NOTSUPPORTED, DBPROPSTATUS_NOTSUPPORTED}},
      {"rowset defaults are not available yet", DBPROPSET_ROWSET, {DBPROP_IRowset}, DB_E_ERRORSOCCURRED,
       {DBPROPSTATUS_NOTSUPPORTED}},
      {"a set the data source lacks, asked whole", DBPROPSET_INDEX, {}, DB_E_ERRORSOCCURRED, {}},
      {"the properties-in-error set that does not exist", DBPROPSET_PROPERTIESINERROR, {}, DB_E_ERRORSOCCURRED, {}},
  };
  Ptr<IDBInitialize> datasource;
  CreateDatasource(datasource);
  Ptr<IDBProperties> properties;
  ASSERT_EQ(datasource->QueryInterface(IID_IDBProperties, properties.OutVoid()), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // An empty vector's data() may be non-null, so it is mapped to nullptr explicitly. This passes
    // the zero-count, null-array form that asks for every property of the set. The const_cast is
    // needed only because DBPROPIDSET holds a non-const pointer.
    DBPROPIDSET idSet{const_cast<DBPROPID*>(c.Ids.empty() ? nullptr : c.Ids.data()),
                      static_cast<ULONG>(c.Ids.size()), c.Set};
    // The count starts at 99 so the check shows the call overwrote it even on failure.
    ULONG count = 99;
    DBPROPSET* sets = nullptr;
    EXPECT_EQ(properties->GetProperties(1, &idSet, &count, &sets), c.Result);
    std::vector<DBPROPSTATUS> statuses;
    for (ULONG i = 0; i < count; ++i)
      for (ULONG j = 0; j < sets[i].cProperties; ++j) statuses.push_back(sets[i].rgProperties[j].dwStatus);
    EXPECT_EQ(statuses, c.Statuses);
    // FreeConsumerPropertySets runs on every row, including the error rows, where the count may be
    // zero.
    FreeConsumerPropertySets(count, sets);
  }

  // Asking for everything before Initialize returns only DBINIT's 16 properties, matching the
  // count GetPropertyInfo reports.
  ULONG count = 0;
  DBPROPSET* sets = nullptr;
  ASSERT_EQ(properties->GetProperties(0, nullptr, &count, &sets), S_OK);
  ASSERT_EQ(count, 1u) << "only the initialisation set before Initialize";
  EXPECT_EQ(sets[0].guidPropertySet, DBPROPSET_DBINIT);
  EXPECT_EQ(sets[0].cProperties, 16u);
  FreeConsumerPropertySets(count, sets);
}

// Every malformed shape must yield E_INVALIDARG, with the outputs reset to 0 and null whenever
// they were supplied.
TEST_F(DatasourceTest, GetPropertiesRefusesMalformedRequests) {
  DBPROPID id = DBPROP_AUTH_USERID;
  struct Case {
    const char* Name;
    std::vector<DBPROPIDSET> Sets;
    ULONG Count;  // as passed, may disagree with Sets
    bool NullOutputs;
  };
  // The rules exercised are: a nonzero set count with no array; an identifier count with no
  // identifiers; PROPERTIESINERROR mixed with another set or given identifiers; a property-set
  // group such as DBINITALL followed by a further set; and both output pointers missing.
  const Case cases[] = {
      {"count without array", {}, 1, false},
      {"identifier count without identifiers", {{nullptr, 2, DBPROPSET_DBINIT}}, 1, false},
      {"properties in error with another set",
       {{nullptr, 0, DBPROPSET_PROPERTIESINERROR}, {&id, 1, DBPROPSET_DBINIT}}, 2, false},
      {"properties in error with identifiers", {{&id, 1, DBPROPSET_PROPERTIESINERROR}}, 1, false},
      {"a group followed by a set", {{nullptr, 0, DBPROPSET_DBINITALL}, {&id, 1, DBPROPSET_DBINIT}}, 2, false},
      {"no output pointers", {{&id, 1, DBPROPSET_DBINIT}}, 1, true},
  };
  Ptr<IDBInitialize> datasource;
  CreateDatasource(datasource);
  Ptr<IDBProperties> properties;
  ASSERT_EQ(datasource->QueryInterface(IID_IDBProperties, properties.OutVoid()), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ULONG count = 99;
    // Both outputs are preset to garbage, 99 and the pointer value 1, so the checks below prove
    // the error path clears them.
    DBPROPSET* sets = reinterpret_cast<DBPROPSET*>(1);
    // The null-outputs row passes its one-element array directly. The other rows map an empty
    // vector to nullptr, as in the previous test.
    HRESULT hr = c.NullOutputs ? properties->GetProperties(c.Count, c.Sets.data(), nullptr, nullptr)
                               : properties->GetProperties(c.Count, c.Sets.empty() ? nullptr : c.Sets.data(),
                                                           &count, &sets);
    EXPECT_EQ(hr, E_INVALIDARG);
    if (!c.NullOutputs) {
      EXPECT_EQ(count, 0u);
      EXPECT_EQ(sets, nullptr);
    }
  }
  // The same rules hold for SetProperties' arrays.
  DBPROPSET broken{nullptr, 3, DBPROPSET_DBINIT};
  EXPECT_EQ(properties->SetProperties(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(properties->SetProperties(1, &broken), E_INVALIDARG);
  // Zero sets with no array is a valid no-op, unlike a count of 1 with no array.
  EXPECT_EQ(properties->SetProperties(0, nullptr), S_OK);
}

// Each row gets a new data source, so one row's write cannot change what the next row reads. The
// Value field takes captureless lambdas, which convert to the plain function pointer.
TEST_F(DatasourceTest, SetPropertiesChecksTypesAndAvailability) {
  struct Case {
    const char* Name;
    GUID Set;
    DBPROPID Id;
    VARIANT (*Value)();
    HRESULT Result;
    DBPROPSTATUS Status;
    std::string ReadBack;  // empty: not read back
  };
  // A VT_I2 on a VT_I4 property is accepted and stored as given, so it reads back as "I2:3". The
  // rejected writes leave the previous value in place, "EMPTY" or "BSTR:SYSDBA".
  const Case cases[] = {
      {"VT_I2 on a VT_I4 property", DBPROPSET_DBINIT, DBPROP_INIT_MODE, [] { return MakeI2(3); }, S_OK,
       DBPROPSTATUS_OK, "I2:3"},
      {"text on an integer property", DBPROPSET_DBINIT, DBPROP_INIT_MODE, [] { return MakeText(u"3"); },
       DB_E_ERRORSOCCURRED, DBPROPSTATUS_BADVALUE, "EMPTY"},
      {"integer on a text property", DBPROPSET_DBINIT, DBPROP_AUTH_USERID, [] { return MakeI4(1); },
       DB_E_ERRORSOCCURRED, DBPROPSTATUS_BADVALUE, "BSTR:SYSDBA"},
      {"user name", DBPROPSET_DBINIT, DBPROP_AUTH_USERID, [] { return MakeText(u"alice"); }, S_OK, DBPROPSTATUS_OK,
       "BSTR:alice"},
      {"provider property by identifier", DBPROPSET_DBINIT, RoleID, [] { return MakeText(u"ADMIN"); }, S_OK,
       DBPROPSTATUS_OK, "BSTR:ADMIN"},
      {"unknown identifier", DBPROPSET_DBINIT, UnknownID, [] { return MakeI4(1); }, DB_E_ERRORSOCCURRED,
       DBPROPSTATUS_NOTSUPPORTED, ""},
      {"information set before Initialize", DBPROPSET_DATASOURCEINFO, DBPROP_ACTIVESESSIONS, [] { return MakeI4(0); },
       DB_E_ERRORSOCCURRED, DBPROPSTATUS_NOTSUPPORTED, ""},
      {"unknown set", DBPROPSET_INDEX, DBPROP_INDEX_UNIQUE, [] { return MakeI4(0); }, DB_E_ERRORSOCCURRED,
       DBPROPSTATUS_NOTSUPPORTED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ptr<IDBInitialize> datasource;
    CreateDatasource(datasource);
    PropertyWrite write = WriteProperty(datasource.Get(), c.Set, c.Id, c.Value());
    EXPECT_EQ(write.Result, c.Result);
    EXPECT_EQ(write.Status, c.Status);
    // Describe never yields an empty string, so an empty ReadBack can only mean "skip the read".
    // The skipped rows are those whose property or set is unavailable.
    if (c.ReadBack.empty()) continue;
    PropertyRead read;
    ReadProperty(datasource.Get(), c.Set, c.Id, read);
    EXPECT_EQ(Describe(read.Value), c.ReadBack);
  }
}

// One good and one unsupported property in the same set give the partial-success code. Each
// property carries its own status.
TEST_F(DatasourceTest, SomeFailedPropertiesGiveTheSuccessCodeWithStatuses) {
  Ptr<IDBInitialize> datasource;
  CreateDatasource(datasource);
  Ptr<IDBProperties> properties;
  ASSERT_EQ(datasource->QueryInterface(IID_IDBProperties, properties.OutVoid()), S_OK);
  DBPROP props[2]{};
  props[0].dwPropertyID = DBPROP_INIT_DATASOURCE;
  props[0].vValue = MakeText(u"/tmp/x.fdb");
  props[1].dwPropertyID = UnknownID;
  props[1].vValue = MakeI4(1);
  DBPROPSET set{props, 2, DBPROPSET_DBINIT};
  zib::DebugCapture debug;
  EXPECT_EQ(properties->SetProperties(1, &set), DB_S_ERRORSOCCURRED);
  EXPECT_EQ(props[0].dwStatus, static_cast<DBPROPSTATUS>(DBPROPSTATUS_OK));
  EXPECT_EQ(props[1].dwStatus, static_cast<DBPROPSTATUS>(DBPROPSTATUS_NOTSUPPORTED));
  // Exactly one debugger line is written, for the unsupported property, ending with its identifier
  // in hex: 0x7777 gives "7777".
  EXPECT_EQ(debug.Lines(), std::vector<std::string>{"Esta propriedade não é suportada* PropID=7777"});
  // props[0] holds the text value built by MakeText and owned by the test. props[1] holds an
  // integer and needs no clearing.
  VariantClear(&props[0].vValue);
}

TEST_F(DatasourceTest, EmptyValueRestoresTheKeptDefault) {
  Ptr<IDBInitialize> datasource;
  CreateDatasource(datasource);
  PropertyRead read;
  // A non-default value reads back typed. Writing VT_EMPTY afterwards returns the property to the
  // kept default, which reads back as EMPTY.
  EXPECT_EQ(WriteProperty(datasource.Get(), DBPROPSET_DBINIT, DBPROP_INIT_MODE, MakeI4(5)).Result, S_OK);
  ReadProperty(datasource.Get(), DBPROPSET_DBINIT, DBPROP_INIT_MODE, read);
  EXPECT_EQ(Describe(read.Value), "I4:5");
  EXPECT_EQ(WriteProperty(datasource.Get(), DBPROPSET_DBINIT, DBPROP_INIT_MODE, MakeEmpty()).Result, S_OK);
  ReadProperty(datasource.Get(), DBPROPSET_DBINIT, DBPROP_INIT_MODE, read);
  EXPECT_EQ(Describe(read.Value), "EMPTY");
}

// After Initialize, a DBINIT or read-only property accepts a write only if the new value equals
// the current one. Such a write returns S_OK, and the stored value takes the written type: I2:0
// replaces I4:0. An empty value does not count as equal, and the DATASOURCE set stays writable.
TEST_F(DatasourceTest, AfterInitializeOnlyTheDataSourceSetIsWritable) {
  struct Case {
    const char* Name;
    GUID Set;
    DBPROPID Id;
    VARIANT (*Value)();
    HRESULT Result;
    DBPROPSTATUS Status;
    std::string ReadBack;
  };
  const Case cases[] = {
      {"location changed", DBPROPSET_DBINIT, DBPROP_INIT_LOCATION, [] { return MakeText(u"other"); },
       DB_E_ERRORSOCCURRED, DBPROPSTATUS_NOTSETTABLE, "BSTR:"},
      {"location set to its own value", DBPROPSET_DBINIT, DBPROP_INIT_LOCATION, [] { return MakeText(u""); }, S_OK,
       DBPROPSTATUS_OK, "BSTR:"},
      {"read-only information to its own value", DBPROPSET_DATASOURCEINFO, DBPROP_ACTIVESESSIONS,
       [] { return MakeI2(0); }, S_OK, DBPROPSTATUS_OK, "I2:0"},
      {"read-only information to another value", DBPROPSET_DATASOURCEINFO, DBPROP_ACTIVESESSIONS,
       [] { return MakeI4(1); }, DB_E_ERRORSOCCURRED, DBPROPSTATUS_NOTSETTABLE, "I4:0"},
      {"read-only information emptied", DBPROPSET_DATASOURCEINFO, DBPROP_DBMSNAME, [] { return MakeEmpty(); },
       DB_E_ERRORSOCCURRED, DBPROPSTATUS_NOTSETTABLE, "BSTR:Firebird"},
      {"current catalog", DBPROPSET_DATASOURCE, DBPROP_CURRENTCATALOG, [] { return MakeText(u"MAIN"); }, S_OK,
       DBPROPSTATUS_OK, "BSTR:MAIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ptr<IDBInitialize> datasource;
    CreateInitialized(datasource);
    PropertyWrite write = WriteProperty(datasource.Get(), c.Set, c.Id, c.Value());
    EXPECT_EQ(write.Result, c.Result);
    EXPECT_EQ(write.Status, c.Status);
    PropertyRead read;
    ReadProperty(datasource.Get(), c.Set, c.Id, read);
    EXPECT_EQ(Describe(read.Value), c.ReadBack);
  }
}

// The order matters: a session can only be created after Initialize, and Uninitialize is refused
// while a session is open.
TEST_F(DatasourceTest, InitializeAndUninitializeFollowTheStateRules) {
  Ptr<IDBInitialize> datasource;
  CreateDatasource(datasource);
  Ptr<IDBCreateSession> create;
  ASSERT_EQ(datasource->QueryInterface(IID_IDBCreateSession, create.OutVoid()), S_OK);

  // Uninitialize on an object that was never initialised is harmless. The refused CreateSession
  // must still null its preset output.
  EXPECT_EQ(datasource->Uninitialize(), S_OK);
  IUnknown* session = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(create->CreateSession(nullptr, IID_IOpenRowset, &session), E_UNEXPECTED);
  EXPECT_EQ(session, nullptr);

  VARIANT path = MakeText(DatabasePath().c_str());
  ASSERT_EQ(WriteProperty(datasource.Get(), DBPROPSET_DBINIT, DBPROP_INIT_DATASOURCE, path).Result, S_OK);
  ASSERT_EQ(datasource->Initialize(), S_OK);
  // A second Initialize is refused rather than repeated.
  EXPECT_EQ(datasource->Initialize(), DB_E_ALREADYINITIALIZED);
  Ptr<IOpenRowset> open;
  ASSERT_EQ(create->CreateSession(nullptr, IID_IOpenRowset, open.OutUnknown()), S_OK);
  // The live session blocks Uninitialize with DB_E_OBJECTOPEN. Releasing it through Reset lets the
  // next Uninitialize succeed.
  EXPECT_EQ(datasource->Uninitialize(), DB_E_OBJECTOPEN);
  open.Reset();
  EXPECT_EQ(datasource->Uninitialize(), S_OK);

  // Uninitialised again: the initialisation properties are writable, the rest hidden.
  EXPECT_EQ(WriteProperty(datasource.Get(), DBPROPSET_DBINIT, DBPROP_INIT_LOCATION, MakeText(u"")).Result, S_OK);
  PropertyRead read;
  ReadProperty(datasource.Get(), DBPROPSET_DATASOURCEINFO, DBPROP_PROVIDERNAME, read);
  EXPECT_EQ(read.Status, static_cast<DBPROPSTATUS>(DBPROPSTATUS_NOTSUPPORTED));
  EXPECT_EQ(datasource->Initialize(), S_OK);

  // IPersist reports the class identifier the provider was created from.
  Ptr<IPersist> persist;
  ASSERT_EQ(datasource->QueryInterface(IID_IPersist, persist.OutVoid()), S_OK);
  CLSID clsid{};
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, ProviderClassID());
}

// Three sessions open at once without any limit being hit. A non-null outer unknown combined with
// a non-IUnknown IID gives DB_E_NOAGGREGATION and nulls the output. A missing output pointer gives
// E_INVALIDARG.
TEST_F(DatasourceTest, SessionsAreUnlimitedByDefaultAndRefuseAggregationWithOtherInterfaces) {
  Ptr<IDBInitialize> datasource;
  CreateInitialized(datasource);
  Ptr<IDBCreateSession> create;
  ASSERT_EQ(datasource->QueryInterface(IID_IDBCreateSession, create.OutVoid()), S_OK);
  Ptr<IOpenRowset> sessions[3];
  for (auto& session : sessions) EXPECT_EQ(create->CreateSession(nullptr, IID_IOpenRowset, session.OutUnknown()), S_OK);

  IUnknown* refused = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(create->CreateSession(datasource.Get(), IID_IOpenRowset, &refused), DB_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(create->CreateSession(nullptr, IID_IOpenRowset, nullptr), E_INVALIDARG);
}

// A minimal outer object that aggregates the data source.
struct Outer : IUnknown {
  // The count starts at 1 for the stack object itself. Release never deletes, because the object
  // lives on the stack.
  LONG References = 1;
  IUnknown* Inner = nullptr;
  // IUnknown is answered by the outer object so that identity stays with it. Every other IID goes
  // to Inner, which must be set before such a query.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return Inner->QueryInterface(riid, ppv);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++References; }
  STDMETHODIMP_(ULONG) Release() override { return --References; }
};

// CoCreateInstance with an outer unknown and IID_IUnknown returns the inner object's own IUnknown
// in outer.Inner. Interfaces obtained from it count their references on outer: querying
// IDBProperties takes outer from 1 to 2, and asking that interface for IUnknown goes to outer and
// returns &outer.
TEST_F(DatasourceTest, AggregatedDataSourceDelegatesToItsOuterObject) {
  Outer outer;
  ASSERT_EQ(CoCreateInstance(ProviderClassID(), &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&outer.Inner)),
            S_OK);
  IDBProperties* properties = nullptr;
  ASSERT_EQ(outer.Inner->QueryInterface(IID_IDBProperties, reinterpret_cast<void**>(&properties)), S_OK);
  EXPECT_EQ(outer.References, 2) << "references of the inner object's interfaces count on the outer";
  IUnknown* identity = nullptr;
  ASSERT_EQ(properties->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  // Releasing the two references brings outer back to 1. Releasing Inner then frees the inner
  // object.
  identity->Release();
  properties->Release();
  EXPECT_EQ(outer.References, 1);
  outer.Inner->Release();
}

TEST_F(DatasourceTest, ErrorObjectsExactlyForFailuresWithAMessage) {
  Ptr<IDBInitialize> datasource;
  CreateInitialized(datasource);
  Ptr<IOpenRowset> session;
  CreateSession(datasource.Get(), session);
  DBID table{};
  table.eKind = DBKIND_NAME;
  table.uName.pwszName = const_cast<LPOLESTR>(u"NO_SUCH_TABLE");
  IUnknown* rowset = reinterpret_cast<IUnknown*>(1);
  // Opening a missing table must fail with a null rowset. It must also leave an error object whose
  // description names the table, and TakeErrorDescription consumes that object.
  EXPECT_TRUE(FAILED(session->OpenRowset(nullptr, &table, nullptr, IID_IRowset, 0, nullptr, &rowset)));
  EXPECT_EQ(rowset, nullptr);
  const std::string description = TakeErrorDescription();
  EXPECT_NE(description.find("NO_SUCH_TABLE"), std::string::npos) << description;

  // A bare code leaves no error object, not even one left over from before.
  EXPECT_TRUE(FAILED(session->OpenRowset(nullptr, &table, nullptr, IID_IRowset, 0, nullptr, &rowset)));
  EXPECT_EQ(datasource->Initialize(), DB_E_ALREADYINITIALIZED);
  EXPECT_EQ(TakeErrorDescription(), "<none>");

  struct Case {
    IUnknown* Object;
    const IID* Iid;
    HRESULT Expected;
  };
  // InterfaceSupportsErrorInfo answers S_OK for the interfaces whose failures carry error objects
  // and S_FALSE for any other IID.
  const Case cases[] = {
      {datasource.Get(), &IID_IDBProperties, S_OK},
      {datasource.Get(), &IID_IDBInitialize, S_OK},
      {datasource.Get(), &IID_IRowset, S_FALSE},
      {session.Get(), &IID_IOpenRowset, S_OK},
      {session.Get(), &IID_IDBCreateCommand, S_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GUIDToString(*c.Iid));
    Ptr<ISupportErrorInfo> support;
    ASSERT_EQ(c.Object->QueryInterface(IID_ISupportErrorInfo, support.OutVoid()), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(*c.Iid), c.Expected);
  }
}

// Each failed QueryInterface writes one line: a prefix for the object kind plus the GUID string. A
// successful query writes nothing.
TEST_F(DatasourceTest, UnansweredInterfaceRequestsWriteOneDebuggerLine) {
  Ptr<IDBInitialize> datasource;
  CreateInitialized(datasource);
  Ptr<IOpenRowset> session;
  CreateSession(datasource.Get(), session);
  struct Case {
    const char* Name;
    IUnknown* Object;
    const IID* Iid;
    HRESULT Result;
    std::vector<std::string> Lines;
  };
  const Case cases[] = {
      {"data source, unknown interface", datasource.Get(), &IID_IRowset, E_NOINTERFACE,
       {"Datasource QI Fail: " + GUIDToString(IID_IRowset)}},
      {"data source, its own interface", datasource.Get(), &IID_IPersist, S_OK, {}},
      {"session, unknown interface", session.Get(), &IID_IDBInitialize, E_NOINTERFACE,
       {"Session QI Fail: " + GUIDToString(IID_IDBInitialize)}},
      {"session, offered optional interface", session.Get(), &IID_IDBSchemaRowset, S_OK, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new capture per row keeps each row's lines separate.
    zib::DebugCapture debug;
    Ptr<IUnknown> answer;
    EXPECT_EQ(c.Object->QueryInterface(*c.Iid, answer.OutVoid()), c.Result);
    // The out pointer is non-null exactly when the query succeeded.
    EXPECT_EQ(answer.Get() != nullptr, c.Result == S_OK);
    EXPECT_EQ(debug.Lines(), c.Lines);
  }
}

}  // namespace
