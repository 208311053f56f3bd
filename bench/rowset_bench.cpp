// An in-memory rowset of 1,000,000 rows x 8 columns (I4, STR of 40, NUMERIC,
// DBTIMESTAMP, R8, STR of 10, I2, I8) behind a rowset object: building it row
// by row, then reading it through GetNextRows in batches of 100, GetData of
// every column bound to its own type, and ReleaseRows; beside a loop that
// copies the same values into the same consumer layout. Counters give ns per
// row and, for the build, the resident memory beside rows x row size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "OleDbRowsetData.h"
#include "bench_columns.h"
#include "objbase.h"

namespace {

// The benchmarks run on the main thread; the runtime stays initialised for the process.
const HRESULT ComReady = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

constexpr ULONG Rows = 1000000;
constexpr ULONG Batch = 100;

using zib::bench::TColumnSpec;
constexpr TColumnSpec Specs[] = {
    {"ID", DBTYPE_I4, 4, 0, 0},         {"NAME", DBTYPE_STR, 41, 0, 0},
    {"AMOUNT", DBTYPE_NUMERIC, 19, 18, 2}, {"STAMP", DBTYPE_DBTIMESTAMP, 16, 0, 0},
    {"RATE", DBTYPE_R8, 8, 0, 0},       {"CODE", DBTYPE_STR, 11, 0, 0},
    {"SMALL", DBTYPE_I2, 2, 0, 0},      {"BIG", DBTYPE_I8, 8, 0, 0},
};
constexpr size_t Cells = std::size(Specs);

// Consumer layout per cell: value, length, status.
constexpr size_t ValueRoom = 48;
constexpr size_t CellRoom = zib::bench::CellRoom(ValueRoom);

size_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return size_t(resident) * 4096;
}

TSimpleRowsetData* Build() {
  auto* data = new TSimpleRowsetData();
  data->AddRef();
  data->Columns().AddBookmark("Bookmark", DBTYPE_I4);
  for (const TColumnSpec& spec : Specs) data->Columns().Add(spec.Name, spec.Type, spec.Size, 0, spec.Precision, spec.Scale);
  data->Prepare();
  TOleVariant keys[Cells];
  for (size_t i = 0; i < Cells; ++i) keys[i] = TOleVariant::FromI4(LONG(i + 1));
  const DB_NUMERIC amount{18, 2, 1, {0x39, 0x30}};
  const DBTIMESTAMP stamp{2024, 5, 17, 13, 45, 30, 0};
  for (ULONG r = 0; r < Rows; ++r) {
    data->AppendRow();
    const int32_t id = int32_t(r);
    const double rate = r * 0.5;
    const int16_t small = int16_t(r);
    const int64_t big = int64_t(r) * 1000;
    std::memcpy(data->LocateValue(keys[0], true), &id, 4);
    std::memcpy(data->LocateValue(keys[1], true), "A customer name of some length", 31);
    std::memcpy(data->LocateValue(keys[2], true), &amount, sizeof(amount));
    std::memcpy(data->LocateValue(keys[3], true), &stamp, sizeof(stamp));
    std::memcpy(data->LocateValue(keys[4], true), &rate, 8);
    std::memcpy(data->LocateValue(keys[5], true), "CODE-12", 8);
    std::memcpy(data->LocateValue(keys[6], true), &small, 2);
    std::memcpy(data->LocateValue(keys[7], true), &big, 8);
  }
  data->Reset();
  return data;
}

void BM_Build(benchmark::State& state) {
  for (auto _ : state) {
    const size_t before = ResidentBytes();
    TSimpleRowsetData* data = Build();
    const size_t after = ResidentBytes();
    state.counters["resident_MB"] = double(after - before) / 1e6;
    state.counters["rows_x_rowsize_MB"] = double(Rows) * data->RowSize() / 1e6;
    state.counters["row_size"] = data->RowSize();
    data->Release();
  }
  state.counters["ns_per_row"] =
      benchmark::Counter(double(state.iterations()) * Rows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<DBBINDING> Bindings() { return zib::bench::CellBindings(Specs, ValueRoom); }

void BM_CopyLoop(benchmark::State& state) {
  TSimpleRowsetData* data = Build();
  std::vector<BYTE> consumer(Cells * CellRoom);
  const std::vector<DBBINDING> bindings = Bindings();
  for (auto _ : state) {
    for (ULONG r = 0; r < Rows; ++r) {
      const BYTE* row = data->GetRowBuffer(data->RowDataAt(r));
      for (size_t i = 0; i < Cells; ++i) {
        const DBLENGTH length = Specs[i].Size;
        const DBSTATUS status = DBSTATUS_S_OK;
        std::memcpy(consumer.data() + bindings[i].obValue, row + data->ColumnOffset(i + 1), Specs[i].Size);
        std::memcpy(consumer.data() + bindings[i].obLength, &length, sizeof(length));
        std::memcpy(consumer.data() + bindings[i].obStatus, &status, sizeof(status));
      }
      benchmark::ClobberMemory();
    }
  }
  state.counters["ns_per_row"] =
      benchmark::Counter(double(state.iterations()) * Rows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  data->Release();
}

void BM_ReadThroughRowset(benchmark::State& state) {
  TSimpleRowsetData* data = Build();
  auto* rowset = new TOleDbRowset();
  rowset->Initialize();
  rowset->AddRef();
  rowset->SetFeatures(TOleDbRowset::rfBookmarks);
  rowset->AttachData(data);
  data->Release();
  IRowset* rows = static_cast<IRowset*>(static_cast<IRowsetScroll*>(rowset));
  const std::vector<DBBINDING> bindings = Bindings();
  HACCESSOR accessor = 0;
  rowset->CreateAccessor(DBACCESSOR_ROWDATA, bindings.size(), bindings.data(), 0, &accessor, nullptr);
  std::vector<BYTE> consumer(Cells * CellRoom);
  HROW handles[Batch];
  for (auto _ : state) {
    rows->RestartPosition(DB_NULL_HCHAPTER);
    for (;;) {
      HROW* p = handles;
      DBCOUNTITEM obtained = 0;
      rows->GetNextRows(DB_NULL_HCHAPTER, 0, Batch, &obtained, &p);
      for (DBCOUNTITEM i = 0; i < obtained; ++i) rows->GetData(handles[i], accessor, consumer.data());
      if (obtained) rows->ReleaseRows(obtained, handles, nullptr, nullptr, nullptr);
      if (obtained < Batch) break;
    }
  }
  state.counters["ns_per_row"] =
      benchmark::Counter(double(state.iterations()) * Rows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  rowset->ReleaseAccessor(accessor, nullptr);
  rowset->Release();
}

BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CopyLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadThroughRowset)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
