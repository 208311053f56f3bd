// The InterBase command through the consumer's interfaces against an
// embedded database: the rewritten texts, parameters derived from markers,
// rowless statements with parameter accessors committed before Execute
// returns, procedure outputs into the consumer's buffer (also beside the
// rowset), rows of selectable procedures, values of every mapped type, the
// consumer's transaction, and the errors.
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>

#include "in_process_fixture.h"
#include "zibtext.h"

namespace {

using zib::test::Row;
using zib::test::TestDatabase;

// One database serves the whole suite: u repeats t so the test that inserts and updates rows has a
// table of its own, every_type has one column for each mapped type in the order the type test
// binds them, and kept receives rows that must later be missing.
constexpr const char* Schema = R"(
create table t (id integer not null primary key, name varchar(20));
insert into t (id, name) values (1, 'one');
insert into t (id, name) values (2, 'two');
create table u (id integer not null primary key, name varchar(20));
insert into u (id, name) values (1, 'one');
insert into u (id, name) values (2, 'two');
create table every_type (id integer, s smallint, i integer, b bigint, f float, d double precision,
  n9 numeric(9,2), n18 numeric(18,4), dt date, tm time, ts timestamp, c char(5), v varchar(20),
  bt blob sub_type text, bb blob sub_type binary, o char(4) character set octets, bo boolean);
create table kept (k varchar(20));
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
  // Room for 20 UTF-16 units and a terminator; TextLength counts bytes without the terminator, for
  // example 6 for u"uno".
  char16_t Text[21];
  DBLENGTH TextLength;
  DBSTATUS TextStatus;
};

// value, length and status are byte offsets into the consumer's row; all three parts are bound,
// and the consumer owns the memory.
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

// The offsets are taken within TParamRow, so the binding fits any buffer that starts with one,
// TProcRow included.
DBBINDING NumberBinding(DBORDINAL ordinal, DBPARAMIO io = DBPARAMIO_INPUT) {
  return Binding(ordinal, DBTYPE_I4, offsetof(TParamRow, Number), offsetof(TParamRow, NumberLength),
                 offsetof(TParamRow, NumberStatus), sizeof(LONG), io);
}
// cbMaxLen is the whole array, 42 bytes.
DBBINDING TextBinding(DBORDINAL ordinal, DBPARAMIO io = DBPARAMIO_INPUT) {
  return Binding(ordinal, DBTYPE_WSTR, offsetof(TParamRow, Text), offsetof(TParamRow, TextLength),
                 offsetof(TParamRow, TextStatus), sizeof(TParamRow::Text), io);
}

// The buffer of a call of procedure twice: its two inputs, and its output
// Doubled with length and status.
struct TProcRow {
  // In is the first member, so the offsets that NumberBinding and TextBinding take within
  // TParamRow also hold over a TProcRow.
  TParamRow In;
  LONG Out;
  DBLENGTH OutLength;
  DBSTATUS OutStatus;
};

TProcRow TwiceRow() {
  TProcRow row{};
  row.In.Number = 21;
  // Copies 6 bytes, u"ab" with its terminator, while TextLength counts only the 4 bytes of text;
  // the procedure then gives 21 * 2 = 42.
  std::memcpy(row.In.Text, u"ab", 6);
  row.In.TextLength = 4;
  return row;
}

std::vector<DBBINDING> TwiceBindings() {
  // Ordinals 1 and 2 are the procedure's inputs; ordinal 3, bound for output over Out, is the
  // Doubled output defined in DefineTwiceCall.
  return {NumberBinding(1), TextBinding(2),
          Binding(3, DBTYPE_I4, offsetof(TProcRow, Out), offsetof(TProcRow, OutLength), offsetof(TProcRow, OutStatus),
                  sizeof(LONG), DBPARAMIO_OUTPUT)};
}

