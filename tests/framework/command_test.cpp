// The command object, its parameters and the BLOB stream, through a small test
// back end built from the framework's classes: a data source, a session that
// offers commands, and a command whose execution reads its input parameters
// and answers its output parameters (no database).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "OleDbProv.h"
#include "OleDbRowsetData.h"
#include "objbase.h"
#include "zibdebug.h"
#include "zibtext.h"

namespace {

// ---- The test back end -------------------------------------------------------------

class TTestCommand : public TOleDbCommand {
 public:
  // What the next command made gets; tests set them before creating one.
  static inline BYTE NextCapabilities = cfPrepare | cfParameters;
  // Read by CanBuildParameters; false makes parameter information unavailable to derive, which a
  // later test sees as DB_E_PARAMUNAVAILABLE.
  static inline bool CanBuild = true;
  // What the last execution read, and how often it ran.
  static inline std::vector<TOleVariant> Inputs;
  // Counts ExecuteCommand calls; CommandTest::SetUp resets it, together with the other statics,
  // because they are shared by every test.
  static inline int Executions = 0;

  void Initialize() override {
    TOleDbCommand::Initialize();
    // Set after the base Initialize, so the statics' values at creation time decide which optional
    // interfaces the command answers.
    Capabilities = NextCapabilities;
  }
  bool CanBuildParameters() override { return CanBuild; }
  // One input parameter per "?", named after its position.
  void BuildParameters() override {
    // Every '?' counts, even inside quotes: "A = ? and B = '?' and C = ?" yields p1, p2 and p3,
    // each an input I4 of size 4.
    TOleDbParameters& parameters = ParameterStorage().Parameters();
    for (char c : CommandText().Text()) {
      if (c == '?')
        parameters.Add("p" + std::to_string(parameters.Count() + 1), DBTYPE_I4, 0, 0, DBPARAMFLAGS_ISINPUT, 4);
    }
  }
  void PrepareCommand(ULONG) override {}
  void UnprepareCommand() override {}
  // Inputs are read; an output-only parameter receives 100 times its ordinal,
  // an input/output one twice its input.
  void ExecuteCommand(TOleDbExecParams& execParams) override {
    ++Executions;
    Inputs.clear();
    // Without a parameter storage there is no consumer buffer, so Execute runs without reading or
    // writing any values.
    if (execParams.ParameterStorage) {
      TOleDbParameterStorage& storage = *execParams.ParameterStorage;
      for (size_t i = 0; i < execParams.Parameters->Count(); ++i) {
        const TOleDbParameter& parameter = *execParams.Parameters->Item(i);
        const bool input = parameter.Flags & DBPARAMFLAGS_ISINPUT, output = parameter.Flags & DBPARAMFLAGS_ISOUTPUT;
        TOleVariant value;
        // The read value is kept because an input/output parameter's answer depends on it.
        if (input) Inputs.push_back(value = storage.GetValue(parameter));
        // Output-only "Out" at ordinal 2 receives 100 × 2 = 200; input/output "InOut" with input 5
        // receives 2 × 5 = 10.
        if (output)
          storage.SetValue(parameter,
                           TOleVariant::FromI4(input ? 2 * VariantInteger(value) : LONG(100 * parameter.Ordinal())));
      }
    }
    // Every execution reports 7 rows affected; tests use the 7 to tell that ExecuteCommand ran.
    execParams.RowsAffected = 7;
  }
};

// One row: the command text, then each input parameter's value under the
// parameter's name.
class TTestRowset : public TOleDbRowset {
 public:
  // Builds the rowset's data in memory: one WSTR column of up to 128 for the text, then one
  // nullable I4 column per parameter.
  IOleDbRowsetData* CreateRowsetData(TOleDbExecParams& execParams) override {
    auto* data = new TSimpleRowsetData();
    // The reference taken here is the one returned to the caller.
    data->AddRef();
    data->Columns().Add("Text", DBTYPE_WSTR, 128, 0);
    const TOleDbParameters* parameters = execParams.Parameters;
    // With no parameters only the text column exists.
    const size_t count = parameters ? parameters->Count() : 0;
    for (size_t i = 0; i < count; ++i)
      data->Columns().Add(parameters->Item(i)->Name, DBTYPE_I4, 4, DBCOLUMNFLAGS_ISNULLABLE);
    // Columns are added before Prepare, and rows after it.
    data->Prepare();
    data->AppendRow();
    data->SetValueByKey(TOleVariant::FromUtf8("Text"), TOleVariant::FromUtf8(execParams.CommandText));
    for (size_t i = 0; i < count; ++i) {
      const TOleDbParameter& parameter = *parameters->Item(i);
      // Each value is read through the same storage that bound the consumer's parameter buffer, so
      // the row repeats what the consumer sent.
      data->SetValueByKey(TOleVariant::FromUtf8(parameter.Name), execParams.ParameterStorage->GetValue(parameter));
    }
    // Reset after filling and before the rowset reads the data.
    data->Reset();
    // This 1 is the count a rowset-returning execution reports in the tests below.
    execParams.RowsAffected = 1;
    return data;
  }
};

class TTestSession : public TOleDbSession {
 public:
  void Initialize() override {
    TOleDbSession::Initialize();
    // sfCommands is what lets the session answer IDBCreateCommand.
    SessionFeatures |= sfCommands;
  }
};

class TTestDatasource : public TOleDbDatasource {};

// Declared ahead so the class tables below can refer to each other before the functions are
// defined.
TComClass TestCommandClass();
TComClass TestSessionClass();
TComClass TestRowsetClass();
const TOleDbClassInfo TTestRowsetClass{{"TTestRowset", &NewComObject<TTestRowset>}, nullptr, nullptr, nullptr};
// By slot position, each table gives the class that its object makes: the data source gives a
// session class, the session gives a command class, and the command gives a rowset class.
const TOleDbClassInfo TTestCommandClass{
    {"TTestCommand", &NewComObject<TTestCommand>}, nullptr, &TestRowsetClass, nullptr};
const TOleDbClassInfo TTestSessionClass{
    {"TTestSession", &NewComObject<TTestSession>}, nullptr, nullptr, &TestCommandClass};
const TOleDbClassInfo TTestDatasourceClass{
    {"TTestDatasource", &NewComObject<TTestDatasource>}, &TestSessionClass, nullptr, nullptr};
TComClass TestCommandClass() { return &TTestCommandClass; }
TComClass TestSessionClass() { return &TTestSessionClass; }
TComClass TestRowsetClass() { return &TTestRowsetClass; }

// The class ID under which the factory below makes the test data source.
DEFINE_GUID(CLSID_TestProvider, 0x6A1E0C3B, 0x52D4, 0x4F0A, 0x9C, 0x11, 0x3B, 0x7E, 0x20, 0x5D, 0x8F, 0x41);

TComServer* Server = nullptr;
TComObjectFactory* DatasourceFactory = nullptr;

class TComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The server must exist before the factory that is given it.
    Server = new TComServer("ZIBTest", reinterpret_cast<const void*>(&TestCommandClass));
    DatasourceFactory = new TOleDbDatasourceFactory(Server, &TTestDatasourceClass, CLSID_TestProvider,
                                                    "TestProvider", "Test provider", tmApartment);
  }
  void TearDown() override {
    // The server goes first, then the shared conversion object, and COM last, after everything
    // that uses it.
    delete Server;
    ReleaseOleDbDataConvert();
    CoUninitialize();
  }
};
// Registered during static initialization, so COM and the factory exist before any test runs.
const auto* const ComEnvironment = ::testing::AddGlobalTestEnvironment(new TComEnvironment);

