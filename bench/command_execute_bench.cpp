// Executing prepared statements many times on one embedded database:
// (a) an INSERT of 8 parameters, 100,000 times inside one transaction, and
// (b) EXECUTE PROCEDURE of a procedure with two inputs and one output, 10,000
// times. Each runs through the client library's own isc_dsql_execute loop
// with one reused descriptor area, which is the yardstick, and through the
// client layer's TIBSQL with the values set in their natural forms.
//
// Next step: the provider's halves, the same two loops through
// ICommand::Execute with a parameter accessor (prepared once, parameters
// bound once), reported as ratios against the library loops printed here.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBSQL.h"
#include "IBStatus.h"
#include "IBTransaction.h"
#include "TestDatabase.h"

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
BENCHMARK(BM_ProcedureLibraryLoop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProcedureClientLayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1)->Repetitions(5);

// The process's: the engine does part of its work in threads of its own.
double CPUMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double WallMilliseconds() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// The time of one run: real and process CPU milliseconds.
struct TSpan {
  double Wall, CPU;
};

TSpan Measure(const std::function<int64_t()>& Run) {
  const double wall0 = WallMilliseconds(), cpu0 = CPUMilliseconds();
  benchmark::DoNotOptimize(Run());
  return {WallMilliseconds() - wall0, CPUMilliseconds() - cpu0};
}

// The yardstick and the measured way one right after the other, so that both
// meet the same load on a shared machine; the medians of the pairs' figures.
// Setup (when given) runs before each run, outside the measured time.
void PairedRuns(const char* What, const std::function<int64_t()>& Library, const std::function<int64_t()>& Measured,
                const std::function<void()>& Setup, int Pairs) {
  std::vector<double> wallRatios, cpuRatios, libraryCPU, measuredCPU, libraryWall, measuredWall;
  for (int i = 0; i < Pairs; ++i) {
    if (Setup) Setup();
    const TSpan library = Measure(Library);
    if (Setup) Setup();
    const TSpan measured = Measure(Measured);
    wallRatios.push_back(measured.Wall / library.Wall);
    cpuRatios.push_back(measured.CPU / library.CPU);
    libraryWall.push_back(library.Wall);
    libraryCPU.push_back(library.CPU);
    measuredWall.push_back(measured.Wall);
    measuredCPU.push_back(measured.CPU);
  }
  std::printf("%s, paired runs (%d): library loop %.1f ms real, %.1f ms CPU; measured %.1f ms real, %.1f ms CPU; "
              "median ratio real %.3f, CPU %.3f\n",
              What, Pairs, Median(libraryWall), Median(libraryCPU), Median(measuredWall), Median(measuredCPU),
              Median(wallRatios), Median(cpuRatios));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The database built, and each loop run once before measuring.
  NewTable();
  InsertThroughLibrary();
  ProcedureThroughLibrary();
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n");
  PairedRuns("(a) INSERT x 100,000, client layer", InsertThroughLibrary, InsertThroughClient, NewTable, 5);
  PairedRuns("(b) EXECUTE PROCEDURE x 10,000, client layer", ProcedureThroughLibrary, ProcedureThroughClient, {}, 5);
  benchmark::Shutdown();
  return 0;
}
