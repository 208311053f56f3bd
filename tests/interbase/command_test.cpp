// The InterBase command through the consumer's interfaces against an
// embedded database: the rewritten texts, parameters derived from markers,
// rowless statements with parameter accessors committed before Execute
// returns, procedure outputs into the consumer's buffer, and the errors.
#include <cstddef>
#include <cstring>
#include <memory>

#include "in_process_fixture.h"
#include "OleDbDatasourceFactory.h"
#include "OleDbSession.h"
#include "ZIBCommand.h"
#include "zibtext.h"

namespace {

using zib::test::Row;
using zib::test::TestDatabase;

constexpr const char* Schema = R"(
create table t (id integer not null primary key, name varchar(20));
insert into t (id, name) values (1, 'one');
insert into t (id, name) values (2, 'two');
create table u (id integer not null primary key, name varchar(20));
insert into u (id, name) values (1, 'one');
insert into u (id, name) values (2, 'two');
set term ^ ;
create procedure twice (a integer, b varchar(10)) returns (doubled integer, echo varchar(20)) as
begin
  doubled = a * 2;
  echo = b || b;
end ^
set term ; ^
)";

// The consumer's parameter buffer: an integer and a text, each with length
// and status.
struct TParamRow {
  LONG Number;
  DBLENGTH NumberLength;
  DBSTATUS NumberStatus;
  char16_t Text[21];
  DBLENGTH TextLength;
  DBSTATUS TextStatus;
};

DBBINDING Binding(DBORDINAL ordinal, DBTYPE type, size_t value, size_t length, size_t status, DBLENGTH maxLength,
                  DBPARAMIO io) {
  DBBINDING binding{};
  binding.iOrdinal = ordinal;
  binding.obValue = value;
  binding.obLength = length;
  binding.obStatus = status;
  binding.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
  binding.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
  binding.eParamIO = io;
  binding.cbMaxLen = maxLength;
  binding.wType = type;
  return binding;
}

DBBINDING NumberBinding(DBORDINAL ordinal, DBPARAMIO io = DBPARAMIO_INPUT) {
  return Binding(ordinal, DBTYPE_I4, offsetof(TParamRow, Number), offsetof(TParamRow, NumberLength),
                 offsetof(TParamRow, NumberStatus), sizeof(LONG), io);
}
DBBINDING TextBinding(DBORDINAL ordinal, DBPARAMIO io = DBPARAMIO_INPUT) {
  return Binding(ordinal, DBTYPE_WSTR, offsetof(TParamRow, Text), offsetof(TParamRow, TextLength),
                 offsetof(TParamRow, TextStatus), sizeof(TParamRow::Text), io);
}

