// A ten-column row of mixed types converted both ways through IDataConvert:
// from fetched VARIANTs into the row's column types, from the row into the
// consumer's binding types, and from consumer text back into the row; each
// beside a plain copy of the same bytes. Counters give the time per cell and
// the heap allocations per cell made through operator new.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_count.h"
#include "msdadc.h"
#include "objbase.h"

namespace {

using zib::bench::gAllocations;

constexpr DBLENGTH kTextRoom = 82;  // 40 characters and the terminator

// One column of the row: its type and the room its value takes.
struct Column {
  DBTYPE Type;
  DBLENGTH Size;
};

constexpr Column kColumns[] = {
    {DBTYPE_I4, 4},           {DBTYPE_I8, 8},     {DBTYPE_R8, 8},    {DBTYPE_NUMERIC, sizeof(DB_NUMERIC)},
    {DBTYPE_DBTIMESTAMP, 16}, {DBTYPE_WSTR, kTextRoom}, {DBTYPE_STR, 41}, {DBTYPE_BYTES, 16},
    {DBTYPE_I2, 2},           {DBTYPE_BOOL, 2},
};
constexpr size_t kCells = std::size(kColumns);

// The binding type a consumer typically asks for each column.
constexpr DBTYPE kBindings[kCells] = {DBTYPE_I4,   DBTYPE_I8,    DBTYPE_R8,   DBTYPE_NUMERIC, DBTYPE_DBTIMESTAMP,
                                      DBTYPE_WSTR, DBTYPE_STR,   DBTYPE_BYTES, DBTYPE_I4,     DBTYPE_WSTR};

struct Row {
  Row() {
    for (size_t i = 0; i < kCells; ++i) {
      Offsets[i] = Bytes.size();
      Bytes.resize(Bytes.size() + ((kColumns[i].Size + 7) & ~DBLENGTH(7)));
    }
  }
  void* Cell(size_t i) { return Bytes.data() + Offsets[i]; }
  std::vector<BYTE> Bytes;
  size_t Offsets[kCells];
  DBLENGTH Lengths[kCells] = {};
};

IDataConvert* Converter() {
  static IDataConvert* converter = [] {
    IDataConvert* c = nullptr;
    // The benchmarks run on this thread; the runtime stays initialised for the process.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CoCreateInstance(CLSID_OLEDB_CONVERSIONLIBRARY, nullptr, CLSCTX_INPROC_SERVER, IID_IDataConvert,
                     reinterpret_cast<void**>(&c));
    return c;
  }();
  return converter;
}

// The fetched values: what the client layer hands over, as VARIANTs.
std::vector<VARIANT> FetchedValues() {
  std::vector<VARIANT> values(kCells);
  for (VARIANT& v : values) VariantInit(&v);
  values[0].vt = VT_I4, values[0].lVal = 123456;
  values[1].vt = VT_I8, values[1].llVal = 1234567890123;
  values[2].vt = VT_R8, values[2].dblVal = 3.14159265358979;
  values[3].vt = VT_DECIMAL, values[3].decVal.scale = 4, values[3].decVal.Lo64 = 123456789;
  values[4].vt = VT_DATE, values[4].date = 45351.573;
  values[5].vt = VT_BSTR, values[5].bstrVal = SysAllocString(u"Maria da Conceição Ferreira");
  values[6].vt = VT_BSTR, values[6].bstrVal = SysAllocString(u"Rua das Flores, 12");
  values[7].vt = VT_BSTR, values[7].bstrVal = SysAllocString(u"00112233445566778899AABBCCDDEEFF");
  values[8].vt = VT_I2, values[8].iVal = -42;
  values[9].vt = VT_BOOL, values[9].boolVal = VARIANT_TRUE;
  return values;
}

// A row filled from the fetched values.
Row FilledRow() {
  Row row;
  std::vector<VARIANT> values = FetchedValues();
  for (size_t i = 0; i < kCells; ++i) {
    DBSTATUS status;
    Converter()->DataConvert(DBTYPE_VARIANT, kColumns[i].Type, sizeof(VARIANT), &row.Lengths[i], &values[i],
                             row.Cell(i), kColumns[i].Size, DBSTATUS_S_OK, &status, 18, 4, 0);
    VariantClear(&values[i]);
  }
  return row;
}

void ReportPerCell(benchmark::State& state, long allocations) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCells));
  state.counters["ns_per_cell"] = benchmark::Counter(static_cast<double>(state.iterations() * kCells),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_cell"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * kCells);
}

void BM_PlainCopy(benchmark::State& state) {
  Row source = FilledRow(), target;
  long before = gAllocations;
  for (auto _ : state) {
    for (size_t i = 0; i < kCells; ++i) std::memcpy(target.Cell(i), source.Cell(i), kColumns[i].Size);
    benchmark::DoNotOptimize(target.Bytes.data());
    benchmark::ClobberMemory();
  }
  ReportPerCell(state, gAllocations - before);
}