// Parameter values of any type, each in a slot of its own with its status
// and length.
class TValues {
 public:
  // Each slot holds the status at offset 0, the length at 8 and up to 64 bytes of value at 16.
  static constexpr size_t Slot = 80;
  void Add(DBTYPE type, const void* value, DBLENGTH size, bool null = false) {
    // Each Add appends one slot and gives it the next 1-based ordinal; for example, the third Add
    // takes bytes 160 to 239, with its value at 176. Bindings keep offsets, not pointers, so Data
    // may reallocate as it grows.
    const size_t at = Data.size();
    Data.resize(at + Slot);
    DBBINDING binding = Binding(Bindings.size() + 1, type, at + 16, at + 8, at, Slot - 16, DBPARAMIO_INPUT);
    Bindings.push_back(binding);
    const DBSTATUS status = null ? DBSTATUS_S_ISNULL : DBSTATUS_S_OK;
    std::memcpy(&Data[at], &status, sizeof status);
    std::memcpy(&Data[at + 8], &size, sizeof size);
    // A null value writes no bytes; its value area keeps the zeros from resize.
    if (!null) std::memcpy(&Data[at + 16], value, size);
  }
  template <class T>
  void Add(DBTYPE type, const T& value) { Add(type, &value, sizeof value); }
  // The length includes the terminator: u"São" is 3 units, so it is 8 bytes.
  void AddText(const std::u16string& text) { Add(DBTYPE_WSTR, text.c_str(), text.size() * 2 + 2); }
  void AddNull(DBTYPE type) { Add(type, nullptr, 0, true); }
  std::vector<DBBINDING> Bindings;
  std::vector<BYTE> Data;
};

// Every row of a rowset, each column read as text ("<null>" for a null).
std::vector<std::vector<std::string>> ReadRows(IRowset* rowset) {
  Ptr<IColumnsInfo> info;
  EXPECT_EQ(rowset->QueryInterface(IID_IColumnsInfo, info.OutVoid()), S_OK);
  DBORDINAL count = 0;
  DBCOLUMNINFO* columns = nullptr;
  OLECHAR* names = nullptr;
  EXPECT_EQ(info->GetColumnInfo(&count, &columns, &names), S_OK);
  // Status at 0, length at 8, and up to 512 bytes of null-terminated UTF-16 text from offset 16.
  constexpr size_t Slot = 16 + 512;
  std::vector<DBBINDING> bindings;
  for (DBORDINAL i = 0; i < count; ++i) {
    // Ordinal 0 is the bookmark column, which is not read.
    if (columns[i].iOrdinal == 0) continue;
    const size_t at = bindings.size() * Slot;
    bindings.push_back(Binding(columns[i].iOrdinal, DBTYPE_WSTR, at + 16, at + 8, at, Slot - 16, DBPARAMIO_NOTPARAM));
  }
  // Freed once the bindings are built, since the bindings keep only the ordinals.
  CoTaskMemFree(columns);
  CoTaskMemFree(names);
  Ptr<IAccessor> accessor;
  EXPECT_EQ(rowset->QueryInterface(IID_IAccessor, accessor.OutVoid()), S_OK);
  HACCESSOR handle = 0;
  // A row size of 0 is passed because GetData fills one row at a time into buffer.
  EXPECT_EQ(accessor->CreateAccessor(DBACCESSOR_ROWDATA, bindings.size(), bindings.data(), 0, &handle, nullptr), S_OK);
  std::vector<std::vector<std::string>> rows;
  std::vector<BYTE> buffer(bindings.size() * Slot);
  while (true) {
    DBCOUNTITEM obtained = 0;
    HROW row = 0;
    HROW* rows_ = &row;
    // rows_ points at row, so the provider writes the handle there; fetching stops at the first
    // failure or at a fetch that returns no row.
    if (FAILED(rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &rows_)) || obtained == 0) break;
    EXPECT_EQ(rowset->GetData(row, handle, buffer.data()), S_OK);
    std::vector<std::string> values;
    for (size_t i = 0; i < bindings.size(); ++i) {
      DBSTATUS status;
      // The status is read before the value, which is read as text only when the status is not
      // null.
      std::memcpy(&status, &buffer[i * Slot], sizeof status);
      values.push_back(status == DBSTATUS_S_ISNULL
                           ? "<null>"
                           : zib::Utf16ToUtf8(reinterpret_cast<const char16_t*>(&buffer[i * Slot + 16])));
    }
    rows.push_back(std::move(values));
    // Each row handle is released before the next fetch.
    rowset->ReleaseRows(1, &row, nullptr, nullptr, nullptr);
  }
  accessor->ReleaseAccessor(handle, nullptr);
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