std::string TakeErrorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "<none>";
  BSTR description = nullptr;
  info->GetDescription(&description);
  std::string text = zib::Utf16ToUtf8(description);
  SysFreeString(description);
  info->Release();
  return text;
}

template <class T>
T* Query(IUnknown* object, REFIID riid) {
  T* answer = nullptr;
  // Null on any failure; on success the caller owns the reference.
  return object->QueryInterface(riid, reinterpret_cast<void**>(&answer)) == S_OK ? answer : nullptr;
}

// Lays out one slot of a TSlot buffer: the value at offset, the length at offset+8, the status at
// offset+16. For the slot at offset 24 that is 24, 32 and 40.
DBBINDING ParameterBinding(DBORDINAL ordinal, DBPARAMIO io, DBBYTEOFFSET offset, DBTYPE type = DBTYPE_I4,
                           DBLENGTH maxLen = 0) {
  DBBINDING b{};
  b.iOrdinal = ordinal;
  b.obValue = offset;
  b.obLength = offset + 8;
  b.obStatus = offset + 16;
  b.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
  b.eParamIO = io;
  b.wType = type;
  b.cbMaxLen = maxLen;
  return b;
}

// One parameter slot of the consumer's buffer: value, length, status, as
// ParameterBinding lays them out.
struct TSlot {
  LONG Value;
  // Pad puts the length at offset 8 after the 4-byte value, matching ParameterBinding.
  LONG Pad;
  DBLENGTH Length;
  DBSTATUS Status;
  // Pads the slot out to 24 bytes, so slot i starts at i × 24.
  DWORD Pad2;
};
static_assert(sizeof(TSlot) == 24);

DBPARAMBINDINFO BindInfo(const char16_t* type, const char16_t* name, DBLENGTH size, DBPARAMFLAGS flags) {
  // The fields are type name, name, size and flags, then precision and scale, both 0.
  return DBPARAMBINDINFO{const_cast<LPOLESTR>(type), const_cast<LPOLESTR>(name), size, flags, 0, 0};
}

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The statics persist between tests, so each test starts from the default capabilities and
    // derivation and from zero executions.
    TTestCommand::NextCapabilities = TOleDbCommand::cfPrepare | TOleDbCommand::cfParameters;
    TTestCommand::CanBuild = true;
    TTestCommand::Executions = 0;
    IDBInitialize* initialize = nullptr;
    ASSERT_EQ(DatasourceFactory->CreateInstance(nullptr, IID_IDBInitialize, reinterpret_cast<void**>(&initialize)),
              S_OK);
    ASSERT_EQ(initialize->Initialize(), S_OK);
    IDBCreateSession* createSession = Query<IDBCreateSession>(initialize, IID_IDBCreateSession);
    // Session is kept as IUnknown and queried for whatever each test needs.
    ASSERT_EQ(createSession->CreateSession(nullptr, IID_IUnknown, &Session), S_OK);
    createSession->Release();
    // Stored last: Datasource keeps the reference that the factory returned.
    Datasource = initialize;
  }
  void TearDown() override {
    if (Session) Session->Release();
    if (Datasource) Datasource->Release();
  }

  // A new command of the session, as ICommandText.
  ICommandText* NewCommand(const char16_t* text = nullptr) {
    // The creation interface is released right away; the command returned carries the caller's
    // reference.
    IDBCreateCommand* create = Query<IDBCreateCommand>(Session, IID_IDBCreateCommand);
    EXPECT_NE(create, nullptr);
    IUnknown* command = nullptr;
    EXPECT_EQ(create->CreateCommand(nullptr, IID_ICommandText, &command), S_OK);
    create->Release();
    auto* commandText = static_cast<ICommandText*>(command);
    if (text) {
      EXPECT_EQ(commandText->SetCommandText(DBGUID_DEFAULT, text), S_OK);
    }
    return commandText;
  }

  IUnknown* Datasource = nullptr;
  IUnknown* Session = nullptr;
};

// ---- States ------------------------------------------------------------------------

TEST_F(CommandTest, StatesRefuseWhatTheyDoNotAllow) {
  ICommandText* command = NewCommand();
  auto* prepare = Query<ICommandPrepare>(command, IID_ICommandPrepare);
  auto* columns = Query<IColumnsInfo>(command, IID_IColumnsInfo);
  ASSERT_TRUE(prepare && columns);
  DBROWCOUNT affected = -1;
  IUnknown* rowset = nullptr;
  LPOLESTR text = nullptr;
  DBORDINAL count = 0;
  DBCOLUMNINFO* info = nullptr;
  OLECHAR* names = nullptr;

  // Before any text, everything but Cancel answers DB_E_NOCOMMAND, including an IID_NULL
  // execution, and affected keeps its -1.
  EXPECT_EQ(command->Execute(nullptr, IID_IRowset, nullptr, &affected, &rowset), DB_E_NOCOMMAND);
  EXPECT_EQ(command->GetCommandText(nullptr, &text), DB_E_NOCOMMAND);
  EXPECT_EQ(columns->GetColumnInfo(&count, &info, &names), DB_E_NOCOMMAND);
  EXPECT_EQ(prepare->Prepare(1), DB_E_NOCOMMAND);
  EXPECT_EQ(command->Cancel(), S_OK);
  EXPECT_EQ(command->Execute(nullptr, IID_NULL, nullptr, &affected, nullptr), DB_E_NOCOMMAND);
  EXPECT_EQ(affected, -1);

  ASSERT_EQ(command->SetCommandText(DBGUID_DEFAULT, u"insert into T values (1)"), S_OK);
  // The default capabilities include cfPrepare, so column information needs a prepared command.
  EXPECT_EQ(columns->GetColumnInfo(&count, &info, &names), DB_E_NOTPREPARED);
  EXPECT_EQ(prepare->Prepare(1), S_OK);
  EXPECT_EQ(columns->GetColumnInfo(&count, &info, &names), S_OK);
  // The back end describes no columns, so a prepared insert reports 0.
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(prepare->Unprepare(), S_OK);
  // Unprepare takes the command back to needing preparation.
  EXPECT_EQ(columns->GetColumnInfo(&count, &info, &names), DB_E_NOTPREPARED);

  GUID dialect = GUID_NULL;
  ASSERT_EQ(command->GetCommandText(&dialect, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"insert into T values (1)");
  EXPECT_EQ(dialect, DBGUID_DEFAULT);
  // GetCommandText returns a copy the caller frees with CoTaskMemFree.
  CoTaskMemFree(text);

  EXPECT_EQ(command->Execute(nullptr, IID_IRowset, nullptr, &affected, &rowset), S_OK);
  EXPECT_EQ(affected, 7);
  // An insert text returns no rowset even when IID_IRowset is asked, yet ExecuteCommand still runs
  // and reports 7.
  EXPECT_EQ(rowset, nullptr);
  EXPECT_EQ(TTestCommand::Executions, 1);

  prepare->Release();
  columns->Release();
  command->Release();
}

TEST_F(CommandTest, OptionalInterfacesFollowTheCapabilityBits) {
  struct Case {
    const char* Name;
    BYTE Capabilities;
    bool Prepare, Parameters;
  };
  const Case cases[] = {
      {"none", 0, false, false},
      {"prepare", TOleDbCommand::cfPrepare, true, false},
      {"parameters", TOleDbCommand::cfParameters, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestCommand::NextCapabilities = c.Capabilities;
    ICommandText* command = NewCommand();
    // Collects the framework's trace lines while it lives; it must be made after NewCommand so
    // that only the queries below are captured.
    zib::DebugCapture capture;
    auto* prepare = Query<ICommandPrepare>(command, IID_ICommandPrepare);
    auto* parameters = Query<ICommandWithParameters>(command, IID_ICommandWithParameters);
    EXPECT_EQ(prepare != nullptr, c.Prepare);
    EXPECT_EQ(parameters != nullptr, c.Parameters);
    // A refused optional interface is not traced; an unknown one is.
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(Query<IRowset>(command, IID_IRowset), nullptr);
    // An interface the command never offers is traced once, under its GUID.
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"Command QI Fail: " + GUIDToString(IID_IRowset)});
    if (prepare) prepare->Release();
    if (parameters) parameters->Release();
    command->Release();
  }
}

