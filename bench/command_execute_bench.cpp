// Executing prepared statements many times on one embedded database:
// (a) an INSERT of 8 parameters, 100,000 times inside one transaction, and
// (b) EXECUTE PROCEDURE of a procedure with two inputs and one output, 10,000
// times. Each runs through the client library's own isc_dsql_execute loop
// with one reused descriptor area, which is the yardstick; through the
// client layer's TIBSQL with the values set in their natural forms; and
// through the provider's ICommand::Execute with a parameter accessor over
// the consumer's buffer, one command prepared once per run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IBClientLibrary.h"
#include "OleDbDatasourceFactory.h"
#include "uZIBProvi.h"
#include "IBDatabase.h"
#include "IBSQL.h"
#include "IBStatus.h"
#include "IBTransaction.h"
#include "TestDatabase.h"
#include "comobj.h"
#include "oledb.h"
#include "zibtext.h"
#include "paired_runs.h"

namespace {

constexpr int Inserts = 100000;
constexpr int Calls = 10000;

constexpr const char* TableDDL =
    "recreate table w (id integer, name varchar(40), amount numeric(15,2), stamp timestamp,"
    " ratio double precision, code char(10), small smallint, big bigint)";

constexpr const char* Script = R"(
set term ^ ;
create procedure add2 (a integer, b integer) returns (c integer) as
begin
  c = a + b;
end ^
set term ; ^
)";

constexpr const char* InsertLibrarySQL = "insert into w values (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* InsertClientSQL =
    "insert into w values (:id, :name, :amount, :stamp, :ratio, :code, :small, :big)";
constexpr const char* ProcedureSQL = "execute procedure add2(?, ?)";

struct TFixture {
  std::unique_ptr<zib::test::TestDatabase> File;
  std::unique_ptr<TIBDatabase> Database;
  TIBTransaction* Transaction = nullptr;  // owned by the database

  TFixture() {
    File = std::make_unique<zib::test::TestDatabase>(zib::test::TestDatabase::CreateEmbedded(Script));
    Database = std::make_unique<TIBDatabase>();
    Database->SetDatabaseName(File->ConnectionString());
    Database->SetLoginPrompt(false);
    Database->SetSQLDialect(3);
    // Asynchronous page writes: the figures are the statements' cost, not
    // the disk's.
    Database->SetParams({"user_name=SYSDBA", "force_write=0"});
    Database->Open();
    Transaction = new TIBTransaction(Database.get());
    Database->SetDefaultTransaction(Transaction);
  }
};

void ExecuteAndCommit(const char* SQL);

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void Check(ISC_STATUS Status) {
  if (Status) {
    std::fprintf(stderr, "client library call failed: %ld\n", static_cast<long>(StatusVector()[1]));
    std::abort();
  }
}

void ExecuteAndCommit(const char* SQL) {
  TFixture& f = Fixture();
  f.Transaction->StartTransaction();
  {
    TIBSQL sql;
    sql.SetDatabase(f.Database.get());
    sql.SetTransaction(f.Transaction);
    sql.SetSQL({SQL});
    sql.ExecQuery();
  }
  f.Transaction->Commit();
}

// Every insert run starts from a new empty table: rolled back or deleted rows
// would leave the next run their garbage to collect.
void NewTable() { ExecuteAndCommit(TableDDL); }

// The values of row i, as a consumer would fill its buffer.
struct TRowValues {
  int32_t Id;
  char Name[40];
  uint16_t NameLength;
  int64_t Amount;  // hundredths
  ISC_TIMESTAMP Stamp;
  double Ratio;
  char Code[10];
  uint16_t CodeLength;
  int16_t Small;
  int64_t Big;

  explicit TRowValues(int i) {
    Id = i;
    NameLength = static_cast<uint16_t>(std::snprintf(Name, sizeof Name, "row %d", i));
    Amount = i;
    // 2020-01-01 is day 58849 of the library's calendar; i seconds later.
    Stamp.timestamp_date = 58849 + i / 86400;
    Stamp.timestamp_time = static_cast<ISC_TIME>(i % 86400) * 10000u;
    Ratio = i * 0.5;
    CodeLength = static_cast<uint16_t>(std::snprintf(Code, sizeof Code, "c%d", i % 1000));
    Small = static_cast<int16_t>(i % 30000);
    Big = static_cast<int64_t>(i) * 1000003;
  }
};