// Dispatches the thread's messages until done or the time runs out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  MSG msg;
  // Between checks, the thread's pending messages are dispatched and it sleeps 5 ms; done() is
  // checked once more after the loop, so a condition met just at the limit still counts.
  while (!done() && std::chrono::steady_clock::now() < end) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
  return done();
}

// One database for the suite (each test keeps to rows of its own): the
// embedded engine's plugins, unloaded and loaded again for every database
// dropped and created, leave the leak checker of the sanitizer build a stale
// thread-local slot it cannot read.
class CommandTest : public InProcessTest {
 protected:
  // The database is created once, after the base suite setup, and reset in TearDownTestSuite
  // before the base teardown runs.
  static void SetUpTestSuite() {
    InProcessTest::SetUpTestSuite();
    db = std::make_unique<TestDatabase>(TestDatabase::CreateEmbedded(Schema));
  }
  static void TearDownTestSuite() {
    db.reset();
    InProcessTest::TearDownTestSuite();
  }
  // A new data source, session and command are built for each test over the same database file.
  void SetUp() override {
    InProcessTest::SetUp();
    CreateInProcess(datasource);
    SetInit(datasource.Get(), {{DBPROP_INIT_DATASOURCE, zib::Utf8ToUtf16(db->Path())}});
    ASSERT_EQ(datasource->Initialize(), S_OK) << TakeErrorDescription();
    CreateTransactionSession(datasource.Get(), session);
    Ptr<IDBCreateCommand> create;
    ASSERT_EQ(session->QueryInterface(IID_IDBCreateCommand, create.OutVoid()), S_OK);
    ASSERT_EQ(create->CreateCommand(nullptr, IID_ICommandText, command.OutUnknown()), S_OK);
  }
  // Released in reverse order of creation, command and session before the data source is
  // uninitialized; the null check covers a data source that was never created.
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
    // A null text gives an empty string; the provider's buffer is freed either way.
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
    // One set of parameters over row.
    DBPARAMS params{&row, 1, handle};
    Ptr<ICommand> execute;
    EXPECT_EQ(command->QueryInterface(IID_ICommand, execute.OutVoid()), S_OK);
    // Set to -1 beforehand, so a provider that never writes it can be told apart from 0.
    rowsAffected = -1;
    HRESULT result = execute->Execute(nullptr, IID_NULL, &params, &rowsAffected, nullptr);
    // The accessor is released whatever Execute returned.
    accessor->ReleaseAccessor(handle, nullptr);
    return result;
  }

  // Executes with a parameter accessor of bindings over data (none when
  // bindings is empty), asking for riid.
  HRESULT Run(const std::vector<DBBINDING>& bindings, void* data, size_t rowSize, REFIID riid, Ptr<IRowset>& rowset,
              DBROWCOUNT* affected = nullptr) {
    Ptr<IAccessor> accessor;
    EXPECT_EQ(command->QueryInterface(IID_IAccessor, accessor.OutVoid()), S_OK);
    HACCESSOR handle = 0;
    // With no bindings no accessor is made: handle stays 0, no DBPARAMS is passed, and no release
    // follows.
    if (!bindings.empty()) {
      EXPECT_EQ(accessor->CreateAccessor(DBACCESSOR_PARAMETERDATA, bindings.size(), bindings.data(), rowSize, &handle,
                                         nullptr),
                S_OK);
    }
    DBPARAMS params{data, 1, handle};
    Ptr<ICommand> execute;
    EXPECT_EQ(command->QueryInterface(IID_ICommand, execute.OutVoid()), S_OK);
    // A rowset is asked for only when riid is not IID_NULL.
    HRESULT result = execute->Execute(nullptr, riid, bindings.empty() ? nullptr : &params, affected,
                                      riid == IID_NULL ? nullptr : rowset.OutUnknown());
    if (handle) accessor->ReleaseAccessor(handle, nullptr);
    return result;
  }
  HRESULT Run(TValues& values, REFIID riid, Ptr<IRowset>& rowset) {
    // The whole of Data is one set of parameters.
    return Run(values.Bindings, values.Data.data(), values.Data.size(), riid, rowset);
  }

  // "{call twice(?, ?)}" with its parameters defined: inputs a and b, output
  // Doubled (named in another case than the procedure's).
  void DefineTwiceCall() {
    ASSERT_EQ(SetText(u"{call twice(?, ?)}"), S_OK);
    Ptr<ICommandWithParameters> parameters;
    ASSERT_EQ(command->QueryInterface(IID_ICommandWithParameters, parameters.OutVoid()), S_OK);
    const DB_UPARAMS ordinals[] = {1, 2, 3};
    DBPARAMBINDINFO info[3] = {};
    // Each entry gives type name, parameter name, size in bytes, flags, precision and scale; only
    // the third is marked for output.
    info[0] = {const_cast<LPOLESTR>(u"DBTYPE_I4"), const_cast<LPOLESTR>(u"a"), 4, DBPARAMFLAGS_ISINPUT, 0, 0};
    info[1] = {const_cast<LPOLESTR>(u"DBTYPE_WVARCHAR"), const_cast<LPOLESTR>(u"b"), 20, DBPARAMFLAGS_ISINPUT, 0, 0};
    info[2] = {const_cast<LPOLESTR>(u"DBTYPE_I4"), const_cast<LPOLESTR>(u"Doubled"), 4, DBPARAMFLAGS_ISOUTPUT, 0, 0};
    // The test expects DB_S_TYPEINFOOVERRIDDEN here, not S_OK.
    ASSERT_EQ(parameters->SetParameterInfo(3, ordinals, info), DB_S_TYPEINFOOVERRIDDEN) << TakeErrorDescription();
  }

  // GetTransactionInfo returns S_OK only while the session has a transaction; its error
  // description is taken and dropped, since only that result matters.
  bool TransactionActive() {
    Ptr<ITransaction> transaction;
    EXPECT_EQ(session->QueryInterface(IID_ITransaction, transaction.OutVoid()), S_OK);
    XACTTRANSINFO info{};
    HRESULT result = transaction->GetTransactionInfo(&info);
    TakeErrorDescription();
    return result == S_OK;
  }

  // Static: one database for every test of the suite, defined just below.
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
    // On success the stored text is compared; on failure the description is.
    EXPECT_EQ(result == S_OK ? Text() : TakeErrorDescription(), c.Stored);
    EXPECT_TRUE(result == S_OK || result == E_UNEXPECTED) << std::hex << result;
  }
}