TEST_F(CommandTest, WithoutPreparationColumnsAreAnsweredOnceThereIsAText) {
  TTestCommand::NextCapabilities = 0;
  ICommandText* command = NewCommand(u"select * from T");
  auto* columns = Query<IColumnsInfo>(command, IID_IColumnsInfo);
  // Preset to 1 to show the call writes 0; with no cfPrepare, the text alone is enough.
  DBORDINAL count = 1;
  DBCOLUMNINFO* info = nullptr;
  OLECHAR* names = nullptr;
  EXPECT_EQ(columns->GetColumnInfo(&count, &info, &names), S_OK);
  EXPECT_EQ(count, 0u);
  columns->Release();
  command->Release();
}

TEST_F(CommandTest, ReturnsRowsetJudgesTheFirstWord) {
  struct Case {
    const char16_t* Text;
    bool Rowset;
  };
  // Leading spaces, tabs and line breaks are skipped and case is ignored. Only the insert, update,
  // delete and create cases count as no rowset: "UPDATE" followed by a newline, the longer word
  // "UPDATED", and drop all count as returning one.
  const Case cases[] = {
      {u"select * from T", true},
      {u"EXECUTE PROCEDURE P", true},
      {u"  \t insert into T values (1)", false},
      {u"Update T set A = 1", false},
      {u"delete from T", false},
      {u"\r\nCREATE TABLE T (A INTEGER)", false},
      {u"UPDATE\nT SET A = 1", true},
      {u"UPDATED", true},
      {u"drop table T", true},
  };
  // Made directly rather than through a session, with AddRef before Initialize; ReturnsRowset is
  // called on the class itself.
  auto* command = new TTestCommand();
  command->AddRef();
  command->Initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(zib::Utf16ToUtf8(c.Text));
    ASSERT_EQ(command->SetCommandText(DBGUID_DEFAULT, c.Text), S_OK);
    EXPECT_EQ(command->ReturnsRowset(), c.Rowset);
  }
  command->Release();
}

TEST_F(CommandTest, GetDBSessionLeadsToTheCreatorOrAnswersSFalse) {
  ICommandText* command = NewCommand();
  IUnknown* session = nullptr;
  ASSERT_EQ(command->GetDBSession(IID_IOpenRowset, &session), S_OK);
  IOpenRowset* openRowset = Query<IOpenRowset>(Session, IID_IOpenRowset);
  // The command leads back to the session that created it, compared through IOpenRowset.
  EXPECT_EQ(session, openRowset);
  openRowset->Release();
  session->Release();
  // An interface the session lacks fails and clears the out pointer.
  EXPECT_EQ(command->GetDBSession(IID_IRowset, &session), E_NOINTERFACE);
  EXPECT_EQ(session, nullptr);
  command->Release();

  // A command created outside any session has no creator to lead to.
  auto* orphan = new TTestCommand();
  orphan->AddRef();
  orphan->Initialize();
  // Preset to a non-null value to prove that S_FALSE also clears it.
  session = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_EQ(orphan->GetDBSession(IID_IUnknown, &session), S_FALSE);
  EXPECT_EQ(session, nullptr);
  orphan->Release();
}

TEST_F(CommandTest, CanConvertChecksTypesAndFlags) {
  struct Case {
    const char* Name;
    BYTE Capabilities;
    DBTYPE From, To;
    DBCONVERTFLAGS Flags;
    HRESULT Expected;
  };
  // In order: FROMVARIANT needs a variant source; PARAMETER needs cfParameters; an unknown type or
  // two modifiers together is E_INVALIDARG; and S_FALSE means the conversion does not exist.
  const Case cases[] = {
      {"column conversion", 0, DBTYPE_I4, DBTYPE_WSTR, DBCONVERTFLAGS_COLUMN, S_OK},
      {"from variant", 0, DBTYPE_VARIANT, DBTYPE_I4, DBCONVERTFLAGS_FROMVARIANT, S_OK},
      {"from variant, not a variant", 0, DBTYPE_I4, DBTYPE_WSTR, DBCONVERTFLAGS_FROMVARIANT, DB_E_BADTYPE},
      {"parameter without parameters", 0, DBTYPE_I4, DBTYPE_WSTR, DBCONVERTFLAGS_PARAMETER, DB_E_BADCONVERTFLAG},
      {"parameter with parameters", TOleDbCommand::cfParameters, DBTYPE_I4, DBTYPE_WSTR, DBCONVERTFLAGS_PARAMETER,
       S_OK},
      {"unknown source type", 0, DBTYPE(0x77), DBTYPE_I4, 0, E_INVALIDARG},
      {"two modifiers", 0, DBTYPE_I4, DBTYPE(DBTYPE_I4 | DBTYPE_BYREF | DBTYPE_ARRAY), 0, E_INVALIDARG},
      {"no conversion", 0, DBTYPE_GUID, DBTYPE_R8, 0, S_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestCommand::NextCapabilities = c.Capabilities;
    ICommandText* command = NewCommand();
    auto* convert = Query<IConvertType>(command, IID_IConvertType);
    EXPECT_EQ(convert->CanConvert(c.From, c.To, c.Flags), c.Expected);
    convert->Release();
    command->Release();
  }
}

TEST_F(CommandTest, CommandPropertiesAreRowsetProperties) {
  ICommandText* command = NewCommand();
  auto* properties = Query<ICommandProperties>(command, IID_ICommandProperties);
  DBPROP prop{};
  prop.dwPropertyID = DBPROP_IRowsetLocate;
  prop.vValue.vt = VT_BOOL;
  prop.vValue.boolVal = VARIANT_TRUE;
  // Command properties live in the rowset property set and are read back as set.
  DBPROPSET set{&prop, 1, DBPROPSET_ROWSET};
  EXPECT_EQ(properties->SetProperties(1, &set), S_OK);
  DBPROPID id = DBPROP_IRowsetLocate;
  DBPROPIDSET idSet{&id, 1, DBPROPSET_ROWSET};
  ULONG count = 0;
  DBPROPSET* sets = nullptr;
  ASSERT_EQ(properties->GetProperties(1, &idSet, &count, &sets), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(sets[0].rgProperties[0].vValue.vt, VT_BOOL);
  EXPECT_EQ(sets[0].rgProperties[0].vValue.boolVal, VARIANT_TRUE);
  FreePropertySets(count, sets);
  // Read-only and required: only its own value is accepted.
  prop.dwPropertyID = DBPROP_IRowset;
  prop.vValue.boolVal = VARIANT_FALSE;
  EXPECT_EQ(properties->SetProperties(1, &set), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(prop.dwStatus, DBPROPSTATUS_NOTSETTABLE);
  properties->Release();
  command->Release();
}

// ---- Parameter information ----------------------------------------------------------

struct TParamInfo {
  // Owns both arrays the call returns; in OLE DB the names in Info point into Names, so they stay
  // valid only while this lives.
  DB_UPARAMS Count = 0;
  DBPARAMINFO* Info = nullptr;
  OLECHAR* Names = nullptr;
  ~TParamInfo() {
    CoTaskMemFree(Info);
    CoTaskMemFree(Names);
  }
  std::string Name(size_t i) const { return Info[i].pwszName ? zib::Utf16ToUtf8(Info[i].pwszName) : "<none>"; }
};

class ParameterInfoTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Three markers, one of them inside quotes; the back end counts all three.
    Command = NewCommand(u"select * from T where A = ? and B = '?' and C = ?");
    Parameters = Query<ICommandWithParameters>(Command, IID_ICommandWithParameters);
    ASSERT_NE(Parameters, nullptr);
    ICommandPrepare* prepare = Query<ICommandPrepare>(Command, IID_ICommandPrepare);
    // Prepared, so the parameter information may be derived.
    ASSERT_EQ(prepare->Prepare(0), S_OK);
    prepare->Release();
  }
  void TearDown() override {
    Parameters->Release();
    Command->Release();
    CommandTest::TearDown();
  }
  HRESULT Get(TParamInfo& info) { return Parameters->GetParameterInfo(&info.Count, &info.Info, &info.Names); }

  ICommandText* Command = nullptr;
  ICommandWithParameters* Parameters = nullptr;
};

TEST_F(ParameterInfoTest, DerivedClearedAndDerivedAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TParamInfo info;
    ASSERT_EQ(Get(info), S_OK);
    // p2 is the quoted marker, yet it still gets ordinal 2.
    ASSERT_EQ(info.Count, 3u);  // the test back end counts every "?"
    EXPECT_EQ(info.Name(0), "p1");
    EXPECT_EQ(info.Name(2), "p3");
    EXPECT_EQ(info.Info[1].iOrdinal, 2u);
    EXPECT_EQ(info.Info[1].wType, DBTYPE_I4);
    EXPECT_EQ(info.Info[1].ulParamSize, 4u);
    EXPECT_EQ(info.Info[1].dwFlags, DWORD(DBPARAMFLAGS_ISINPUT));
    // Cleared information is derived again by the next request.
    EXPECT_EQ(Parameters->SetParameterInfo(0, nullptr, nullptr), S_OK);
  }
}

