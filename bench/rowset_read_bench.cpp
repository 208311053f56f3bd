// Reading a table of 1,000,000 rows x 8 columns as a consumer does, through
// IOpenRowset, GetNextRows in batches, GetData with every column bound to its
// own type and ReleaseRows, beside the client library's own isc_dsql_fetch
// loop touching each value, on one embedded database in one run. Prints both
// times and their ratio (the benchmarks' medians and runs of the two reads in
// pairs), and the resident memory of the open rowset beside rows x row size.
//
// The back end is linked in and its data source made by its own factory, as
// the module's start-up makes it, so the run leaves no trace log behind.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "provider_session.h"
#include "read_compare.h"

namespace {

using zib::bench::Rows;
constexpr DBROWCOUNT Batch = 1000;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s failed\n", what);
    std::abort();
  }
}

// One consumer row: each column in its own type, with statuses and text lengths.
struct TRow {
  LONG Id;
  char Name[41];
  DECIMAL Amount;
  DATE Stamp;
  double Ratio;
  char Code[11];
  SHORT Small;
  LONGLONG Big;
  DBLENGTH NameLength, CodeLength;
  DBSTATUS Status[8];
};

struct TFixture {
  // The database, and the library loop's own connection to it.
  zib::bench::TLibraryConnection Library;
  zib::bench::TProviderSession Provider{zib::bench::TTarget{zib::bench::TEngine::Embedded, Library.File->Path()}};
  IOpenRowset* Session = Provider.Rowsets();

  // Both connections end before the database is dropped.
  ~TFixture() { Library.Transaction->Commit(); }
};

std::unique_ptr<TFixture> TheFixture;

TFixture& Fixture() {
  if (!TheFixture) TheFixture = std::make_unique<TFixture>();
  return *TheFixture;
}

int64_t ReadThroughLibrary() { return zib::bench::ReadThroughLibrary(Fixture().Library); }

DBBINDING Bind(DBORDINAL ordinal, DBTYPE type, size_t value, DBLENGTH size, size_t length = 0) {
  DBBINDING b{};
  b.iOrdinal = ordinal;
  b.wType = type;
  b.obValue = value;
  b.cbMaxLen = size;
  b.obStatus = offsetof(TRow, Status) + (ordinal - 1) * sizeof(DBSTATUS);
  b.obLength = length;
  b.dwPart = DBPART_VALUE | DBPART_STATUS | (length ? DBPART(DBPART_LENGTH) : DBPART(0));
  b.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
  b.eParamIO = DBPARAMIO_NOTPARAM;
  return b;
}

IRowset* OpenTable() {
  DBID table{};
  table.eKind = DBKIND_NAME;
  table.uName.pwszName = const_cast<OLECHAR*>(u"r");
  IRowset* rowset = nullptr;
  Check(Fixture().Session->OpenRowset(nullptr, &table, nullptr, IID_IRowset, 0, nullptr,
                                      reinterpret_cast<IUnknown**>(&rowset)) == S_OK,
        "opening the table");
  return rowset;
}

// The consumer's read of an open rowset.
int64_t ReadRowset(IRowset* rowset) {
  IAccessor* accessor = nullptr;
  Check(rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void**>(&accessor)) == S_OK, "IAccessor");
  const DBBINDING bindings[] = {
      Bind(1, DBTYPE_I4, offsetof(TRow, Id), 4),
      Bind(2, DBTYPE_STR, offsetof(TRow, Name), sizeof(TRow::Name), offsetof(TRow, NameLength)),
      Bind(3, DBTYPE_DECIMAL, offsetof(TRow, Amount), sizeof(DECIMAL)),
      Bind(4, DBTYPE_DATE, offsetof(TRow, Stamp), sizeof(DATE)),
      Bind(5, DBTYPE_R8, offsetof(TRow, Ratio), 8),
      Bind(6, DBTYPE_STR, offsetof(TRow, Code), sizeof(TRow::Code), offsetof(TRow, CodeLength)),
      Bind(7, DBTYPE_I2, offsetof(TRow, Small), 2),
      Bind(8, DBTYPE_I8, offsetof(TRow, Big), 8),
  };
  HACCESSOR handle = 0;
  Check(accessor->CreateAccessor(DBACCESSOR_ROWDATA, 8, bindings, sizeof(TRow), &handle, nullptr) == S_OK,
        "creating the accessor");
  std::vector<HROW> rows(Batch);
  HROW* out = rows.data();
  TRow row;
  int64_t sum = 0, read = 0;
  double dates = 0;
  for (;;) {
    DBCOUNTITEM obtained = 0;
    const HRESULT hr = rowset->GetNextRows(DB_NULL_HCHAPTER, 0, Batch, &obtained, &out);
    for (DBCOUNTITEM i = 0; i < obtained; ++i) {
      Check(rowset->GetData(rows[i], handle, &row) == S_OK, "GetData");
      sum += row.Id + int64_t(row.NameLength) + int64_t(row.Amount.Lo64) + int64_t(row.Ratio) +
             int64_t(row.CodeLength) + row.Small + row.Big;
      dates += row.Stamp;
    }
    read += int64_t(obtained);
    if (obtained) rowset->ReleaseRows(obtained, rows.data(), nullptr, nullptr, nullptr);
    if (hr != S_OK) break;
  }
  benchmark::DoNotOptimize(dates);
  accessor->ReleaseAccessor(handle, nullptr);
  accessor->Release();
  Check(read == Rows, "reading every row");
  return sum;
}

int64_t ReadThroughProvider() {
  IRowset* rowset = OpenTable();
  const int64_t sum = ReadRowset(rowset);
  rowset->Release();
  return sum;
}

void BM_ReadLibraryLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadThroughLibrary());
  state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_ReadProviderRowset(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadThroughProvider());
  state.SetItemsProcessed(state.iterations() * Rows);
}

BENCHMARK(BM_ReadLibraryLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ReadProviderRowset)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The rowset's resident memory: what an open rowset adds, beside its rows'
// bytes (the columns' sizes plus the 8-byte row trailer).
void ReportMemory() {
  const double before = ResidentMegabytes();
  IRowset* rowset = OpenTable();
  const double after = ResidentMegabytes();
  const DBLENGTH rowSize = zib::bench::RowSize(rowset);
  rowset->Release();
  const double rowBytes = double(Rows) * double(rowSize) / (1024.0 * 1024.0);
  std::printf("open rowset: resident memory +%.1f MiB; rows x row size = %d x %lu bytes = %.1f MiB; ratio %.3f\n",
              after - before, Rows, static_cast<unsigned long>(rowSize), rowBytes, (after - before) / rowBytes);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ReadThroughLibrary();
  ReportMemory();
  zib::bench::TRatioReporter reporter("BM_ReadLibraryLoop", "library loop", "BM_ReadProviderRowset", "provider");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  zib::bench::PairedRuns(3, ReadThroughLibrary, ReadThroughProvider, "provider");
  TheFixture.reset();
  benchmark::Shutdown();
  return 0;
}