TEST_F(CommandTest, DerivesNamedParametersFromMarkersOutsideQuotes) {
  // The '?' in quotes is not a marker; the two bare ? at positions 0 and 2 are named Parameter0
  // and Parameter2, while :id keeps its name.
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
    // A derived parameter is typed as a VARIANT, an input that takes nulls.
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
  // 6 bytes for the three units of "uno".
  row.TextLength = 6;
  row.Number = 1;
  DBROWCOUNT affected = 0;
  // Three parameters, the accessor binds Parameter0 and id; the third is read
  // through the same number binding at ordinal 3.
  DBBINDING third = NumberBinding(3);
  EXPECT_EQ(Execute({TextBinding(1), NumberBinding(2), third}, row, affected), S_OK) << TakeErrorDescription();
  EXPECT_EQ(affected, 1);
  // 'uno' || '?' is stored where id is 1, and Number 1 also feeds the third marker.
  EXPECT_EQ(db->Query("select name from t where id = 1"), (std::vector<Row>{{"uno?"}}));
}

TEST_F(CommandTest, RowlessStatementsAreCommittedBeforeExecuteReturns) {
  ASSERT_EQ(SetText(u"insert into u (id, name) values (?, ?)"), S_OK);
  TParamRow row{};
  row.Number = 3;
  // Copies 10 bytes, the four units of "três" and a terminator; TextLength counts the 8 bytes of
  // text.
  std::memcpy(row.Text, u"três", 10);
  row.TextLength = 8;
  DBROWCOUNT affected = 0;
  ASSERT_EQ(Execute({NumberBinding(1), TextBinding(2)}, row, affected), S_OK) << TakeErrorDescription();
  EXPECT_EQ(affected, 1);
  EXPECT_FALSE(TransactionActive());

  ASSERT_EQ(SetText(u"update u set name = name || '!' where id < ?"), S_OK);
  row.Number = 3;
  ASSERT_EQ(Execute({NumberBinding(1)}, row, affected), S_OK) << TakeErrorDescription();
  // id < 3 matches rows 1 and 2 only, so the row inserted above keeps its name.
  EXPECT_EQ(affected, 2);
  EXPECT_EQ(db->Query("select name from u order by id"), (std::vector<Row>{{"one!"}, {"two!"}, {"três"}}));
}