TEST_F(ParameterInfoTest, UnavailableWhenTheBackEndCannotDerive) {
  TTestCommand::CanBuild = false;
  TParamInfo info;
  // When nothing can be derived, the out values stay empty: count 0 and a null array.
  EXPECT_EQ(Get(info), DB_E_PARAMUNAVAILABLE);
  EXPECT_EQ(info.Count, 0u);
  EXPECT_EQ(info.Info, nullptr);
}

TEST_F(ParameterInfoTest, NotPreparedWithoutDefinitions) {
  ICommandText* command = NewCommand(u"select ?");
  auto* parameters = Query<ICommandWithParameters>(command, IID_ICommandWithParameters);
  TParamInfo info;
  // A command that is not prepared, with no definitions, has nothing to report.
  EXPECT_EQ(parameters->GetParameterInfo(&info.Count, &info.Info, &info.Names), DB_E_NOTPREPARED);
  // Defined information is answered in any state.
  const DB_UPARAMS ordinal = 1;
  const DBPARAMBINDINFO bind = BindInfo(u"DBTYPE_I4", nullptr, 4, DBPARAMFLAGS_ISINPUT);
  // DB_S_TYPEINFOOVERRIDDEN because this back end could derive the information itself.
  EXPECT_EQ(parameters->SetParameterInfo(1, &ordinal, &bind), DB_S_TYPEINFOOVERRIDDEN);
  EXPECT_EQ(parameters->GetParameterInfo(&info.Count, &info.Info, &info.Names), S_OK);
  EXPECT_EQ(info.Count, 1u);
  EXPECT_EQ(info.Name(0), "<none>");
  // With no names, no names buffer is returned.
  EXPECT_EQ(info.Names, nullptr);
  parameters->Release();
  command->Release();
}

