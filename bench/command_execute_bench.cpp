// Executing prepared statements many times on one database:
// (a) an INSERT of 8 parameters, 100,000 times inside one transaction, and
// (b) EXECUTE PROCEDURE of a procedure with two inputs and one output, 10,000
// times. Each runs through the client library's own isc_dsql_execute loop
// with one reused descriptor area, which is the yardstick; through the
// client layer's TIBSQL with the values set in their natural forms; and
// through the provider's ICommand::Execute with a parameter accessor over
// the consumer's buffer, one command prepared once per run.
//
//   command_execute_bench [--engine embedded|server] [benchmark flags]
//       all three ways on the engine's database, with Google Benchmark's
//       report and the paired ratios
//   command_execute_bench --engine E --compare insert|procedure [--count N]
//       one pair, the library's loop then the provider's, N executions each,
//       printed as one line of JSON for the comparison script
//
// On the embedded engine the figures are the process's CPU time; the server
// does its work in another process, so in the paired JSON its figures are
// real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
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
#include "provider_session.h"

namespace {

using zib::bench::CheckHR;
using zib::bench::TEngine;

// Set from the command line before anything runs.
TEngine Engine = TEngine::Embedded;
int Inserts = 100000;
int Calls = 10000;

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
    File = std::make_unique<zib::test::TestDatabase>(Engine == TEngine::Server
                                                         ? zib::test::TestDatabase::CreateOnServer(Script)
                                                         : zib::test::TestDatabase::CreateEmbedded(Script));
    Database = std::make_unique<TIBDatabase>();
    Database->SetDatabaseName(File->ConnectionString());
    Database->SetLoginPrompt(false);
    Database->SetSQLDialect(3);
    // Asynchronous page writes: the figures are the statements' cost, not
    // the disk's.
    Database->SetParams({"user_name=SYSDBA", "password=" + File->Password(), "force_write=0"});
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

// The provider's session on the benchmark's database.
zib::bench::TProviderSession& Provider() {
  static zib::bench::TProviderSession session(zib::bench::TTarget{Engine, Fixture().File->Path()});
  return session;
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
  ITransactionLocal* transaction = Provider().Transactions();
  CheckHR(transaction->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr),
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
  ITransactionLocal* transaction = Provider().Transactions();
  CheckHR(transaction->StartTransaction(ISOLATIONLEVEL_READCOMMITTED, 0, nullptr, nullptr),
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

int64_t ExpectedProcedureSum() { return 3LL * Calls * (Calls - 1) / 2; }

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
    if (ProcedureThroughProvider() != ExpectedProcedureSum()) std::abort();
  state.SetItemsProcessed(state.iterations() * Calls);
}

void BM_ProcedureLibraryLoop(benchmark::State& state) {
  for (auto _ : state)
    if (ProcedureThroughLibrary() != ExpectedProcedureSum()) std::abort();
  state.SetItemsProcessed(state.iterations() * Calls);
}

void BM_ProcedureClientLayer(benchmark::State& state) {
  for (auto _ : state)
    if (ProcedureThroughClient() != ExpectedProcedureSum()) std::abort();
  state.SetItemsProcessed(state.iterations() * Calls);
}

BENCHMARK(BM_InsertLibraryLoop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_InsertClientLayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_InsertProvider)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProcedureLibraryLoop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProcedureClientLayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProcedureProvider)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);

// The options this program reads itself, taken out of argv; what remains is
// Google Benchmark's.
struct TOptions {
  std::string Compare;  // "insert", "procedure", or empty for the full report
};

TOptions TakeOptions(int& argc, char** argv) {
  TOptions options;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg != "--engine" && arg != "--compare" && arg != "--count") {
      argv[kept++] = argv[i];
      continue;
    }
    if (i + 1 >= argc) throw std::invalid_argument(std::string(arg) + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--engine") {
      Engine = zib::bench::EngineNamed(value);
    } else if (arg == "--compare") {
      if (value != "insert" && value != "procedure") throw std::invalid_argument("--compare is insert or procedure");
      options.Compare = value;
    } else {
      size_t used = 0;
      try {
        Inserts = Calls = std::stoi(value, &used);
      } catch (const std::logic_error&) {
        used = 0;
      }
      if (used != value.size() || Inserts <= 0) throw std::invalid_argument("--count takes a positive number");
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return options;
}

// One pair of the library's loop and the provider's, after a tenth of the
// library's loop that brings the database's pages in.
void Compare(const std::string& What) {
  using zib::bench::TCpuClock;
  const bool insert = What == "insert";
  const std::function<void()> setup = insert ? std::function<void()>(NewTable) : std::function<void()>();
  Provider();
  if (setup) setup();
  const int count = Inserts;
  Inserts = Calls = std::max(1, count / 10);
  insert ? InsertThroughLibrary() : ProcedureThroughLibrary();
  Inserts = Calls = count;
  const zib::bench::TPair pair =
      insert ? zib::bench::MeasurePair(InsertThroughLibrary, InsertThroughProvider, TCpuClock::Process, setup)
             : zib::bench::MeasurePair(ProcedureThroughLibrary, ProcedureThroughProvider, TCpuClock::Process);
  zib::bench::PrintPair({{"case", What}, {"engine", zib::bench::EngineName(Engine)}, {"count", insert ? Inserts : Calls}}, pair,
                        TCpuClock::Process, Engine == TEngine::Server);
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  try {
    options = TakeOptions(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "command_execute_bench: %s\n", e.what());
    return 2;
  }
  if (!options.Compare.empty()) {
    Compare(options.Compare);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The database built, and each loop run once before measuring.
  NewTable();
  InsertThroughLibrary();
  ProcedureThroughLibrary();
  if (ProcedureThroughProvider() != ExpectedProcedureSum()) std::abort();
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