// Sessions offer commands once the back end's rowsets are built; until then
// the command is made as the session's child here, as CreateCommand makes it.
// One database for the suite (each test keeps to rows of its own): the
// embedded engine's plugins, unloaded and loaded again for every database
// dropped and created, leave the leak checker of the sanitizer build a stale
// thread-local slot it cannot read.
class CommandTest : public InProcessTest {
 protected:
  static void SetUpTestSuite() {
    InProcessTest::SetUpTestSuite();
    db = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded(Schema));
  }
  static void TearDownTestSuite() {
    db.reset();
    InProcessTest::TearDownTestSuite();
  }
  void SetUp() override {
    InProcessTest::SetUp();
    CreateInProcess(datasource);
    SetInit(datasource.Get(), {{DBPROP_INIT_DATASOURCE, zib::Utf8ToUtf16(db->Path())}});
    ASSERT_EQ(datasource->Initialize(), S_OK) << TakeErrorDescription();
    CreateTransactionSession(datasource.Get(), session);
    auto* sessionObject = dynamic_cast<TOleDbSession*>(static_cast<ITransactionLocal*>(session.Get()));
    ASSERT_NE(sessionObject, nullptr);
    TOleDbDatasourceFactory::RegisterInternalClass(sessionObject->Factory()->ComServer(), &TZIBCommandClass);
    IUnknown* created = sessionObject->CreateChild(&TZIBCommandClass, nullptr, IID_ICommandText);
    *command.OutUnknown() = created;
  }
  void TearDown() override {
    command.Reset();
    session.Reset();
    if (datasource.Get()) datasource->Uninitialize();
    datasource.Reset();
    InProcessTest::TearDown();
  }

  HRESULT SetText(const std::u16string& text) { return command->SetCommandText(DBGUID_DEFAULT, text.c_str()); }
  std::string Text() {
    LPOLESTR text = nullptr;
    EXPECT_EQ(command->GetCommandText(nullptr, &text), S_OK);
    std::string result = text ? zib::Utf16ToUtf8(text) : "";
    CoTaskMemFree(text);
    return result;
  }

  // Executes with a parameter accessor of these bindings over row.
  HRESULT Execute(const std::vector<DBBINDING>& bindings, TParamRow& row, DBROWCOUNT& rowsAffected) {
    Ptr<IAccessor> accessor;
    EXPECT_EQ(command->QueryInterface(IID_IAccessor, accessor.OutVoid()), S_OK);
    HACCESSOR handle = 0;
    std::vector<DBBINDSTATUS> status(bindings.size());
    HRESULT created = accessor->CreateAccessor(DBACCESSOR_PARAMETERDATA, bindings.size(), bindings.data(),
                                               sizeof(TParamRow), &handle, status.data());
    EXPECT_EQ(created, S_OK);
    DBPARAMS params{&row, 1, handle};
    Ptr<ICommand> execute;
    EXPECT_EQ(command->QueryInterface(IID_ICommand, execute.OutVoid()), S_OK);
    rowsAffected = -1;
    HRESULT result = execute->Execute(nullptr, IID_NULL, &params, &rowsAffected, nullptr);
    accessor->ReleaseAccessor(handle, nullptr);
    return result;
  }

  bool TransactionActive() {
    Ptr<ITransaction> transaction;
    EXPECT_EQ(session->QueryInterface(IID_ITransaction, transaction.OutVoid()), S_OK);
    XACTTRANSINFO info{};
    HRESULT result = transaction->GetTransactionInfo(&info);
    TakeErrorDescription();
    return result == S_OK;
  }

  static std::unique_ptr<TestDatabase> db;
  Ptr<IDBInitialize> datasource;
  Ptr<ITransactionLocal> session;
  Ptr<ICommandText> command;
};

std::unique_ptr<TestDatabase> CommandTest::db;