TEST_F(ParameterInfoTest, DefinitionsAreReportedAsGiven) {
  TTestCommand::CanBuild = false;
  const DB_UPARAMS ordinals[] = {1, 2, 3};
  const DBPARAMBINDINFO binds[] = {
      BindInfo(u"dbtype_wvarchar ", u"Name", 10, DBPARAMFLAGS_ISINPUT),
      BindInfo(u"DBTYPE_I4", u"Count", 99, DBPARAMFLAGS_ISOUTPUT),
      BindInfo(u"DBTYPE_LONGVARBINARY", u"Picture", 5, DBPARAMFLAGS_ISINPUT | DBPARAMFLAGS_ISLONG),
  };
  // No derivation could have given them: S_OK, not DB_S_TYPEINFOOVERRIDDEN.
  ASSERT_EQ(Parameters->SetParameterInfo(3, ordinals, binds), S_OK);
  TParamInfo info;
  ASSERT_EQ(Get(info), S_OK);
  ASSERT_EQ(info.Count, 3u);
  EXPECT_EQ(info.Name(0), "Name");
  // Type names ignore case and trailing blanks: "dbtype_wvarchar " maps to DBTYPE_WSTR.
  EXPECT_EQ(info.Info[0].wType, DBTYPE_WSTR);
  EXPECT_EQ(info.Info[0].ulParamSize, 10u);
  EXPECT_EQ(info.Info[1].ulParamSize, 4u);  // a fixed-size type keeps its size
  // A long parameter reports ~0 as its size, whatever size was given.
  EXPECT_EQ(info.Info[2].ulParamSize, ~DBLENGTH(0));
  EXPECT_EQ(info.Name(2), "Picture");
  auto* command = static_cast<TTestCommand*>(static_cast<ICommandText*>(Command));
  // The size is reported in characters and stored in bytes: 10 UTF-16 characters give 20.
  EXPECT_EQ(command->ParameterStorage().Parameters().Item(0)->Size, 20u);

  // Replacing keeps WSTR sizes in characters too.
  const DB_UPARAMS second = 2;
  const DBPARAMBINDINFO replacement = BindInfo(u"DBTYPE_WCHAR", u"Title", 6, DBPARAMFLAGS_ISINPUT);
  // Replacing an existing ordinal also answers DB_S_TYPEINFOOVERRIDDEN.
  EXPECT_EQ(Parameters->SetParameterInfo(1, &second, &replacement), DB_S_TYPEINFOOVERRIDDEN);
  TParamInfo again;
  ASSERT_EQ(Get(again), S_OK);
  EXPECT_EQ(again.Name(1), "Title");
  EXPECT_EQ(again.Info[1].ulParamSize, 6u);

  const OLECHAR* names[] = {u"title", u"Missing", u"NAME"};
  DB_LPARAMS mapped[3] = {-1, -1, -1};
  // Names match without regard to case: "title" maps to 2, "NAME" to 1, and the unknown "Missing"
  // gets 0. A mix of hits and misses is DB_S_ERRORSOCCURRED, only misses are DB_E_ERRORSOCCURRED,
  // and an empty request is S_OK.
  EXPECT_EQ(Parameters->MapParameterNames(3, names, mapped), DB_S_ERRORSOCCURRED);
  EXPECT_EQ(mapped[0], 2);
  EXPECT_EQ(mapped[1], 0);
  EXPECT_EQ(mapped[2], 1);
  EXPECT_EQ(Parameters->MapParameterNames(1, &names[1], mapped), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(Parameters->MapParameterNames(2, names, mapped), DB_S_ERRORSOCCURRED);
  EXPECT_EQ(Parameters->MapParameterNames(0, nullptr, nullptr), S_OK);
}

TEST_F(ParameterInfoTest, RefusedDefinitionsChangeNothing) {
  const DB_UPARAMS ordinals[] = {1, 2};
  const DBPARAMBINDINFO named[] = {BindInfo(u"DBTYPE_I4", u"a", 4, DBPARAMFLAGS_ISINPUT),
                                   BindInfo(u"DBTYPE_I4", u"b", 4, DBPARAMFLAGS_ISINPUT)};
  // Sets the named "a" and "b" as the state every refused case must leave untouched.
  ASSERT_EQ(Parameters->SetParameterInfo(2, ordinals, named), DB_S_TYPEINFOOVERRIDDEN);

  struct Case {
    const char* Name;
    std::vector<DB_UPARAMS> Ordinals;
    std::vector<DBPARAMBINDINFO> Binds;
    HRESULT Expected;
  };
  // Each case is refused as a whole: ordinal 0, a missing type name, flags above the defined bits,
  // an ordinal past the existing 2, mixing named with unnamed, or a type name that does not exist.
  const Case cases[] = {
      {"ordinal 0", {0}, {BindInfo(u"DBTYPE_I4", u"x", 4, 0)}, E_INVALIDARG},
      {"no type name", {1}, {BindInfo(nullptr, u"x", 4, 0)}, E_INVALIDARG},
      {"flags out of range", {1}, {BindInfo(u"DBTYPE_I4", u"x", 4, 257)}, E_INVALIDARG},
      {"unknown ordinal", {3}, {BindInfo(u"DBTYPE_I4", u"x", 4, 0)}, DB_E_BADORDINAL},
      {"named and unnamed", {1, 2}, {BindInfo(u"DBTYPE_I4", u"x", 4, 0), BindInfo(u"DBTYPE_I4", nullptr, 4, 0)},
       DB_E_BADPARAMETERNAME},
      {"unnamed among named", {1}, {BindInfo(u"DBTYPE_I4", nullptr, 4, 0)}, DB_E_BADPARAMETERNAME},
      {"unknown type name", {1}, {BindInfo(u"DBTYPE_INTEGER", u"x", 4, 0)}, DB_E_BADTYPENAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Parameters->SetParameterInfo(c.Ordinals.size(), c.Ordinals.data(), c.Binds.data()), c.Expected);
    TParamInfo info;
    ASSERT_EQ(Get(info), S_OK);
    ASSERT_EQ(info.Count, 2u);
    EXPECT_EQ(info.Name(0), "a");
    EXPECT_EQ(info.Name(1), "b");
  }
  // A non-zero count with null ordinals is refused.
  EXPECT_EQ(Parameters->SetParameterInfo(1, nullptr, named), E_INVALIDARG);

  // New definitions come in ordinal order.
  ASSERT_EQ(Parameters->SetParameterInfo(0, nullptr, nullptr), S_OK);
  const DB_UPARAMS reversed[] = {2, 1};
  // New definitions must come in ascending ordinal order; a refusal adds none of them.
  EXPECT_EQ(Parameters->SetParameterInfo(2, reversed, named), DB_E_BADORDINAL);
  auto* command = static_cast<TTestCommand*>(static_cast<ICommandText*>(Command));
  EXPECT_EQ(command->ParameterStorage().Parameters().Count(), 0u);
}

TEST_F(ParameterInfoTest, DiscardingRemovesTheParametersNamed) {
  const DB_UPARAMS ordinals[] = {1, 2, 3};
  const DBPARAMBINDINFO binds[] = {BindInfo(u"DBTYPE_I4", u"a", 4, 0), BindInfo(u"DBTYPE_I4", u"b", 4, 0),
                                   BindInfo(u"DBTYPE_I4", u"c", 4, 0)};
  ASSERT_EQ(Parameters->SetParameterInfo(3, ordinals, binds), DB_S_TYPEINFOOVERRIDDEN);
  // Ordinals 1 and 2 as they were: "c" stays, and becomes ordinal 1.
  ASSERT_EQ(Parameters->SetParameterInfo(2, ordinals, nullptr), S_OK);
  TParamInfo info;
  ASSERT_EQ(Get(info), S_OK);
  ASSERT_EQ(info.Count, 1u);
  EXPECT_EQ(info.Name(0), "c");
  EXPECT_EQ(info.Info[0].iOrdinal, 1u);
}

// ---- Parameter values ------------------------------------------------------------

class ParameterValueTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    Command = NewCommand(u"execute procedure P(?, ?, ?)");
    auto* parameters = Query<ICommandWithParameters>(Command, IID_ICommandWithParameters);
    const DB_UPARAMS ordinals[] = {1, 2, 3};
    // Defines three I4 parameters, one for each direction, which the value tests bind by ordinal.
    const DBPARAMBINDINFO binds[] = {BindInfo(u"DBTYPE_I4", u"In", 4, DBPARAMFLAGS_ISINPUT),
                                     BindInfo(u"DBTYPE_I4", u"Out", 4, DBPARAMFLAGS_ISOUTPUT),
                                     BindInfo(u"DBTYPE_I4", u"InOut", 4,
                                              DBPARAMFLAGS_ISINPUT | DBPARAMFLAGS_ISOUTPUT)};
    ASSERT_EQ(parameters->SetParameterInfo(3, ordinals, binds), DB_S_TYPEINFOOVERRIDDEN);
    parameters->Release();
    Accessor = Query<IAccessor>(Command, IID_IAccessor);
  }
  void TearDown() override {
    Accessor->Release();
    Command->Release();
    CommandTest::TearDown();
  }
  HACCESSOR Create(const std::vector<DBBINDING>& bindings, DBACCESSORFLAGS flags = DBACCESSOR_PARAMETERDATA) {
    HACCESSOR handle = DB_NULL_HACCESSOR;
    // The parameter row is sizeof(Slots), 3 × 24 = 72 bytes, and bindings must fit inside it.
    EXPECT_EQ(Accessor->CreateAccessor(flags, bindings.size(), bindings.data(), sizeof(Slots), &handle, nullptr),
              S_OK);
    return handle;
  }

  ICommandText* Command = nullptr;
  IAccessor* Accessor = nullptr;
  TSlot Slots[3] = {};
};

TEST_F(ParameterValueTest, InputsAreReadAndOutputsWritten) {
  HACCESSOR handle =
      Create({ParameterBinding(1, DBPARAMIO_INPUT, 0), ParameterBinding(2, DBPARAMIO_OUTPUT, sizeof(TSlot)),
              ParameterBinding(3, DBPARAMIO_INPUT | DBPARAMIO_OUTPUT, 2 * sizeof(TSlot))});
  // The fields are value, pad, length, status and pad; the output slot starts null with value -1,
  // so the written values can be seen.
  Slots[0] = {21, 0, 4, DBSTATUS_S_OK, 0};
  Slots[1] = {-1, 0, 0, DBSTATUS_S_ISNULL, 0};
  Slots[2] = {5, 0, 4, DBSTATUS_S_OK, 0};
  // One parameter set, read through the given accessor.
  DBPARAMS params{Slots, 1, handle};
  DBROWCOUNT affected = 0;
  ASSERT_EQ(Command->Execute(nullptr, IID_NULL, &params, &affected, nullptr), S_OK) << TakeErrorDescription();
  EXPECT_EQ(affected, 7);
  ASSERT_EQ(TTestCommand::Inputs.size(), 2u);
  EXPECT_EQ(VariantInteger(TTestCommand::Inputs[0]), 21);
  EXPECT_EQ(VariantInteger(TTestCommand::Inputs[1]), 5);
  // "Out" receives 200 with status OK and length 4, "InOut" receives 10, and the input-only slot
  // keeps 21.
  EXPECT_EQ(Slots[1].Value, 200);
  EXPECT_EQ(Slots[1].Status, DBSTATUS_S_OK);
  EXPECT_EQ(Slots[1].Length, 4u);
  EXPECT_EQ(Slots[2].Value, 10);
  EXPECT_EQ(Slots[0].Value, 21);

  // A null input arrives as VT_NULL.
  Slots[0].Status = DBSTATUS_S_ISNULL;
  // A null affected-rows pointer is accepted.
  ASSERT_EQ(Command->Execute(nullptr, IID_NULL, &params, nullptr, nullptr), S_OK);
  EXPECT_EQ(TTestCommand::Inputs[0].vt, VT_NULL);
  Accessor->ReleaseAccessor(handle, nullptr);
}

