// A ten-column row (I4, I2, I8, R8, NUMERIC, DBTIMESTAMP, DATE, STR, WSTR,
// BYTES) moved from a row buffer into a consumer buffer through an accessor:
// every column bound to its own type, and every column bound to DBTYPE_WSTR;
// beside a plain copy of the same values into the same consumer layout (value,
// length, status). Counters give the time and the heap allocations per cell.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "OleDbProv.h"
#include "allocation_count.h"
#include "bench_columns.h"
#include "objbase.h"

namespace {

// The benchmarks run on the main thread; the runtime stays initialised for the process.
const HRESULT ComReady = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

using zib::bench::TColumnSpec;
using zib::bench::gAllocations;

constexpr TColumnSpec Specs[] = {
    {"I4", DBTYPE_I4, 4, 0, 0},           {"I2", DBTYPE_I2, 2, 0, 0},
    {"I8", DBTYPE_I8, 8, 0, 0},           {"R8", DBTYPE_R8, 8, 0, 0},
    {"NUMERIC", DBTYPE_NUMERIC, 19, 18, 2}, {"DBTIMESTAMP", DBTYPE_DBTIMESTAMP, 16, 0, 0},
    {"DATE", DBTYPE_DATE, 8, 0, 0},       {"STR", DBTYPE_STR, 41, 0, 0},
    {"WSTR", DBTYPE_WSTR, 62, 0, 0},      {"BYTES", DBTYPE_BYTES, 16, 0, 0},
};
constexpr size_t Cells = std::size(Specs);

// One row buffer laid out like a buffered row: values one after another.
class TBenchRowsetData : public TOleDbRowsetData {
 public:
  TBenchRowsetData() {
    for (const TColumnSpec& spec : Specs) Columns().Add(spec.Name, spec.Type, spec.Size, 0, spec.Precision, spec.Scale);
    size_t offset = 0;
    for (size_t i = 0; i < Cells; ++i) {
      Offsets[i] = offset;
      offset += Specs[i].Size;
    }
    Row.assign(offset, 0);
    Put(0, int32_t(123456));
    Put(1, int16_t(-321));
    Put(2, int64_t(9876543210));
    Put(3, 3.14159);
    DB_NUMERIC amount{18, 2, 1, {0x39, 0x30}};
    Put(4, amount);
    Put(5, DBTIMESTAMP{2024, 5, 17, 13, 45, 30, 500000000});
    Put(6, 45429.5);
    std::memcpy(Cell(7), "The quick brown fox jumps", 25);
    std::memcpy(Cell(8), u"over the lazy dog again", 23 * 2);
    for (int i = 0; i < 16; ++i) static_cast<BYTE*>(Cell(9))[i] = BYTE(i * 7);
  }
  BYTE* Cell(size_t i) { return Row.data() + Offsets[i]; }
  template <class T>
  void Put(size_t i, const T& value) {
    std::memcpy(Cell(i), &value, sizeof(T));
  }

  void GetColumnBuffer(TOleDbTransferKind, uint32_t, TOleDbColumnBuffer& buffer, const TOleDbColumn& column) override {
    buffer.Data = Cell(column.Index);
    buffer.Size = column.Size;
    buffer.IsNull = false;
  }
  TOleDbCursorState MoveCursor(TOleDbCursorMove, DBROWCOUNT) override { return csBOF; }
  TOleDbCursorState GetCurrentRow(TOleDbRowHandle&) override { return csBOF; }

  std::vector<BYTE> Row;
  size_t Offsets[Cells];
};

// Consumer layout per cell: value, then the length, then the status.
constexpr size_t ValueRoom = 128;
constexpr size_t CellRoom = zib::bench::CellRoom(ValueRoom);

std::vector<DBBINDING> Bindings(bool allWstr) { return zib::bench::CellBindings(Specs, ValueRoom, allWstr); }

void ReportPerCell(benchmark::State& state, long allocations) {
  state.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(state.iterations() * Cells),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_cell"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * Cells);
}

void BM_PlainCopy(benchmark::State& state) {
  TBenchRowsetData* data = new TBenchRowsetData();
  data->AddRef();
  std::vector<BYTE> consumer(Cells * CellRoom);
  const std::vector<DBBINDING> bindings = Bindings(false);
  long before = gAllocations;
  for (auto _ : state) {
    for (size_t i = 0; i < Cells; ++i) {
      const DBBINDING& b = bindings[i];
      const DBLENGTH length = Specs[i].Size;
      const DBSTATUS status = DBSTATUS_S_OK;
      std::memcpy(consumer.data() + b.obValue, data->Cell(i), Specs[i].Size);
      std::memcpy(consumer.data() + b.obLength, &length, sizeof(length));
      std::memcpy(consumer.data() + b.obStatus, &status, sizeof(status));
    }
    benchmark::ClobberMemory();
  }
  ReportPerCell(state, gAllocations - before);
  data->Release();
}

void RowToAccessor(benchmark::State& state, bool allWstr) {
  TBenchRowsetData* data = new TBenchRowsetData();
  data->AddRef();
  TOleDbAccessors accessors;
  const std::vector<DBBINDING> bindings = Bindings(allWstr);
  TOleDbAccessor* accessor = accessors.Create(DBACCESSOR_ROWDATA, 0, bindings.data(), bindings.size());
  std::vector<BYTE> consumer(Cells * CellRoom);
  if (data->GetRowToAccessor(tkCurrent, 0, consumer.data(), *accessor) != S_OK) state.SkipWithError("transfer failed");
  long before = gAllocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(data->GetRowToAccessor(tkCurrent, 0, consumer.data(), *accessor));
    benchmark::ClobberMemory();
  }
  ReportPerCell(state, gAllocations - before);
  data->Release();
}

void BM_OwnTypes(benchmark::State& state) { RowToAccessor(state, false); }
void BM_AllWstr(benchmark::State& state) { RowToAccessor(state, true); }

BENCHMARK(BM_PlainCopy);
BENCHMARK(BM_OwnTypes);
BENCHMARK(BM_AllWstr);

}  // namespace

BENCHMARK_MAIN();