// One descriptor area with a buffer for each entry the library describes.
class TLibraryArea {
 public:
  explicit TLibraryArea(int Count) : FArea(XSQLDA_LENGTH(Count)), FBuffers(static_cast<size_t>(Count)) {
    Area()->version = SQLDA_VERSION1;
    Area()->sqln = static_cast<short>(Count);
  }
  XSQLDA* Area() { return reinterpret_cast<XSQLDA*>(FArea.data()); }
  XSQLVAR& Var(int i) { return Area()->sqlvar[i]; }
  // After describing: buffers of the described sizes, every value present.
  void Bind() {
    FIndicators.assign(static_cast<size_t>(Area()->sqld), 0);
    for (int i = 0; i < Area()->sqld; ++i) {
      XSQLVAR& v = Var(i);
      FBuffers[static_cast<size_t>(i)].assign(static_cast<size_t>(v.sqllen) + 2, 0);
      v.sqldata = FBuffers[static_cast<size_t>(i)].data();
      v.sqlind = &FIndicators[static_cast<size_t>(i)];
    }
  }

 private:
  std::vector<char> FArea;
  std::vector<std::vector<char>> FBuffers;
  std::vector<short> FIndicators;
};

template <class T>
void Put(XSQLVAR& v, const T& value) {
  std::memcpy(v.sqldata, &value, sizeof value);
}

// The library keeps the address of the handle (it clears it when the
// database is detached), so the handle lives in the caller's frame.
void PrepareThroughLibrary(isc_stmt_handle& Statement, const char* SQL, XSQLDA* Output, TLibraryArea& Input) {
  const TIBEntryPoints& lib = ClientLibrary();
  TFixture& f = Fixture();
  Check(lib.isc_dsql_alloc_statement2(StatusVector(), f.Database->HandleAddress(), &Statement));
  Check(lib.isc_dsql_prepare(StatusVector(), f.Transaction->HandleAddress(), &Statement, 0, SQL, 3, Output));
  Check(lib.isc_dsql_describe_bind(StatusVector(), &Statement, 1, Input.Area()));
  Input.Bind();
}

// (a) through the library: prepared once, the one input area refilled for
// every row.
int64_t InsertThroughLibrary() {
  const TIBEntryPoints& lib = ClientLibrary();
  TFixture& f = Fixture();
  f.Transaction->StartTransaction();
  TLibraryArea input(8);
  isc_stmt_handle statement = 0;
  PrepareThroughLibrary(statement, InsertLibrarySQL, nullptr, input);
  for (int i = 0; i < Inserts; ++i) {
    TRowValues row(i);
    Put(input.Var(0), row.Id);
    XSQLVAR& name = input.Var(1);
    std::memcpy(name.sqldata, &row.NameLength, 2);
    std::memcpy(name.sqldata + 2, row.Name, row.NameLength);
    Put(input.Var(2), row.Amount);
    Put(input.Var(3), row.Stamp);
    Put(input.Var(4), row.Ratio);
    XSQLVAR& code = input.Var(5);  // CHAR: blank-padded to its length
    std::memset(code.sqldata, ' ', static_cast<size_t>(code.sqllen));
    std::memcpy(code.sqldata, row.Code, row.CodeLength);
    Put(input.Var(6), row.Small);
    Put(input.Var(7), row.Big);
    Check(lib.isc_dsql_execute(StatusVector(), f.Transaction->HandleAddress(), &statement, 3, input.Area()));
  }
  Check(lib.isc_dsql_free_statement(StatusVector(), &statement, DSQL_drop));
  f.Transaction->Commit();
  return Inserts;
}