// Each direction of a binding against each access, straight on the storage.
TEST_F(ParameterValueTest, TheBindingDirectionDecidesWhatMayBeReadOrWritten) {
  struct Case {
    const char* Name;
    DBPARAMIO IO;
    bool Readable, Writable;
  };
  const Case cases[] = {
      {"input", DBPARAMIO_INPUT, true, false},
      {"output", DBPARAMIO_OUTPUT, false, true},
      {"input/output", DBPARAMIO_INPUT | DBPARAMIO_OUTPUT, true, true},
      {"not a parameter", DBPARAMIO_NOTPARAM, false, false},
  };
  auto* command = static_cast<TTestCommand*>(static_cast<ICommandText*>(Command));
  TOleDbParameterStorage& storage = command->ParameterStorage();
  const TOleDbParameter& first = *storage.Parameters().Item(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HACCESSOR handle = Create({ParameterBinding(1, c.IO, 0)});
    Slots[0] = {33, 0, 4, DBSTATUS_S_OK, 0};
    // Binds the storage directly; the text is empty because the parameters are already defined.
    storage.Bind(DBPARAMS{Slots, 1, handle}, &command->AccessorStorage().Accessor(handle), "");
    try {
      // GetValue and SetValue throw EOleException when the binding's direction forbids the access;
      // a refused write leaves the slot's 33.
      EXPECT_EQ(VariantInteger(storage.GetValue(first)), 33);
      EXPECT_TRUE(c.Readable);
    } catch (const EOleException& e) {
      EXPECT_FALSE(c.Readable);
      EXPECT_EQ(e.Message, "Parameter value is not readable");
    }
    try {
      storage.SetValue(first, TOleVariant::FromI4(44));
      EXPECT_TRUE(c.Writable);
      EXPECT_EQ(Slots[0].Value, 44);
    } catch (const EOleException& e) {
      EXPECT_FALSE(c.Writable);
      EXPECT_EQ(e.Message, "Parameter value is not writable");
      EXPECT_EQ(Slots[0].Value, 33);
    }
    storage.Unbind();
    Accessor->ReleaseAccessor(handle, nullptr);
  }
  // A value that does not convert to the binding's type leaves the buffer as it was.
  HACCESSOR handle = Create({ParameterBinding(1, DBPARAMIO_OUTPUT, 0)});
  Slots[0] = {33, 0, 4, DBSTATUS_S_OK, 0};
  storage.Bind(DBPARAMS{Slots, 1, handle}, &command->AccessorStorage().Accessor(handle), "");
  try {
    // A failed conversion throws with a failing code and leaves both the value and the status as
    // they were.
    storage.SetValue(first, TOleVariant::FromUtf8("not a number"));
    ADD_FAILURE() << "converted";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message, "Unable to convert data");
    EXPECT_TRUE(FAILED(e.ErrorCode));
  }
  EXPECT_EQ(Slots[0].Value, 33);
  EXPECT_EQ(Slots[0].Status, DBSTATUS_S_OK);
  storage.Unbind();
  Accessor->ReleaseAccessor(handle, nullptr);
}

TEST_F(ParameterValueTest, BadParameterBuffersAreRefused) {
  HACCESSOR handle = Create({ParameterBinding(1, DBPARAMIO_INPUT, 0)});
  HACCESSOR rowAccessor = Create({ParameterBinding(1, DBPARAMIO_INPUT, 0)}, DBACCESSOR_ROWDATA);
  struct Case {
    const char* Name;
    DBPARAMS Params;
    HRESULT Expected;
    const char* Message;
  };
  const Case cases[] = {
      {"unknown accessor", {Slots, 1, handle + 1000}, DB_E_BADACCESSORHANDLE, "<none>"},
      {"row accessor", {Slots, 1, rowAccessor}, DB_E_BADACCESSORTYPE, "<none>"},
      {"no data", {nullptr, 1, handle}, E_FAIL, "Parameter value is not accessible"},
      {"no parameter sets", {Slots, 0, handle}, E_FAIL, "Parameter value is not accessible"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DBPARAMS params = c.Params;
    TTestCommand::Executions = 0;
    EXPECT_EQ(Command->Execute(nullptr, IID_NULL, &params, nullptr, nullptr), c.Expected);
    EXPECT_EQ(TakeErrorDescription(), c.Message);
  }
  // A binding whose parts lie beyond the parameter row is refused when the accessor is made.
  DBBINDING outside = ParameterBinding(1, DBPARAMIO_INPUT, sizeof(Slots) - 8);
  DBBINDSTATUS status = DBBINDSTATUS_OK;
  HACCESSOR refused = DB_NULL_HACCESSOR;
  EXPECT_EQ(Accessor->CreateAccessor(DBACCESSOR_PARAMETERDATA, 1, &outside, sizeof(Slots), &refused, &status),
            DB_E_ERRORSOCCURRED);
  EXPECT_EQ(status, DBBINDSTATUS_BADBINDINFO);
  // A parameter that the accessor does not bind at its place.
  HACCESSOR shifted = Create({ParameterBinding(2, DBPARAMIO_INPUT, 0)});
  DBPARAMS params{Slots, 1, shifted};
  EXPECT_EQ(Command->Execute(nullptr, IID_NULL, &params, nullptr, nullptr), DB_E_BADORDINAL);
  Accessor->ReleaseAccessor(handle, nullptr);
  Accessor->ReleaseAccessor(rowAccessor, nullptr);
  Accessor->ReleaseAccessor(shifted, nullptr);
}

TEST_F(ParameterValueTest, ParametersAreDerivedFromMarkersWhenNoneAreDefined) {
  auto* command = static_cast<TTestCommand*>(static_cast<ICommandText*>(Command));
  TOleDbParameterStorage& storage = command->ParameterStorage();
  // Empty storage makes Bind derive parameters from the text given to it.
  storage.Parameters().Clear();
  HACCESSOR handle = Create({ParameterBinding(1, DBPARAMIO_INPUT, 0)});
  // Markers inside single, double and back quotes are skipped, which leaves two.
  storage.Bind(DBPARAMS{Slots, 1, handle}, &command->AccessorStorage().Accessor(handle),
               "select ? from T where A = '?' and B = \"?\" and C = `?` and D = ?");
  ASSERT_EQ(storage.Parameters().Count(), 2u);
  // Derived names count from 0, and derived parameters are variants of sizeof(VARIANT).
  EXPECT_EQ(storage.Parameters().Item(0)->Name, "Parameter0");
  EXPECT_EQ(storage.Parameters().Item(1)->Name, "Parameter1");
  EXPECT_EQ(storage.Parameters().Item(1)->Type, DBTYPE_VARIANT);
  EXPECT_EQ(storage.Parameters().Item(1)->Size, sizeof(VARIANT));
  storage.Unbind();
  Accessor->ReleaseAccessor(handle, nullptr);
}

TEST_F(CommandTest, ExecuteRefusesAggregationAndAMissingRowsetPointer) {
  ICommandText* command = NewCommand(u"select * from T");
  IUnknown* rowset = reinterpret_cast<IUnknown*>(0x1);
  // An outer unknown with any interface other than IID_IUnknown is refused, and the out pointer is
  // cleared.
  EXPECT_EQ(command->Execute(Session, IID_IRowset, nullptr, nullptr, &rowset), DB_E_NOAGGREGATION);
  EXPECT_EQ(rowset, nullptr);
  // Asking for a rowset with nowhere to return it is E_INVALIDARG.
  EXPECT_EQ(command->Execute(nullptr, IID_IRowset, nullptr, nullptr, nullptr), E_INVALIDARG);
  // IID_NULL runs a rowset text for its effect and makes no rowset.
  DBROWCOUNT affected = 0;
  EXPECT_EQ(command->Execute(nullptr, IID_NULL, nullptr, &affected, &rowset), S_OK);
  EXPECT_EQ(rowset, nullptr);
  EXPECT_EQ(affected, 7);
  EXPECT_EQ(TTestCommand::Executions, 1);
  command->Release();
}

// ---- Execution into a rowset --------------------------------------------------------

// The first row's values through a row accessor: the text and two integers.
struct TRowValues {
  // The text has only a value part, so it must fit 64 characters including its terminator.
  char16_t Text[64];
  LONG First;
  DBSTATUS FirstStatus;
  LONG Second;
  DBSTATUS SecondStatus;
};

HACCESSOR RowAccessor(IAccessor* accessor) {
  DBBINDING bindings[3] = {};
  bindings[0].iOrdinal = 1;
  bindings[0].wType = DBTYPE_WSTR;
  bindings[0].cbMaxLen = sizeof(TRowValues::Text);
  bindings[0].obValue = offsetof(TRowValues, Text);
  bindings[0].dwPart = DBPART_VALUE;
  // The two integer columns, ordinals 2 and 3, carry value and status so that nulls can be seen.
  for (int i = 1; i < 3; ++i) {
    bindings[i].iOrdinal = DBORDINAL(i + 1);
    bindings[i].wType = DBTYPE_I4;
    bindings[i].dwPart = DBPART_VALUE | DBPART_STATUS;
  }
  bindings[1].obValue = offsetof(TRowValues, First);
  bindings[1].obStatus = offsetof(TRowValues, FirstStatus);
  bindings[2].obValue = offsetof(TRowValues, Second);
  bindings[2].obStatus = offsetof(TRowValues, SecondStatus);
  HACCESSOR handle = DB_NULL_HACCESSOR;
  EXPECT_EQ(accessor->CreateAccessor(DBACCESSOR_ROWDATA, 3, bindings, sizeof(TRowValues), &handle, nullptr), S_OK);
  return handle;
}

TRowValues FirstRow(IRowset* rowset, HACCESSOR handle) {
  TRowValues values{};
  HROW row = DB_NULL_HROW;
  // Pointing at a local handle makes GetNextRows write into it instead of allocating the array.
  HROW* rows = &row;
  DBCOUNTITEM obtained = 0;
  EXPECT_EQ(rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &rows), S_OK);
  EXPECT_EQ(obtained, 1u);
  if (obtained == 1) {
    EXPECT_EQ(rowset->GetData(row, handle, &values), S_OK);
    // Only a fetched row is read and released.
    rowset->ReleaseRows(1, &row, nullptr, nullptr, nullptr);
  }
  return values;
}