TEST_F(CommandTest, ProcedureOutputsReachTheConsumersBuffer) {
  ASSERT_NO_FATAL_FAILURE(DefineTwiceCall());
  // One buffer: the output lands where the input was read from, as its
  // binding says.
  TProcRow row = TwiceRow();
  Ptr<IRowset> none;
  DBROWCOUNT affected = -1;
  // IID_NULL: no rowset, only the output; a procedure call reports 0 rows affected.
  EXPECT_EQ(Run(TwiceBindings(), &row, sizeof row, IID_NULL, none, &affected), S_OK) << TakeErrorDescription();
  EXPECT_EQ(row.Out, 42);
  EXPECT_EQ(row.OutStatus, DBSTATUS_S_OK);
  EXPECT_EQ(affected, 0);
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
    // 4 bytes, "x" and its terminator; the length counts 2.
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
  // Only one parameter is defined for the two markers, so Execute fails with the count message
  // before anything reaches the server.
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
  // The server refuses the update in this transaction.
  ASSERT_EQ(session->StartTransaction(ISOLATIONLEVEL_SERIALIZABLE, 0, nullptr, nullptr), S_OK);
  ASSERT_EQ(SetText(u"update t set name = 'x'"), S_OK);
  Ptr<ICommand> execute;
  ASSERT_EQ(command->QueryInterface(IID_ICommand, execute.OutVoid()), S_OK);
  EXPECT_NE(execute->Execute(nullptr, IID_NULL, nullptr, nullptr, nullptr), S_OK);
  EXPECT_NE(TakeErrorDescription().find("read-only transaction"), std::string::npos);
  EXPECT_TRUE(TransactionActive()) << "the consumer's transaction stays the consumer's";
  Ptr<ITransaction> transaction;
  ASSERT_EQ(session->QueryInterface(IID_ITransaction, transaction.OutVoid()), S_OK);
  // Aborted here so the test ends with no transaction open.
  EXPECT_EQ(transaction->Abort(nullptr, FALSE, FALSE), S_OK);
}