// (a) through TIBSQL: named markers, values set in their natural forms.
int64_t InsertThroughClient() {
  TFixture& f = Fixture();
  f.Transaction->StartTransaction();
  {
    TIBSQL sql;
    sql.SetDatabase(f.Database.get());
    sql.SetTransaction(f.Transaction);
    sql.SetSQL({InsertClientSQL});
    sql.Prepare();
    TIBXSQLDA& params = sql.Params();
    for (int i = 0; i < Inserts; ++i) {
      TRowValues row(i);
      params.Vars(0).SetAsInt32(row.Id);
      params.Vars(1).SetAsText(std::string(row.Name, row.NameLength));
      params.Vars(2).SetAsCurrency(row.Amount * 100);  // ten-thousandths
      params.Vars(3).SetAsDateTime(43831.0 + i / 86400.0);
      params.Vars(4).SetAsDouble(row.Ratio);
      params.Vars(5).SetAsText(std::string(row.Code, row.CodeLength));
      params.Vars(6).SetAsInt32(row.Small);
      params.Vars(7).SetAsInt64(row.Big);
      sql.ExecQuery();
    }
  }
  f.Transaction->Commit();
  return Inserts;
}

// (b) through the library: inputs a and b, the output c read back.
int64_t ProcedureThroughLibrary() {
  const TIBEntryPoints& lib = ClientLibrary();
  TFixture& f = Fixture();
  f.Transaction->StartTransaction();
  TLibraryArea input(2), output(1);
  isc_stmt_handle statement = 0;
  PrepareThroughLibrary(statement, ProcedureSQL, output.Area(), input);
  output.Bind();
  int64_t sum = 0;
  for (int i = 0; i < Calls; ++i) {
    Put(input.Var(0), static_cast<int32_t>(i));
    Put(input.Var(1), static_cast<int32_t>(2 * i));
    Check(lib.isc_dsql_execute2(StatusVector(), f.Transaction->HandleAddress(), &statement, 3, input.Area(),
                                output.Area()));
    int32_t c;
    std::memcpy(&c, output.Var(0).sqldata, sizeof c);
    sum += c;
  }
  Check(lib.isc_dsql_free_statement(StatusVector(), &statement, DSQL_drop));
  f.Transaction->Commit();
  return sum;
}

int64_t ProcedureThroughClient() {
  TFixture& f = Fixture();
  f.Transaction->StartTransaction();
  int64_t sum = 0;
  {
    TIBSQL sql;
    sql.SetDatabase(f.Database.get());
    sql.SetTransaction(f.Transaction);
    sql.SetSQL({"execute procedure add2(:a, :b)"});
    sql.Prepare();
    TIBXSQLDA& params = sql.Params();
    for (int i = 0; i < Calls; ++i) {
      params.Vars(0).SetAsInt32(i);
      params.Vars(1).SetAsInt32(2 * i);
      sql.ExecQuery();
      sum += sql.Fields().Vars(0).AsInt32();
    }
  }
  f.Transaction->Commit();
  return sum;
}

// ---- Through the provider ----------------------------------------------------

void CheckHR(HRESULT Result, const char* What) {
  if (FAILED(Result)) {
    std::fprintf(stderr, "%s failed: 0x%08x\n", What, static_cast<unsigned>(Result));
    std::abort();
  }
}

// A data source of the back end's class made in this process, connected to
// the benchmark's database; commands come from its session's IDBCreateCommand.
struct TProviderFixture {
  TComServer* Server = nullptr;
  IDBInitialize* Datasource = nullptr;
  ITransactionLocal* Session = nullptr;