void BM_VariantToRow(benchmark::State& state) {
  std::vector<VARIANT> values = FetchedValues();
  Row row;
  IDataConvert* converter = Converter();
  long before = gAllocations;
  for (auto _ : state) {
    for (size_t i = 0; i < kCells; ++i) {
      DBSTATUS status;
      converter->DataConvert(DBTYPE_VARIANT, kColumns[i].Type, sizeof(VARIANT), &row.Lengths[i], &values[i],
                             row.Cell(i), kColumns[i].Size, DBSTATUS_S_OK, &status, 18, 4, 0);
    }
    benchmark::ClobberMemory();
  }
  ReportPerCell(state, gAllocations - before);
  for (VARIANT& v : values) VariantClear(&v);
}

// The row into the consumer's bindings of `kBindings`, or every column as `type`.
void RowToBindings(benchmark::State& state, const DBTYPE* bindings) {
  Row row = FilledRow(), consumer;
  IDataConvert* converter = Converter();
  long before = gAllocations;
  for (auto _ : state) {
    for (size_t i = 0; i < kCells; ++i) {
      DBSTATUS status;
      DBLENGTH length;
      converter->DataConvert(kColumns[i].Type, bindings[i], row.Lengths[i], &length, row.Cell(i), consumer.Cell(i),
                             kColumns[i].Size, DBSTATUS_S_OK, &status, 18, 4, 0);
    }
    benchmark::ClobberMemory();
  }
  ReportPerCell(state, gAllocations - before);
}

void BM_RowToConsumerBindings(benchmark::State& state) { RowToBindings(state, kBindings); }

void BM_RowToWstr(benchmark::State& state) {
  Row row = FilledRow();
  std::vector<char16_t> text(64 * kCells);
  IDataConvert* converter = Converter();
  long before = gAllocations;
  for (auto _ : state) {
    for (size_t i = 0; i < kCells; ++i) {
      DBSTATUS status;
      DBLENGTH length;
      converter->DataConvert(kColumns[i].Type, DBTYPE_WSTR, row.Lengths[i], &length, row.Cell(i), &text[64 * i],
                             128, DBSTATUS_S_OK, &status, 0, 0, 0);
    }
    benchmark::ClobberMemory();
  }
  ReportPerCell(state, gAllocations - before);
}

void BM_RowToVariant(benchmark::State& state) {
  Row row = FilledRow();
  VARIANT values[kCells];
  IDataConvert* converter = Converter();
  long before = gAllocations;
  for (auto _ : state) {
    for (size_t i = 0; i < kCells; ++i) {
      DBSTATUS status;
      DBLENGTH length;
      converter->DataConvert(kColumns[i].Type, DBTYPE_VARIANT, row.Lengths[i], &length, row.Cell(i), &values[i],
                             sizeof(VARIANT), DBSTATUS_S_OK, &status, 0, 0, 0);
    }
    benchmark::ClobberMemory();
    state.PauseTiming();
    for (VARIANT& v : values) VariantClear(&v);
    state.ResumeTiming();
  }
  ReportPerCell(state, gAllocations - before);
}

// Consumer text (parameters or changed values bound as WSTR) into the row.
void BM_WstrToRow(benchmark::State& state) {
  Row row = FilledRow();
  std::vector<char16_t> text(64 * kCells);
  std::vector<DBLENGTH> lengths(kCells);
  IDataConvert* converter = Converter();
  for (size_t i = 0; i < kCells; ++i) {
    DBSTATUS status;
    converter->DataConvert(kColumns[i].Type, DBTYPE_WSTR, row.Lengths[i], &lengths[i], row.Cell(i), &text[64 * i],
                           128, DBSTATUS_S_OK, &status, 0, 0, 0);
  }
  long before = gAllocations;
  for (auto _ : state) {
    for (size_t i = 0; i < kCells; ++i) {
      DBSTATUS status;
      DBLENGTH length;
      converter->DataConvert(DBTYPE_WSTR, kColumns[i].Type, lengths[i], &length, &text[64 * i], row.Cell(i),
                             kColumns[i].Size, DBSTATUS_S_OK, &status, 18, 4, 0);
    }
    benchmark::ClobberMemory();
  }
  ReportPerCell(state, gAllocations - before);
}

BENCHMARK(BM_PlainCopy);
BENCHMARK(BM_VariantToRow);
BENCHMARK(BM_RowToConsumerBindings);
BENCHMARK(BM_RowToWstr);
BENCHMARK(BM_RowToVariant);
BENCHMARK(BM_WstrToRow);

}  // namespace

BENCHMARK_MAIN();