TEST_F(CommandTest, ExecutionReadsTheParametersBackIntoARowset) {
  ICommandText* command = NewCommand(u"select ? + ? from T");
  auto* accessor = Query<IAccessor>(command, IID_IAccessor);
  // Parameters derived from the markers at binding; the row accessor is made on the command.
  DBBINDING bindings[2] = {ParameterBinding(1, DBPARAMIO_INPUT, 0),
                           ParameterBinding(2, DBPARAMIO_INPUT, sizeof(TSlot))};
  HACCESSOR parameterAccessor = DB_NULL_HACCESSOR;
  // No parameters are defined, so they are derived from the text's two markers when the buffer is
  // bound.
  ASSERT_EQ(accessor->CreateAccessor(DBACCESSOR_PARAMETERDATA, 2, bindings, 0, &parameterAccessor, nullptr), S_OK);
  const HACCESSOR rowAccessor = RowAccessor(accessor);
  // The second input is null, so its column in the row reads DBSTATUS_S_ISNULL.
  TSlot slots[2] = {{3, 0, 4, DBSTATUS_S_OK, 0}, {0, 0, 0, DBSTATUS_S_ISNULL, 0}};
  DBPARAMS params{slots, 1, parameterAccessor};
  DBROWCOUNT affected = 0;
  IRowset* rowset = nullptr;
  ASSERT_EQ(command->Execute(nullptr, IID_IRowset, &params, &affected, reinterpret_cast<IUnknown**>(&rowset)), S_OK)
      << TakeErrorDescription();
  EXPECT_EQ(affected, 1);
  const TRowValues values = FirstRow(rowset, rowAccessor);
  EXPECT_EQ(std::u16string(values.Text), u"select ? + ? from T");
  EXPECT_EQ(values.First, 3);
  EXPECT_EQ(values.FirstStatus, DBSTATUS_S_OK);
  EXPECT_EQ(values.SecondStatus, DBSTATUS_S_ISNULL);

  // The rowset leads back to its command.
  auto* info = Query<IRowsetInfo>(rowset, IID_IRowsetInfo);
  IUnknown* creator = nullptr;
  ASSERT_EQ(info->GetSpecification(IID_ICommandText, &creator), S_OK);
  // GetSpecification returns the executing command itself.
  EXPECT_EQ(creator, command);
  creator->Release();
  info->Release();
  // The copied accessor is the rowset's own: releasing it there leaves the command's.
  auto* rowsetAccessor = Query<IAccessor>(rowset, IID_IAccessor);
  // The row accessor was copied to the rowset under the same handle; the parameter accessor was
  // not copied.
  EXPECT_EQ(rowsetAccessor->ReleaseAccessor(rowAccessor, nullptr), S_OK);
  EXPECT_EQ(rowsetAccessor->ReleaseAccessor(parameterAccessor, nullptr), DB_E_BADACCESSORHANDLE);
  rowsetAccessor->Release();
  rowset->Release();
  // Releasing the rowset's copy left the command's own accessor in place.
  EXPECT_EQ(accessor->ReleaseAccessor(rowAccessor, nullptr), S_OK);
  EXPECT_EQ(accessor->ReleaseAccessor(parameterAccessor, nullptr), S_OK);
  accessor->Release();
  command->Release();
}

