// Reading 1,000,000 rows of 8 columns from one embedded database, twice:
// through TIBSQL with each value read in its natural form, and through a
// loop over the client library's own isc_dsql_fetch that touches each value.
// Prints both times and their ratio, from the benchmarks' medians and from
// runs of the two reads in pairs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "IBSQL.h"
#include "read_compare.h"

namespace {

using zib::bench::Query;
using zib::bench::Rows;

zib::bench::TLibraryConnection& Fixture() {
  static zib::bench::TLibraryConnection connection;
  return connection;
}

int64_t ReadThroughLibrary() { return zib::bench::ReadThroughLibrary(Fixture()); }

// The client layer: each value in its natural form.
int64_t ReadThroughClient() {
  zib::bench::TLibraryConnection& f = Fixture();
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Built, and read once so that both runs find the pages in the cache.
  ReadThroughLibrary();
  zib::bench::TRatioReporter reporter("BM_ReadLibraryLoop", "library loop", "BM_ReadClientLayer", "client layer");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  zib::bench::PairedRuns(5, ReadThroughLibrary, ReadThroughClient, "client layer");
  benchmark::Shutdown();
  return 0;
}