TEST_F(CommandTest, ProceduresThroughTheRowsetPath) {
  // Outputs bound for output receive the values, named in another case,
  // and the rowset still holds the procedure's one row.
  ASSERT_NO_FATAL_FAILURE(DefineTwiceCall());
  TProcRow row = TwiceRow();
  Ptr<IRowset> rowset;
  ASSERT_EQ(Run(TwiceBindings(), &row, sizeof row, IID_IRowset, rowset), S_OK) << TakeErrorDescription();
  EXPECT_EQ(row.Out, 42);
  EXPECT_EQ(row.OutStatus, DBSTATUS_S_OK);
  ASSERT_TRUE(rowset.Get());
  EXPECT_EQ(ReadRows(rowset.Get()), (Rows{{"42", "abab"}}));
  rowset.Reset();
  Ptr<ICommandWithParameters> parameters;
  ASSERT_EQ(command->QueryInterface(IID_ICommandWithParameters, parameters.OutVoid()), S_OK);
  // A count of 0 clears the parameters defined above, so the texts below get parameters from their
  // own markers.
  ASSERT_EQ(parameters->SetParameterInfo(0, nullptr, nullptr), S_OK);

  // A selectable procedure made through the command (its body's :n is its
  // own variable, not a parameter) gives its rows.
  ASSERT_EQ(SetText(u"create procedure counted (upto integer) returns (n integer) as\n"
                    u"begin\n  n = 1;\n  while (n <= upto) do\n  begin\n    suspend;\n    n = :n + 1;\n  end\nend"),
            S_OK);
  // DDL run with no parameters and no rowset asked for.
  ASSERT_EQ(Run({}, nullptr, 0, IID_NULL, rowset), S_OK) << TakeErrorDescription();
  ASSERT_EQ(SetText(u"select n from counted(?)"), S_OK);
  TParamRow upto{};
  upto.Number = 3;
  // upto = 3 makes the procedure suspend three times, giving rows 1, 2 and 3.
  ASSERT_EQ(Run({NumberBinding(1)}, &upto, sizeof upto, IID_IRowset, rowset), S_OK) << TakeErrorDescription();
  EXPECT_EQ(ReadRows(rowset.Get()), (Rows{{"1"}, {"2"}, {"3"}}));
  rowset.Reset();

  // A DROP asked for a rowset runs through the rowset path: no rows, and done.
  ASSERT_EQ(SetText(u"drop procedure counted"), S_OK);
  DBROWCOUNT affected = -1;
  ASSERT_EQ(Run({}, nullptr, 0, IID_IRowset, rowset, &affected), S_OK) << TakeErrorDescription();
  ASSERT_TRUE(rowset.Get());
  EXPECT_TRUE(ReadRows(rowset.Get()).empty());
  rowset.Reset();
  // The name is compared in upper case, as the catalogue stores it.
  EXPECT_EQ(db->Query("select count(*) from rdb$procedures where rdb$procedure_name = 'COUNTED'"),
            (std::vector<Row>{{"0"}}));
}