TEST_F(CommandTest, ARowsetOfTheCommandKeepsItFromChanging) {
  ICommandText* command = NewCommand(u"select * from T");
  auto* prepare = Query<ICommandPrepare>(command, IID_ICommandPrepare);
  auto* parameters = Query<ICommandWithParameters>(command, IID_ICommandWithParameters);
  auto* properties = Query<ICommandProperties>(command, IID_ICommandProperties);
  DBPROP prop{};
  prop.dwPropertyID = DBPROP_COMMANDTIMEOUT;
  prop.vValue.vt = VT_I4;
  prop.vValue.lVal = 30;
  DBPROPSET set{&prop, 1, DBPROPSET_ROWSET};
  // Set before execution so the rowset can be seen to inherit it.
  ASSERT_EQ(properties->SetProperties(1, &set), S_OK);
  ASSERT_EQ(prepare->Prepare(0), S_OK);

  IUnknown* rowset = nullptr;
  ASSERT_EQ(command->Execute(nullptr, IID_IUnknown, nullptr, nullptr, &rowset), S_OK) << TakeErrorDescription();
  // The command's properties reach the rowset.
  auto* info = Query<IRowsetInfo>(rowset, IID_IRowsetInfo);
  DBPROPID id = DBPROP_COMMANDTIMEOUT;
  DBPROPIDSET idSet{&id, 1, DBPROPSET_ROWSET};
  ULONG count = 0;
  DBPROPSET* sets = nullptr;
  ASSERT_EQ(info->GetProperties(1, &idSet, &count, &sets), S_OK);
  EXPECT_EQ(VariantInteger(sets[0].rgProperties[0].vValue), 30);
  FreePropertySets(count, sets);
  info->Release();

  const DB_UPARAMS ordinal = 1;
  const DBPARAMBINDINFO bind = BindInfo(u"DBTYPE_I4", nullptr, 4, DBPARAMFLAGS_ISINPUT);
  struct Case {
    const char* Name;
    std::function<HRESULT()> Call;
  };
  // Each of these changes to the command is refused with DB_E_OBJECTOPEN while a rowset of the
  // command is open.
  const Case refused[] = {
      {"SetCommandText", [&] { return command->SetCommandText(DBGUID_DEFAULT, u"select 1 from T"); }},
      {"Prepare", [&] { return prepare->Prepare(0); }},
      {"Unprepare", [&] { return prepare->Unprepare(); }},
      {"SetProperties", [&] { return properties->SetProperties(1, &set); }},
      {"SetParameterInfo", [&] { return parameters->SetParameterInfo(1, &ordinal, &bind); }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Call(), DB_E_OBJECTOPEN);
  }
  rowset->Release();
  // Once the rowset is released, each of the same calls succeeds again.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(SUCCEEDED(c.Call()));
  }
  prepare->Release();
  parameters->Release();
  properties->Release();
  command->Release();
}

TEST_F(CommandTest, AnAggregatedRowsetIsItsInnerUnknown) {
  ICommandText* command = NewCommand(u"select * from T");
  IUnknown* rowset = nullptr;
  // Aggregation asked with IID_IUnknown is accepted, and the rowset's inner unknown comes back.
  ASSERT_EQ(command->Execute(Session, IID_IUnknown, nullptr, nullptr, &rowset), S_OK) << TakeErrorDescription();
  ASSERT_NE(rowset, nullptr);
  rowset->Release();
  command->Release();
}

// ---- BLOB stream -------------------------------------------------------------------

class TMemoryStream : public TOleDbStream {
 public:
  explicit TMemoryStream(std::string data, bool writable = true) : FData(std::move(data)), FWritable(writable) {}
  size_t Read(void* buffer, size_t count) override {
    // Reads from the current position and stops at the end; it returns 0 once everything has been
    // read.
    const size_t n = std::min(count, FData.size() - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += n;
    return n;
  }
  size_t Write(const void* buffer, size_t count) override {
    // A read-only stream writes nothing and returns 0.
    if (!FWritable) return 0;
    // Appends at the end, whatever the read position, so "abc" written to an empty stream is read
    // back from the start.
    FData.append(static_cast<const char*>(buffer), count);
    return count;
  }
  uint64_t Size() const override { return FData.size(); }

 private:
  std::string FData;
  size_t FPosition = 0;
  bool FWritable;
};

// A one-row rowset data with a long column whose value comes as a stream.
class TLongColumnData : public TOleDbRowsetData {
 public:
  // One long STR column; its value is only reached as a stream.
  TLongColumnData() { Columns().Add("Notes", DBTYPE_STR, 0, DBCOLUMNFLAGS_ISLONG); }
  void GetColumnBuffer(TOleDbTransferKind, uint32_t, TOleDbColumnBuffer& buffer, const TOleDbColumn&) override {
    // Gives an empty buffer at a dummy address, so the column itself holds no bytes.
    buffer.Data = &FDummy;
    buffer.Size = 0;
  }
  // The cursor always reports being on a row.
  TOleDbCursorState MoveCursor(TOleDbCursorMove, DBROWCOUNT) override { return csOnRow; }
  TOleDbCursorState GetCurrentRow(TOleDbRowHandle&) override { return csOnRow; }
  std::unique_ptr<TOleDbStream> GetLongDataStream(const TOleDbColumn&, uint32_t, DWORD) override {
    // Each call answers a fresh read-only stream of the 9 bytes "long text".
    return std::make_unique<TMemoryStream>("long text", false);
  }

 private:
  int FDummy = 0;
};

TEST(BlobStreamTest, ReadsToTheEndThenAnswersSFalse) {
  ISequentialStream* stream = nullptr;
  {
    auto* data = new TLongColumnData();
    data->AddRef();
    // Asks for the column as an ISequentialStream object that is only read.
    DBOBJECT object{STGM_READ, IID_ISequentialStream};
    DBBINDING binding{};
    binding.iOrdinal = 1;
    binding.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
    binding.wType = DBTYPE_IUNKNOWN;
    binding.pObject = &object;
    // The stream pointer goes at offset 0, the length at 8 and the status at 16, within the
    // 24-byte buffer.
    binding.obLength = 8;
    binding.obStatus = 16;
    BYTE buffer[24] = {};
    EXPECT_TRUE(data->GetColumnToBinding(tkCurrent, 0, buffer, binding, *data->Columns().Item(0)));
    // Copied out with memcpy because the buffer is a byte array.
    std::memcpy(&stream, buffer, sizeof(stream));
    DBLENGTH length = 0;
    std::memcpy(&length, buffer + 8, sizeof(length));
    // The length is the stream's size, 9 for "long text".
    EXPECT_EQ(length, 9u);
    // The stream is released only at the end, so it is used here after its data object's reference
    // has gone.
    data->Release();
  }
  ASSERT_NE(stream, nullptr);
  char text[16] = {};
  ULONG read = 99;
  EXPECT_EQ(stream->Read(text, 4, &read), S_OK);
  EXPECT_EQ(read, 4u);
  // Asking for 12 bytes gets the remaining 5.
  EXPECT_EQ(stream->Read(text + 4, sizeof(text) - 4, &read), S_OK);
  EXPECT_EQ(read, 5u);
  EXPECT_STREQ(text, "long text");
  // At the end a read answers S_FALSE with 0 read; a zero-length read still answers S_OK.
  EXPECT_EQ(stream->Read(text, sizeof(text), &read), S_FALSE);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(stream->Read(text, 0, &read), S_OK);
  EXPECT_EQ(stream->Read(nullptr, 4, &read), STG_E_INVALIDPOINTER);
  EXPECT_EQ(read, 0u);
  ULONG written = 99;
  EXPECT_EQ(stream->Write(nullptr, 4, &written), STG_E_INVALIDPOINTER);
  // A write to a read-only stream answers STG_E_MEDIUMFULL and reports 0 written.
  EXPECT_EQ(stream->Write("abc", 3, &written), STG_E_MEDIUMFULL);
  EXPECT_EQ(written, 0u);
  stream->Release();
}

TEST(BlobStreamTest, WritesThroughToItsStream) {
  // Wraps a writable, empty memory stream.
  auto* object = new TOleDbBlobStream(std::make_unique<TMemoryStream>(""));
  object->AddRef();
  ULONG written = 0;
  EXPECT_EQ(object->Write("abc", 3, &written), S_OK);
  EXPECT_EQ(written, 3u);
  char text[4] = {};
  ULONG read = 0;
  EXPECT_EQ(object->Read(text, 3, &read), S_OK);
  EXPECT_STREQ(text, "abc");
  object->Release();
}

}  // namespace
