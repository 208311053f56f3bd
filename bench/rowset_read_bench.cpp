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

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBStatus.h"
#include "IBTransaction.h"
#include "TestDatabase.h"
#include "uZIBProvi.h"
#include "zibtext.h"

namespace {

constexpr int Rows = 1000000;
constexpr DBROWCOUNT Batch = 1000;
constexpr const char* Query = "select id, name, amount, stamp, ratio, code, small, big from r";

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
  std::unique_ptr<zib::test::TestDatabase> File;
  // The library loop's own connection.
  std::unique_ptr<TIBDatabase> Database;
  TIBTransaction* Transaction = nullptr;
  TComServer* Server = nullptr;
  IOpenRowset* Session = nullptr;
  IDBInitialize* Datasource = nullptr;

  // Both connections end before the database is dropped.
  ~TFixture() {
    Session->Release();
    Datasource->Release();
    delete Server;
    Transaction->Commit();
    Database.reset();
    ReleaseOleDbDataConvert();
  }

  TFixture() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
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

    Server = new TComServer("ZIBProviderBench", reinterpret_cast<const void*>(&Check));
    auto* factory = new TOleDbDatasourceFactory(Server, &TZIBProviderClass, CLSID_ZIBProvider, "ZIBProvider",
                                                "ZIBProvider", tmApartment);
    Check(factory->CreateInstance(nullptr, IID_IDBInitialize, reinterpret_cast<void**>(&Datasource)) == S_OK,
          "creating the data source");
    IDBProperties* properties = nullptr;
    Check(Datasource->QueryInterface(IID_IDBProperties, reinterpret_cast<void**>(&properties)) == S_OK,
          "IDBProperties");
    const std::u16string path = zib::Utf8ToUtf16(File->Path());
    DBPROP prop{};
    prop.dwPropertyID = DBPROP_INIT_DATASOURCE;
    prop.vValue.vt = VT_BSTR;
    prop.vValue.bstrVal = SysAllocString(path.c_str());
    DBPROPSET set{&prop, 1, DBPROPSET_DBINIT};
    Check(properties->SetProperties(1, &set) == S_OK, "setting the data source");
    VariantClear(&prop.vValue);
    properties->Release();
    Check(Datasource->Initialize() == S_OK, "connecting");
    IDBCreateSession* create = nullptr;
    Check(Datasource->QueryInterface(IID_IDBCreateSession, reinterpret_cast<void**>(&create)) == S_OK,
          "IDBCreateSession");
    Check(create->CreateSession(nullptr, IID_IOpenRowset, reinterpret_cast<IUnknown**>(&Session)) == S_OK,
          "creating the session");
    create->Release();
  }
};

std::unique_ptr<TFixture> TheFixture;

TFixture& Fixture() {
  if (!TheFixture) TheFixture = std::make_unique<TFixture>();
  return *TheFixture;
}

void CheckStatus(ISC_STATUS Status) { Check(Status == 0, "a client library call"); }

// The library's loop: its own descriptor area and buffers, every value's bytes read.
int64_t ReadThroughLibrary() {
  const TIBEntryPoints& lib = ClientLibrary();
  TFixture& f = Fixture();
  std::vector<char> area(XSQLDA_LENGTH(8));
  auto* sqlda = reinterpret_cast<XSQLDA*>(area.data());
  sqlda->version = SQLDA_VERSION1;
  sqlda->sqln = 8;
  isc_stmt_handle statement = 0;
  CheckStatus(lib.isc_dsql_alloc_statement2(StatusVector(), f.Database->HandleAddress(), &statement));
  CheckStatus(lib.isc_dsql_prepare(StatusVector(), f.Transaction->HandleAddress(), &statement, 0, Query, 3, sqlda));
  std::vector<std::vector<char>> buffers(8);
  std::vector<short> indicators(8);
  for (int i = 0; i < 8; ++i) {
    XSQLVAR& v = sqlda->sqlvar[i];
    buffers[size_t(i)].resize(size_t(v.sqllen) + 2);
    v.sqldata = buffers[size_t(i)].data();
    v.sqlind = &indicators[size_t(i)];
  }
  CheckStatus(lib.isc_dsql_execute(StatusVector(), f.Transaction->HandleAddress(), &statement, 3, nullptr));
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
          sum += int64_t(text.size());
          break;
        }
        case SQL_TEXT:
          text.assign(data, size_t(v.sqllen));
          sum += int64_t(text.size());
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
          sum += int64_t(x);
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
  CheckStatus(lib.isc_dsql_free_statement(StatusVector(), &statement, DSQL_drop));
  return sum;
}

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
    auto provider = Medians["BM_ReadProviderRowset"];
    if (library.first <= 0 || library.second <= 0) return;
    std::printf("\nmedians, %d rows x 8 columns:\n", Rows);
    std::printf("  real time: library loop %.1f ms, provider %.1f ms, ratio %.3f\n", library.first, provider.first,
                provider.first / library.first);
    std::printf("  CPU time:  library loop %.1f ms, provider %.1f ms, ratio %.3f\n", library.second, provider.second,
                provider.second / library.second);
  }
  std::map<std::string, std::pair<double, double>> Medians;
};

double ThreadCPUMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double WallMilliseconds() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PairedRuns(int pairs) {
  std::vector<double> wallRatios, cpuRatios, libraryCPU, providerCPU;
  for (int i = 0; i < pairs; ++i) {
    double wall0 = WallMilliseconds(), cpu0 = ThreadCPUMilliseconds();
    benchmark::DoNotOptimize(ReadThroughLibrary());
    double wall1 = WallMilliseconds(), cpu1 = ThreadCPUMilliseconds();
    benchmark::DoNotOptimize(ReadThroughProvider());
    double wall2 = WallMilliseconds(), cpu2 = ThreadCPUMilliseconds();
    wallRatios.push_back((wall2 - wall1) / (wall1 - wall0));
    cpuRatios.push_back((cpu2 - cpu1) / (cpu1 - cpu0));
    libraryCPU.push_back(cpu1 - cpu0);
    providerCPU.push_back(cpu2 - cpu1);
  }
  std::printf("paired runs (%d): CPU time library loop %.1f ms, provider %.1f ms; median ratio CPU %.3f, real %.3f\n",
              pairs, Median(libraryCPU), Median(providerCPU), Median(cpuRatios), Median(wallRatios));
}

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
  IColumnsInfo* info = nullptr;
  Check(rowset->QueryInterface(IID_IColumnsInfo, reinterpret_cast<void**>(&info)) == S_OK, "IColumnsInfo");
  DBORDINAL count = 0;
  DBCOLUMNINFO* columns = nullptr;
  OLECHAR* names = nullptr;
  Check(info->GetColumnInfo(&count, &columns, &names) == S_OK, "GetColumnInfo");
  DBLENGTH rowSize = 8;
  for (DBORDINAL i = 0; i < count; ++i) rowSize += columns[i].ulColumnSize;
  CoTaskMemFree(columns);
  CoTaskMemFree(names);
  info->Release();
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
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PairedRuns(3);
  TheFixture.reset();
  benchmark::Shutdown();
  return 0;
}