TEST_F(CommandTest, RewritesProcedureCallsAndReportsTheScannersErrors) {
  struct Case {
    std::u16string Given;
    std::string Stored;  // the text GetCommandText gives, or the error's description
  };
  const Case cases[] = {
      {u"{call P(1, 2)}", "EXECUTE PROCEDURE P(1, 2)"},
      {u"  { CALL P }\r\n", "EXECUTE PROCEDURE P"},
      {u"exec P ('a)', 2)", "EXECUTE PROCEDURE P('a)', 2)"},
      {u"exec A$B", "EXECUTE PROCEDURE A$B"},
      {u"select ':x ?' from t", "select ':x ?' from t"},
      {u"{?=call P}", "Era esperado o caracter call na linha 0, coluna 1"},
      {u"exec P(1,\r\n'2'", "Era esperado o caracter ) na linha 1, coluna 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zib::Utf16ToUtf8(c.Given));
    HRESULT result = SetText(c.Given);
    EXPECT_EQ(result == S_OK ? Text() : TakeErrorDescription(), c.Stored);
    EXPECT_TRUE(result == S_OK || result == E_UNEXPECTED) << std::hex << result;
  }
}

TEST_F(CommandTest, DerivesNamedParametersFromMarkersOutsideQuotes) {
  ASSERT_EQ(SetText(u"update t set name = ? || '?' where id = :id or id = ?"), S_OK);
  Ptr<ICommandPrepare> prepare;
  ASSERT_EQ(command->QueryInterface(IID_ICommandPrepare, prepare.OutVoid()), S_OK);
  ASSERT_EQ(prepare->Prepare(1), S_OK);
  Ptr<ICommandWithParameters> parameters;
  ASSERT_EQ(command->QueryInterface(IID_ICommandWithParameters, parameters.OutVoid()), S_OK);
  DB_UPARAMS count = 0;
  DBPARAMINFO* info = nullptr;
  OLECHAR* names = nullptr;
  ASSERT_EQ(parameters->GetParameterInfo(&count, &info, &names), S_OK);
  ASSERT_EQ(count, 3u);
  const char* expected[] = {"Parameter0", "id", "Parameter2"};
  for (DB_UPARAMS i = 0; i < count; ++i) {
    EXPECT_EQ(zib::Utf16ToUtf8(info[i].pwszName), expected[i]);
    EXPECT_EQ(info[i].wType, DBTYPE_VARIANT);
    EXPECT_EQ(info[i].dwFlags, DBPARAMFLAGS_ISINPUT | DBPARAMFLAGS_ISNULLABLE);
  }
  CoTaskMemFree(info);
  CoTaskMemFree(names);
  const std::string named = "update t set name = :Parameter0 || '?' where id = :id or id = :Parameter2";
  EXPECT_EQ(Text(), named);

  // The same text set again before an execution keeps the named one.
  ASSERT_EQ(SetText(u"update t set name = ? || '?' where id = :id or id = ?"), S_OK);
  TParamRow row{};
  std::memcpy(row.Text, u"uno", 8);
  row.TextLength = 6;
  row.Number = 1;
  DBROWCOUNT affected = 0;
  // Three parameters, the accessor binds Parameter0 and id; the third is read
  // through the same number binding at ordinal 3.
  DBBINDING third = NumberBinding(3);
  EXPECT_EQ(Execute({TextBinding(1), NumberBinding(2), third}, row, affected), S_OK) << TakeErrorDescription();
  EXPECT_EQ(affected, 1);
  EXPECT_EQ(db->Query("select name from t where id = 1"), (std::vector<Row>{{"uno?"}}));
}

TEST_F(CommandTest, RowlessStatementsAreCommittedBeforeExecuteReturns) {
  ASSERT_EQ(SetText(u"insert into u (id, name) values (?, ?)"), S_OK);
  TParamRow row{};
  row.Number = 3;
  std::memcpy(row.Text, u"três", 10);
  row.TextLength = 8;
  DBROWCOUNT affected = 0;
  ASSERT_EQ(Execute({NumberBinding(1), TextBinding(2)}, row, affected), S_OK) << TakeErrorDescription();
  EXPECT_EQ(affected, 1);
  EXPECT_FALSE(TransactionActive());

  ASSERT_EQ(SetText(u"update u set name = name || '!' where id < ?"), S_OK);
  row.Number = 3;
  ASSERT_EQ(Execute({NumberBinding(1)}, row, affected), S_OK) << TakeErrorDescription();
  EXPECT_EQ(affected, 2);
  EXPECT_EQ(db->Query("select name from u order by id"), (std::vector<Row>{{"one!"}, {"two!"}, {"três"}}));
}

TEST_F(CommandTest, ProcedureOutputsReachTheConsumersBuffer) {
  ASSERT_EQ(SetText(u"{call twice(?, ?)}"), S_OK);
  Ptr<ICommandWithParameters> parameters;
  ASSERT_EQ(command->QueryInterface(IID_ICommandWithParameters, parameters.OutVoid()), S_OK);
  const DB_UPARAMS ordinals[] = {1, 2, 3};
  DBPARAMBINDINFO info[3] = {};
  info[0] = {const_cast<LPOLESTR>(u"DBTYPE_I4"), const_cast<LPOLESTR>(u"a"), 4, DBPARAMFLAGS_ISINPUT, 0, 0};
  info[1] = {const_cast<LPOLESTR>(u"DBTYPE_WVARCHAR"), const_cast<LPOLESTR>(u"b"), 20, DBPARAMFLAGS_ISINPUT, 0, 0};
  info[2] = {const_cast<LPOLESTR>(u"DBTYPE_I4"), const_cast<LPOLESTR>(u"Doubled"), 4, DBPARAMFLAGS_ISOUTPUT, 0, 0};
  ASSERT_EQ(parameters->SetParameterInfo(3, ordinals, info), DB_S_TYPEINFOOVERRIDDEN) << TakeErrorDescription();

  // One buffer: the output lands where the input was read from, as its
  // binding says.
  struct TProcRow {
    TParamRow In;
    LONG Out;
    DBLENGTH OutLength;
    DBSTATUS OutStatus;
  } row{};
  row.In.Number = 21;
  std::memcpy(row.In.Text, u"ab", 6);
  row.In.TextLength = 4;
  std::vector<DBBINDING> bindings = {NumberBinding(1), TextBinding(2),
                                     Binding(3, DBTYPE_I4, offsetof(TProcRow, Out), offsetof(TProcRow, OutLength),
                                             offsetof(TProcRow, OutStatus), sizeof(LONG), DBPARAMIO_OUTPUT)};
  Ptr<IAccessor> accessor;
  ASSERT_EQ(command->QueryInterface(IID_IAccessor, accessor.OutVoid()), S_OK);
  HACCESSOR handle = 0;
  ASSERT_EQ(accessor->CreateAccessor(DBACCESSOR_PARAMETERDATA, 3, bindings.data(), sizeof row, &handle, nullptr), S_OK);
  DBPARAMS params{&row, 1, handle};
  Ptr<ICommand> execute;
  ASSERT_EQ(command->QueryInterface(IID_ICommand, execute.OutVoid()), S_OK);
  DBROWCOUNT affected = -1;
  EXPECT_EQ(execute->Execute(nullptr, IID_NULL, &params, &affected, nullptr), S_OK) << TakeErrorDescription();
  EXPECT_EQ(row.Out, 42);
  EXPECT_EQ(row.OutStatus, DBSTATUS_S_OK);
  EXPECT_EQ(affected, 0);
  accessor->ReleaseAccessor(handle, nullptr);
}

TEST_F(CommandTest, BadExecutionsFailWithTheirMessageAndLeaveNoTransactionOpen) {
  struct Case {
    std::u16string Text;
    std::vector<DBBINDING> Bindings;
    std::string Description;  // a part of the error's description
  };
  const Case cases[] = {
      {u"insert into missing values (?)", {NumberBinding(1)}, "Table unknown"},
      {u"insert into t (id) values (?)", {TextBinding(1)}, "conversion error from string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zib::Utf16ToUtf8(c.Text));
    ASSERT_EQ(SetText(c.Text), S_OK);
    TParamRow row{};
    std::memcpy(row.Text, u"x", 4);
    row.TextLength = 2;
    DBROWCOUNT affected = 0;
    EXPECT_NE(Execute(c.Bindings, row, affected), S_OK);
    const std::string description = TakeErrorDescription();
    EXPECT_NE(description.find(c.Description), std::string::npos) << description;
    EXPECT_FALSE(TransactionActive());
  }

  // Parameters the consumer defined, fewer than the markers.
  ASSERT_EQ(SetText(u"insert into t (id, name) values (?, ?)"), S_OK);
  Ptr<ICommandWithParameters> parameters;
  ASSERT_EQ(command->QueryInterface(IID_ICommandWithParameters, parameters.OutVoid()), S_OK);
  const DB_UPARAMS ordinal = 1;
  DBPARAMBINDINFO info{const_cast<LPOLESTR>(u"DBTYPE_I4"), const_cast<LPOLESTR>(u"id"), 4, DBPARAMFLAGS_ISINPUT, 0, 0};
  ASSERT_EQ(parameters->SetParameterInfo(1, &ordinal, &info), DB_S_TYPEINFOOVERRIDDEN);
  TParamRow row{};
  DBROWCOUNT affected = 0;
  EXPECT_EQ(Execute({NumberBinding(1)}, row, affected), E_UNEXPECTED);
  EXPECT_EQ(TakeErrorDescription(), "Parameter markers in the statement: 2; input parameters of the command: 1");
  EXPECT_FALSE(TransactionActive());
}

TEST_F(CommandTest, AnUpdateInsideASerializableTransactionFailsAtTheServer) {
  ASSERT_EQ(session->StartTransaction(ISOLATIONLEVEL_SERIALIZABLE, 0, nullptr, nullptr), S_OK);
  ASSERT_EQ(SetText(u"update t set name = 'x'"), S_OK);
  Ptr<ICommand> execute;
  ASSERT_EQ(command->QueryInterface(IID_ICommand, execute.OutVoid()), S_OK);
  EXPECT_NE(execute->Execute(nullptr, IID_NULL, nullptr, nullptr, nullptr), S_OK);
  EXPECT_NE(TakeErrorDescription().find("read-only transaction"), std::string::npos);
  EXPECT_TRUE(TransactionActive()) << "the consumer's transaction stays the consumer's";
  Ptr<ITransaction> transaction;
  ASSERT_EQ(session->QueryInterface(IID_ITransaction, transaction.OutVoid()), S_OK);
  EXPECT_EQ(transaction->Abort(nullptr, FALSE, FALSE), S_OK);
}

}  // namespace
