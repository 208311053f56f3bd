// Property values against their published domains, and the group sets
// consumers ask for, through the data source's IDBProperties.
#include <functional>

#include "provider_fixture.h"

namespace {

// Identifier of the provider's own initialisation property, searched for among the DBINITALL
// property infos below.
constexpr DBPROPID CharacterSetID = 0x2FFF;

using PropertyValuesTest = ProviderTest;

// Puts n into the field that matches vt, narrowed by a cast: Make(VT_I2, 99) gives iVal 99. Any
// other type leaves only vt set. For VT_BOOL the number is stored raw, so 1 is neither
// VARIANT_TRUE (-1) nor VARIANT_FALSE (0).
VARIANT Make(VARTYPE vt, LONGLONG n) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  switch (vt) {
    case VT_I2: v.iVal = static_cast<SHORT>(n); break;
    case VT_I4: v.lVal = static_cast<LONG>(n); break;
    case VT_I8: v.llVal = n; break;
    case VT_BOOL: v.boolVal = static_cast<VARIANT_BOOL>(n); break;
    default: break;
  }
  return v;
}

TEST_F(PropertyValuesTest, SetPropertiesKeepsValuesToTheirPublishedDomains) {
  struct Case {
    const char* Name;
    DBPROPID Id;
    VARTYPE Type;
    LONGLONG Value;
    DBPROPOPTIONS Options;
    DBPROPSTATUS Status;
  } cases[] = {
      {"prompt: no such mode", DBPROP_INIT_PROMPT, VT_I2, 99, DBPROPOPTIONS_REQUIRED, DBPROPSTATUS_BADVALUE},
      {"prompt: zero is no mode", DBPROP_INIT_PROMPT, VT_I2, 0, DBPROPOPTIONS_REQUIRED, DBPROPSTATUS_BADVALUE},
      {"prompt: never prompt", DBPROP_INIT_PROMPT, VT_I2, DBPROMPT_NOPROMPT, DBPROPOPTIONS_REQUIRED, DBPROPSTATUS_OK},
      {"prompt: complete, as I4", DBPROP_INIT_PROMPT, VT_I4, DBPROMPT_COMPLETE, DBPROPOPTIONS_OPTIONAL,
       DBPROPSTATUS_OK},
      {"negative timeout", DBPROP_INIT_TIMEOUT, VT_I4, -1, DBPROPOPTIONS_REQUIRED, DBPROPSTATUS_BADVALUE},
      {"timeout", DBPROP_INIT_TIMEOUT, VT_I4, 30, DBPROPOPTIONS_REQUIRED, DBPROPSTATUS_OK},
      {"mode: unknown bit", DBPROP_INIT_MODE, VT_I4, 0x20, DBPROPOPTIONS_REQUIRED, DBPROPSTATUS_BADVALUE},
      {"mode: read, deny write", DBPROP_INIT_MODE, VT_I4, DB_MODE_READ | DB_MODE_SHARE_DENY_WRITE,
       DBPROPOPTIONS_REQUIRED, DBPROPSTATUS_OK},
      {"boolean neither true nor false", DBPROP_AUTH_PERSIST_ENCRYPTED, VT_BOOL, 1, DBPROPOPTIONS_REQUIRED,
       DBPROPSTATUS_BADVALUE},
      {"boolean false", DBPROP_AUTH_PERSIST_ENCRYPTED, VT_BOOL, VARIANT_FALSE, DBPROPOPTIONS_REQUIRED,
       DBPROPSTATUS_OK},
      {"window handle: 64 bits", DBPROP_INIT_HWND, VT_I8, 0x123456789ABLL, DBPROPOPTIONS_REQUIRED, DBPROPSTATUS_OK},
      {"window handle: a 32-bit integer is not its type", DBPROP_INIT_HWND, VT_I4, 5, DBPROPOPTIONS_REQUIRED,
       DBPROPSTATUS_BADVALUE},
      {"option neither required nor optional", DBPROP_INIT_TIMEOUT, VT_I4, 30, 2, DBPROPSTATUS_BADOPTION},
  };
  // Each case gets a fresh data source, so a value accepted by one case never becomes the "before"
  // value of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ptr<IDBInitialize> datasource;
    CreateDatasource(datasource);
    PropertyRead before;
    // The value before the write is kept so that a refused write can be shown to leave it
    // unchanged.
    ReadProperty(datasource.Get(), DBPROPSET_DBINIT, c.Id, before);
    // WriteProperty takes over and clears the VARIANT. None of these cases holds allocated data.
    PropertyWrite write = WriteProperty(datasource.Get(), DBPROPSET_DBINIT, c.Id, Make(c.Type, c.Value), c.Options);
    EXPECT_EQ(write.Status, c.Status);
    // With a single property, an OK status means S_OK and any refused status means
    // DB_E_ERRORSOCCURRED. This includes the invalid option 2, which is neither required nor
    // optional.
    EXPECT_EQ(write.Result, c.Status == DBPROPSTATUS_OK ? S_OK : DB_E_ERRORSOCCURRED);
    PropertyRead after;
    ReadProperty(datasource.Get(), DBPROPSET_DBINIT, c.Id, after);
    if (c.Status == DBPROPSTATUS_OK) {
      VARIANT expected = Make(c.Type, c.Value);
      // VarCmp with locale 0 and no flags compares the stored value with a freshly built copy of
      // the written one.
      EXPECT_EQ(VarCmp(&after.Value, &expected, 0, 0), VARCMP_EQ);
    } else {
      EXPECT_EQ(VarCmp(&after.Value, &before.Value, 0, 0), VARCMP_EQ) << "a refused value is not kept";
    }
  }
}

