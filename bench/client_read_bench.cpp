// Reading 1,000,000 rows of 8 columns from one embedded database, twice:
// through TIBSQL with each value read in its natural form, and through a
// loop over the client library's own isc_dsql_fetch that touches each value.
// Prints both times and their ratio, from the benchmarks' medians and from
// runs of the two reads in pairs.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBSQL.h"
#include "IBStatus.h"
#include "IBTransaction.h"
#include "TestDatabase.h"

namespace {

constexpr int Rows = 1000000;
constexpr const char* Query = "select id, name, amount, stamp, ratio, code, small, big from r";

// The rows are made inside the engine in one statement.
constexpr const char* Script = R"(
create table r (id integer, name varchar(40), amount numeric(15,2), stamp timestamp,
                ratio double precision, code char(10), small smallint, big bigint);
set term ^ ;
execute block as
  declare i integer = 0;
begin
  while (i < 1000000) do
  begin
    insert into r values (:i, 'row ' || :i, :i / 100.0, dateadd(:i second to timestamp '2020-01-01 00:00:00'),
                          :i * 0.5, 'c' || mod(:i, 1000), mod(:i, 30000), :i * 1000003);
    i = i + 1;
  end
end ^
set term ; ^
)";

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
    Database->SetParams({"user_name=SYSDBA"});
    Database->Open();
    Transaction = new TIBTransaction(Database.get());
    Database->SetDefaultTransaction(Transaction);
    Transaction->StartTransaction();
  }
};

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

// The library's loop: its own descriptor area and buffers, every value's
// bytes read.
int64_t ReadThroughLibrary() {
  const TIBEntryPoints& lib = ClientLibrary();
  TFixture& f = Fixture();
  std::vector<char> area(XSQLDA_LENGTH(8));
  auto* sqlda = reinterpret_cast<XSQLDA*>(area.data());
  sqlda->version = SQLDA_VERSION1;
  sqlda->sqln = 8;
  isc_stmt_handle statement = 0;
  Check(lib.isc_dsql_alloc_statement2(StatusVector(), f.Database->HandleAddress(), &statement));
  Check(lib.isc_dsql_prepare(StatusVector(), f.Transaction->HandleAddress(), &statement, 0, Query, 3, sqlda));
  std::vector<std::vector<char>> buffers(8);
  std::vector<short> indicators(8);
  for (int i = 0; i < 8; ++i) {
    XSQLVAR& v = sqlda->sqlvar[i];
    buffers[static_cast<size_t>(i)].resize(static_cast<size_t>(v.sqllen) + 2);
    v.sqldata = buffers[static_cast<size_t>(i)].data();
    v.sqlind = &indicators[static_cast<size_t>(i)];
  }
  Check(lib.isc_dsql_execute(StatusVector(), f.Transaction->HandleAddress(), &statement, 3, nullptr));
  int64_t sum = 0;
  std::string text;
  text.reserve(64);
  while (lib.isc_dsql_fetch(StatusVector(), &statement, 3, sqlda) == 0) {
    for (int i = 0; i < 8; ++i) {
      const XSQLVAR& v = sqlda->sqlvar[i];
      if ((v.sqltype & 1) && *v.sqlind == -1) continue;
      const char* data = v.sqldata;
      switch (v.sqltype & ~1) {
        case SQL_VARYING: {
          uint16_t length;
          std::memcpy(&length, data, 2);
          text.assign(data + 2, length);
          sum += static_cast<int64_t>(text.size());
          break;
        }
        case SQL_TEXT:
          text.assign(data, static_cast<size_t>(v.sqllen));
          sum += static_cast<int64_t>(text.size());
          break;
        case SQL_SHORT: {
          int16_t x;
          std::memcpy(&x, data, sizeof x);
          sum += x;
          break;
        }
        case SQL_LONG: {
          int32_t x;
          std::memcpy(&x, data, sizeof x);
          sum += x;
          break;
        }
        case SQL_DOUBLE: {
          double x;
          std::memcpy(&x, data, sizeof x);
          sum += static_cast<int64_t>(x);
          break;
        }
        default: {  // SQL_INT64, SQL_TIMESTAMP
          int64_t x;
          std::memcpy(&x, data, sizeof x);
          sum += x;
          break;
        }
      }
    }
  }
  Check(lib.isc_dsql_free_statement(StatusVector(), &statement, DSQL_drop));
  return sum;
}