  TProviderFixture() {
    CheckHR(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), "CoInitializeEx");
    Server = new TComServer("ZIBProviderBench", reinterpret_cast<const void*>(&CheckHR));
    auto* factory =
        new TOleDbDatasourceFactory(Server, &TZIBProviderClass, CLSID_ZIBProvider, "ZIBProvider", "ZIBProvider", tmApartment);
    CheckHR(factory->CreateInstance(nullptr, IID_IDBInitialize, reinterpret_cast<void**>(&Datasource)), "create");
    IDBProperties* properties = nullptr;
    CheckHR(Datasource->QueryInterface(IID_IDBProperties, reinterpret_cast<void**>(&properties)), "IDBProperties");
    DBPROP property{};
    property.dwPropertyID = DBPROP_INIT_DATASOURCE;
    property.vValue.vt = VT_BSTR;
    property.vValue.bstrVal = SysAllocString(zib::Utf8ToUtf16(Fixture().File->Path()).c_str());
    DBPROPSET set{&property, 1, DBPROPSET_DBINIT};
    CheckHR(properties->SetProperties(1, &set), "SetProperties");
    VariantClear(&property.vValue);
    properties->Release();
    CheckHR(Datasource->Initialize(), "Initialize");
    IDBCreateSession* create = nullptr;
    CheckHR(Datasource->QueryInterface(IID_IDBCreateSession, reinterpret_cast<void**>(&create)), "IDBCreateSession");
    CheckHR(create->CreateSession(nullptr, IID_ITransactionLocal, reinterpret_cast<IUnknown**>(&Session)), "session");
    create->Release();
  }

  ICommandText* NewCommand(const char16_t* Text) {
    IDBCreateCommand* create = nullptr;
    CheckHR(Session->QueryInterface(IID_IDBCreateCommand, reinterpret_cast<void**>(&create)), "IDBCreateCommand");
    ICommandText* command = nullptr;
    CheckHR(create->CreateCommand(nullptr, IID_ICommandText, reinterpret_cast<IUnknown**>(&command)), "CreateCommand");
    create->Release();
    CheckHR(command->SetCommandText(DBGUID_DEFAULT, Text), "SetCommandText");
    return command;
  }
};

TProviderFixture& Provider() {
  static TProviderFixture fixture;
  return fixture;
}

DBBINDING ParamBinding(DBORDINAL Ordinal, DBTYPE Type, size_t Value, size_t Status, DBLENGTH MaxLength,
                       size_t Length = 0, bool HasLength = false, DBPARAMIO IO = DBPARAMIO_INPUT) {
  DBBINDING b{};
  b.iOrdinal = Ordinal;
  b.obValue = Value;
  b.obStatus = Status;
  b.obLength = Length;
  b.dwPart = DBPART_VALUE | DBPART_STATUS | (HasLength ? DBPART_LENGTH : DBPART_INVALID);
  b.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
  b.eParamIO = IO;
  b.cbMaxLen = MaxLength;
  b.wType = Type;
  return b;
}

// One command prepared and executed with an accessor: the parameters and the
// accessor are made once, the buffer refilled for every execution.
class TProviderCommand {
 public:
  // Parameters given by name and type, or derived from the markers.
  TProviderCommand(const char16_t* Text, const std::vector<DBBINDING>& Bindings, DBLENGTH RowSize,
                   const std::vector<DBPARAMBINDINFO>& Parameters = {}) {
    FCommand = Provider().NewCommand(Text);
    if (!Parameters.empty()) {
      ICommandWithParameters* withParameters = nullptr;
      CheckHR(FCommand->QueryInterface(IID_ICommandWithParameters, reinterpret_cast<void**>(&withParameters)),
              "ICommandWithParameters");
      std::vector<DB_UPARAMS> ordinals(Parameters.size());
      for (size_t i = 0; i < ordinals.size(); ++i) ordinals[i] = i + 1;
      CheckHR(withParameters->SetParameterInfo(Parameters.size(), ordinals.data(), Parameters.data()),
              "SetParameterInfo");
      withParameters->Release();
    }
    ICommandPrepare* prepare = nullptr;
    CheckHR(FCommand->QueryInterface(IID_ICommandPrepare, reinterpret_cast<void**>(&prepare)), "ICommandPrepare");
    CheckHR(prepare->Prepare(0), "Prepare");
    prepare->Release();
    CheckHR(FCommand->QueryInterface(IID_IAccessor, reinterpret_cast<void**>(&FAccessor)), "IAccessor");
    CheckHR(FAccessor->CreateAccessor(DBACCESSOR_PARAMETERDATA, Bindings.size(), Bindings.data(), RowSize, &FHandle,
                                      nullptr),
            "CreateAccessor");
    CheckHR(FCommand->QueryInterface(IID_ICommand, reinterpret_cast<void**>(&FExecute)), "ICommand");
  }
  ~TProviderCommand() {
    FExecute->Release();
    FAccessor->ReleaseAccessor(FHandle, nullptr);
    FAccessor->Release();
    FCommand->Release();
  }
  void Execute(void* Row) {
    DBPARAMS params{Row, 1, FHandle};
    CheckHR(FExecute->Execute(nullptr, IID_NULL, &params, nullptr, nullptr), "Execute");
  }