TEST_F(PropertyValuesTest, GroupSetsAnswerWithTheInitialisationProperties) {
  Ptr<IDBInitialize> datasource;
  CreateDatasource(datasource);
  Ptr<IDBProperties> properties;
  ASSERT_EQ(datasource->QueryInterface(IID_IDBProperties, properties.OutVoid()), S_OK);
  // No identifiers and the group set DBINITALL ask for the whole initialisation group at once.
  DBPROPIDSET all{nullptr, 0, DBPROPSET_DBINITALL};

  ULONG infoCount = 0;
  DBPROPINFOSET* infoSets = nullptr;
  // The group is answered as one DBINIT set of 16 properties, and the provider's custom property
  // counts among them.
  ASSERT_EQ(properties->GetPropertyInfo(1, &all, &infoCount, &infoSets, nullptr), S_OK);
  ASSERT_EQ(infoCount, 1u);
  EXPECT_EQ(infoSets[0].guidPropertySet, DBPROPSET_DBINIT);
  EXPECT_EQ(infoSets[0].cPropertyInfos, 16u);
  bool characterSet = false;
  for (ULONG i = 0; i < infoSets[0].cPropertyInfos; ++i)
    characterSet |= infoSets[0].rgPropertyInfos[i].dwPropertyID == CharacterSetID;
  EXPECT_TRUE(characterSet) << "the provider's own initialisation properties too";
  FreePropertyInfoSets(infoCount, infoSets);

  ULONG count = 0;
  DBPROPSET* sets = nullptr;
  ASSERT_EQ(properties->GetProperties(1, &all, &count, &sets), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(sets[0].guidPropertySet, DBPROPSET_DBINIT);
  EXPECT_EQ(sets[0].cProperties, 16u);
  FreeConsumerPropertySets(count, sets);

  // A group with a plain set is refused in either order, by both calls.
  DBPROPID id = DBPROP_AUTH_USERID;
  // Two requests, each pairing the group with a plain DBINIT set holding the user identifier, in
  // both orders.
  const DBPROPIDSET mixed[2][2] = {{all, {&id, 1, DBPROPSET_DBINIT}}, {{&id, 1, DBPROPSET_DBINIT}, all}};
  for (const auto& request : mixed) {
    EXPECT_EQ(properties->GetPropertyInfo(2, request, &infoCount, &infoSets, nullptr), E_INVALIDARG);
    EXPECT_EQ(properties->GetProperties(2, request, &count, &sets), E_INVALIDARG);
  }
}

}  // namespace