TEST_F(CommandTest, EveryMappedTypeInsertedAndReadBack) {
  const DBDATE date{2024, 2, 29};
  const DBTIME time{13, 45, 30};
  const DBTIMESTAMP stamp{2024, 2, 29, 13, 45, 30, 0};
  const auto fill = [&](TValues& v, LONG id) {
    v.Add(DBTYPE_I4, id);
    v.Add(DBTYPE_I2, short(-7));
    v.Add(DBTYPE_I4, LONG(123456));
    v.Add(DBTYPE_I8, int64_t(9000000000));
    v.Add(DBTYPE_R4, 1.5f);
    v.Add(DBTYPE_R8, 2.25);
    // A double bound to numeric(9,2).
    v.Add(DBTYPE_R8, 12.25);
    v.Add(DBTYPE_CY, int64_t(-123456789));  // -12345.6789
    v.Add(DBTYPE_DBDATE, date);
    v.Add(DBTYPE_DBTIME, time);
    v.Add(DBTYPE_DBTIMESTAMP, stamp);
    v.AddText(u"ab");
    v.AddText(u"São");
    v.AddText(u"texto longo");
    // The literal is split because "\xFFA" would be read as a single hex escape; the bytes are 00,
    // FF and 41.
    v.Add(DBTYPE_BYTES, "\0\xFF" "A", 3);
    v.Add(DBTYPE_BYTES, "oct1", 4);
    v.Add(DBTYPE_BOOL, VARIANT_BOOL(VARIANT_TRUE));
  };
  // The sixteen columns after id, in table order, for the row of nulls.
  const DBTYPE types[] = {DBTYPE_I2,     DBTYPE_I4,     DBTYPE_I8,         DBTYPE_R4,   DBTYPE_R8,   DBTYPE_R8,
                          DBTYPE_CY,     DBTYPE_DBDATE, DBTYPE_DBTIME,     DBTYPE_DBTIMESTAMP,       DBTYPE_WSTR,
                          DBTYPE_WSTR,   DBTYPE_WSTR,   DBTYPE_BYTES,      DBTYPE_BYTES, DBTYPE_BOOL};
  struct Case {
    std::u16string Text;
    LONG Id;
    bool Nulls;
  };
  const Case cases[] = {
      {u"insert into every_type values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", 1, false},
      {u"insert into every_type values (:id, :s, :i, :b, :f, :d, :n9, :n18, :dt, :tm, :ts, :c, :v, :bt, :bb, :o, :bo)",
       2, false},
      {u"insert into every_type values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Id);
    ASSERT_EQ(SetText(c.Text), S_OK);
    TValues values;
    if (c.Nulls) {
      // The row of nulls has a non-null id, so it can still be told apart and ordered.
      values.Add(DBTYPE_I4, c.Id);
      for (DBTYPE type : types) values.AddNull(type);
    } else {
      fill(values, c.Id);
    }
    Ptr<IRowset> none;
    ASSERT_EQ(Run(values, IID_NULL, none), S_OK) << TakeErrorDescription();
  }
  // The binary BLOB is a long column, read through streams: checked apart.
  ASSERT_EQ(SetText(u"select id, s, i, b, f, d, n9, n18, dt, tm, ts, c, v, bt, o, bo from every_type order by id"), S_OK);
  Ptr<IRowset> rowset;
  ASSERT_EQ(Run({}, nullptr, 0, IID_IRowset, rowset), S_OK) << TakeErrorDescription();
  // NUMERIC(9,2) is a currency column (four decimals); CHAR OCTETS(4) reads
  // with the one byte more its column is given.
  const std::vector<std::string> full = {"",           "-7",       "123456",    "9000000000",          "1.5",
                                         "2.25",       "12.2500",  "-12345.6789", "2024-02-29",        "13:45:30",
                                         "2024-02-29 13:45:30",    "ab",        "São",                 "texto longo",
                                         "6F63743100", "True"};
  std::vector<std::string> first = full, second = full, nulls(full.size(), "<null>");
  first[0] = "1";
  second[0] = "2";
  nulls[0] = "3";
  EXPECT_EQ(ReadRows(rowset.Get()), (Rows{first, second, nulls}));
  // The binary BLOB is checked through the database file: 3 bytes equal to x'00FF41' in rows 1 and
  // 2, while row 3's null gives a null length, and iif gives 0 because a comparison with null is
  // not true.
  EXPECT_EQ(db->Query("select octet_length(bb), iif(cast(bb as varchar(10) character set octets) = x'00FF41', 1, 0)"
                      " from every_type order by id"),
            (std::vector<Row>{{"3", "1"}, {"3", "1"}, {std::nullopt, "0"}}));
}

TEST_F(CommandTest, TheConsumersTransactionRollsBackWhenItIsNotCommitted) {
  struct Case {
    const char* Key;
    std::function<void()> End;
  } cases[] = {
      {"idle",
       [this] {
         Ptr<ITransactionOptions> options;
         ASSERT_EQ(session->GetOptionsObject(options.Out()), S_OK);
         XACTOPT timeout{};
         timeout.ulTimeout = 50;
         ASSERT_EQ(options->SetOptions(&timeout), S_OK);
         EXPECT_TRUE(PumpUntil([&] { return !TransactionActive(); }, std::chrono::seconds(10)));
       }},
      {"released",
       [this] {
         // Releasing the command and the session with the transaction still open.
         command.Reset();
         session.Reset();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    // The objects are rebuilt only when an earlier case has released them.
    if (!command.Get()) SetUp();
    ASSERT_EQ(session->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr), S_OK);
    ASSERT_EQ(SetText(u"insert into kept values ('" + zib::Utf8ToUtf16(c.Key) + u"')"), S_OK);
    Ptr<IRowset> none;
    DBROWCOUNT affected = 0;
    ASSERT_EQ(Run({}, nullptr, 0, IID_NULL, none, &affected), S_OK) << TakeErrorDescription();
    EXPECT_EQ(affected, 1);
    c.End();
    // A count of 0 shows the insert was rolled back, not committed.
    EXPECT_EQ(db->Query(std::string("select count(*) from kept where k = '") + c.Key + "'"),
              (std::vector<Row>{{"0"}}));
  }
}

}  // namespace