 private:
  ICommandText* FCommand = nullptr;
  IAccessor* FAccessor = nullptr;
  ICommand* FExecute = nullptr;
  HACCESSOR FHandle = 0;
};

// The consumer's buffer for the INSERT.
struct TInsertRow {
  LONG Id;
  char Name[41];
  CY Amount;
  DBTIMESTAMP Stamp;
  double Ratio;
  char Code[11];
  SHORT Small;
  LONGLONG Big;
  DBLENGTH NameLength, CodeLength;
  DBSTATUS Status[8];
};

int64_t InsertThroughProvider() {
  ITransaction* transaction = Provider().Session;
  CheckHR(Provider().Session->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr),
          "StartTransaction");
  {
    using R = TInsertRow;
    const std::vector<DBBINDING> bindings = {
        ParamBinding(1, DBTYPE_I4, offsetof(R, Id), offsetof(R, Status[0]), sizeof(LONG)),
        ParamBinding(2, DBTYPE_STR, offsetof(R, Name), offsetof(R, Status[1]), sizeof(R::Name), offsetof(R, NameLength),
                     true),
        ParamBinding(3, DBTYPE_CY, offsetof(R, Amount), offsetof(R, Status[2]), sizeof(CY)),
        ParamBinding(4, DBTYPE_DBTIMESTAMP, offsetof(R, Stamp), offsetof(R, Status[3]), sizeof(DBTIMESTAMP)),
        ParamBinding(5, DBTYPE_R8, offsetof(R, Ratio), offsetof(R, Status[4]), sizeof(double)),
        ParamBinding(6, DBTYPE_STR, offsetof(R, Code), offsetof(R, Status[5]), sizeof(R::Code), offsetof(R, CodeLength),
                     true),
        ParamBinding(7, DBTYPE_I2, offsetof(R, Small), offsetof(R, Status[6]), sizeof(SHORT)),
        ParamBinding(8, DBTYPE_I8, offsetof(R, Big), offsetof(R, Status[7]), sizeof(LONGLONG)),
    };
    TProviderCommand command(u"insert into w values (?, ?, ?, ?, ?, ?, ?, ?)", bindings, sizeof(TInsertRow));
    TInsertRow row{};
    for (int i = 0; i < Inserts; ++i) {
      TRowValues values(i);
      row.Id = values.Id;
      std::memcpy(row.Name, values.Name, values.NameLength);
      row.NameLength = values.NameLength;
      row.Amount.int64 = values.Amount * 100;
      row.Stamp = DBTIMESTAMP{2020, 1, static_cast<USHORT>(1 + i / 86400), static_cast<USHORT>(i % 86400 / 3600),
                              static_cast<USHORT>(i % 3600 / 60), static_cast<USHORT>(i % 60), 0};
      row.Ratio = values.Ratio;
      std::memcpy(row.Code, values.Code, values.CodeLength);
      row.CodeLength = values.CodeLength;
      row.Small = values.Small;
      row.Big = values.Big;
      command.Execute(&row);
    }
  }
  CheckHR(transaction->Commit(FALSE, 0, 0), "Commit");
  return Inserts;
}

// The consumer's buffer for the procedure: two inputs, one output.
struct TProcedureRow {
  LONG A, B, Doubled;
  DBSTATUS Status[3];
};