// The client layer: each value in its natural form.
int64_t ReadThroughClient() {
  TFixture& f = Fixture();
  TIBSQL sql;
  sql.SetDatabase(f.Database.get());
  sql.SetTransaction(f.Transaction);
  sql.SetSQL({Query});
  sql.ExecQuery();
  TIBXSQLDA& fields = sql.Fields();
  TIBXSQLVAR& id = fields.Vars(0);
  TIBXSQLVAR& name = fields.Vars(1);
  TIBXSQLVAR& amount = fields.Vars(2);
  TIBXSQLVAR& stamp = fields.Vars(3);
  TIBXSQLVAR& ratio = fields.Vars(4);
  TIBXSQLVAR& code = fields.Vars(5);
  TIBXSQLVAR& small = fields.Vars(6);
  TIBXSQLVAR& big = fields.Vars(7);
  int64_t sum = 0;
  double dates = 0;
  while (!sql.Eof()) {
    sum += id.AsInt32();
    sum += static_cast<int64_t>(name.AsText().size());
    sum += amount.AsCurrency();
    dates += stamp.AsDateTime();
    sum += static_cast<int64_t>(ratio.AsDouble());
    sum += static_cast<int64_t>(code.AsText().size());
    sum += small.AsInt32();
    sum += big.AsInt64();
    sql.Next();
  }
  benchmark::DoNotOptimize(dates);
  if (sql.RecordCount() != Rows) std::abort();
  return sum;
}

void BM_ReadLibraryLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadThroughLibrary());
  state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_ReadClientLayer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadThroughClient());
  state.SetItemsProcessed(state.iterations() * Rows);
}

BENCHMARK(BM_ReadLibraryLoop)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BM_ReadClientLayer)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

// Keeps the medians of each benchmark and prints the ratios at the end: the
// CPU time is the steadier figure on a busy machine.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Reports) override {
    for (const auto& run : Reports)
      if (run.aggregate_name == "median")
        Medians[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    ConsoleReporter::ReportRuns(Reports);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto library = Medians["BM_ReadLibraryLoop"];
    auto client = Medians["BM_ReadClientLayer"];
    if (library.first <= 0 || library.second <= 0) return;
    std::printf("\nmedians, %d rows x 8 columns:\n", Rows);
    std::printf("  real time: library loop %.1f ms, client layer %.1f ms, ratio %.3f\n", library.first, client.first,
                client.first / library.first);
    std::printf("  CPU time:  library loop %.1f ms, client layer %.1f ms, ratio %.3f\n", library.second,
                client.second, client.second / library.second);
  }
  std::map<std::string, std::pair<double, double>> Medians;
};

double ThreadCPUMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double WallMilliseconds() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// The two reads one right after the other, so that both meet the same load
// on a shared machine; the medians of the pairs' figures.
void PairedRuns(int Pairs) {
  std::vector<double> wallRatios, cpuRatios, libraryCPU, clientCPU;
  for (int i = 0; i < Pairs; ++i) {
    double wall0 = WallMilliseconds(), cpu0 = ThreadCPUMilliseconds();
    benchmark::DoNotOptimize(ReadThroughLibrary());
    double wall1 = WallMilliseconds(), cpu1 = ThreadCPUMilliseconds();
    benchmark::DoNotOptimize(ReadThroughClient());
    double wall2 = WallMilliseconds(), cpu2 = ThreadCPUMilliseconds();
    wallRatios.push_back((wall2 - wall1) / (wall1 - wall0));
    cpuRatios.push_back((cpu2 - cpu1) / (cpu1 - cpu0));
    libraryCPU.push_back(cpu1 - cpu0);
    clientCPU.push_back(cpu2 - cpu1);
  }
  std::printf("paired runs (%d): CPU time library loop %.1f ms, client layer %.1f ms; median ratio CPU %.3f, real %.3f\n",
              Pairs, Median(libraryCPU), Median(clientCPU), Median(cpuRatios), Median(wallRatios));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Built, and read once so that both runs find the pages in the cache.
  ReadThroughLibrary();
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PairedRuns(5);
  benchmark::Shutdown();
  return 0;
}