int64_t ProcedureThroughProvider() {
  ITransaction* transaction = Provider().Session;
  CheckHR(Provider().Session->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr),
          "StartTransaction");
  int64_t sum = 0;
  {
    using R = TProcedureRow;
    TProviderCommand command(
        u"execute procedure add2(?, ?)",
        {ParamBinding(1, DBTYPE_I4, offsetof(R, A), offsetof(R, Status[0]), sizeof(LONG)),
         ParamBinding(2, DBTYPE_I4, offsetof(R, B), offsetof(R, Status[1]), sizeof(LONG)),
         ParamBinding(3, DBTYPE_I4, offsetof(R, Doubled), offsetof(R, Status[2]), sizeof(LONG), 0, false,
                      DBPARAMIO_OUTPUT)},
        sizeof(TProcedureRow),
        {{const_cast<LPOLESTR>(u"DBTYPE_I4"), const_cast<LPOLESTR>(u"a"), 4, DBPARAMFLAGS_ISINPUT, 0, 0},
         {const_cast<LPOLESTR>(u"DBTYPE_I4"), const_cast<LPOLESTR>(u"b"), 4, DBPARAMFLAGS_ISINPUT, 0, 0},
         {const_cast<LPOLESTR>(u"DBTYPE_I4"), const_cast<LPOLESTR>(u"c"), 4, DBPARAMFLAGS_ISOUTPUT, 0, 0}});
    TProcedureRow row{};
    for (int i = 0; i < Calls; ++i) {
      row.A = i;
      row.B = 2 * i;
      command.Execute(&row);
      sum += row.Doubled;
    }
  }
  CheckHR(transaction->Commit(FALSE, 0, 0), "Commit");
  return sum;
}

constexpr int64_t ExpectedProcedureSum = 3LL * Calls * (Calls - 1) / 2;

void BM_InsertLibraryLoop(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    NewTable();
    state.ResumeTiming();
    benchmark::DoNotOptimize(InsertThroughLibrary());
  }
  state.SetItemsProcessed(state.iterations() * Inserts);
}

void BM_InsertClientLayer(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    NewTable();
    state.ResumeTiming();
    benchmark::DoNotOptimize(InsertThroughClient());
  }
  state.SetItemsProcessed(state.iterations() * Inserts);
}

void BM_InsertProvider(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    NewTable();
    state.ResumeTiming();
    benchmark::DoNotOptimize(InsertThroughProvider());
  }
  state.SetItemsProcessed(state.iterations() * Inserts);
}

void BM_ProcedureProvider(benchmark::State& state) {
  for (auto _ : state)
    if (ProcedureThroughProvider() != ExpectedProcedureSum) std::abort();
  state.SetItemsProcessed(state.iterations() * Calls);
}

void BM_ProcedureLibraryLoop(benchmark::State& state) {
  for (auto _ : state)
    if (ProcedureThroughLibrary() != ExpectedProcedureSum) std::abort();
  state.SetItemsProcessed(state.iterations() * Calls);
}

void BM_ProcedureClientLayer(benchmark::State& state) {
  for (auto _ : state)
    if (ProcedureThroughClient() != ExpectedProcedureSum) std::abort();
  state.SetItemsProcessed(state.iterations() * Calls);
}

BENCHMARK(BM_InsertLibraryLoop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_InsertClientLayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_InsertProvider)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProcedureLibraryLoop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProcedureClientLayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProcedureProvider)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The database built, and each loop run once before measuring.
  NewTable();
  InsertThroughLibrary();
  ProcedureThroughLibrary();
  if (ProcedureThroughProvider() != ExpectedProcedureSum) std::abort();
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n");
  using zib::bench::PairedRuns, zib::bench::TCpuClock;
  PairedRuns("(a) INSERT x 100,000, client layer", 5, InsertThroughLibrary, InsertThroughClient, TCpuClock::Process,
             NewTable);
  PairedRuns("(a) INSERT x 100,000, provider (target 1.15)", 5, InsertThroughLibrary, InsertThroughProvider,
             TCpuClock::Process, NewTable);
  PairedRuns("(b) EXECUTE PROCEDURE x 10,000, client layer", 5, ProcedureThroughLibrary, ProcedureThroughClient,
             TCpuClock::Process);
  PairedRuns("(b) EXECUTE PROCEDURE x 10,000, provider (target 1.30)", 5, ProcedureThroughLibrary,
             ProcedureThroughProvider, TCpuClock::Process);
  benchmark::Shutdown();
  return 0;
}
