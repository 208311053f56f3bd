// The full read of the 8-column table as a consumer does it: a command with
// "select * from r" executed for an IRowset, GetNextRows in batches, GetData
// of every column (bound to its own type, or every column to DBTYPE_WSTR) and
// ReleaseRows; beside the client library's own isc_dsql_fetch loop touching
// each value, on the same database one right after the other. One pair a run;
// prints one line of JSON for the comparison script.
//
//   command_read_bench --make --engine server --rows 100000
//       makes the table's database and leaves it: prints {"database": path, ...}
//   command_read_bench --engine E --rows N --database PATH [--binding own|wstr]
//       one library read and one provider read (after a warm-up read of each)
//   command_read_bench --engine E --rows N --database PATH --memory
//       the peak resident memory of a fully read rowset beside rows x row size
//
// Without --database a new database is made and removed afterwards. The
// embedded figures are the thread's CPU time; the server does its work in
// another process, so its figures are real time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_columns.h"
#include "paired_runs.h"
#include "provider_session.h"
#include "read_compare.h"

namespace {

using namespace zib::bench;

constexpr DBROWCOUNT Batch = 1000;
// The room of each consumer cell: the longest column as WSTR (40 characters)
// with its terminator fits.
constexpr size_t ValueRoom = 96;

struct TOptions {
  TEngine Engine = TEngine::Embedded;
  int Rows = zib::bench::Rows;
  std::string Database;
  bool AllWstr = false;
  bool Make = false;
  bool Memory = false;
};

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(std::string(arg) + " needs a value");
      return argv[++i];
    };
    if (arg == "--engine") {
      options.Engine = EngineNamed(value());
    } else if (arg == "--rows") {
      const std::string rows = value();
      size_t used = 0;
      try {
        options.Rows = std::stoi(rows, &used);
      } catch (const std::logic_error&) {
        used = 0;
      }
      if (used != rows.size() || options.Rows <= 0) throw std::invalid_argument("--rows takes a positive number");
    } else if (arg == "--database") {
      options.Database = value();
    } else if (arg == "--binding") {
      const std::string binding = value();
      if (binding != "own" && binding != "wstr") throw std::invalid_argument("--binding is own or wstr");
      options.AllWstr = binding == "wstr";
    } else if (arg == "--make") {
      options.Make = true;
    } else if (arg == "--memory") {
      options.Memory = true;
    } else {
      throw std::invalid_argument("unknown option " + std::string(arg));
    }
  }
  return options;
}

// Each column (not the bookmark) bound to the type the provider describes for
// it, or all to DBTYPE_WSTR, one cell a column.
std::vector<DBBINDING> ColumnBindings(IUnknown* Rowset, bool AllWstr) {
  std::vector<TColumnSpec> specs;
  for (const DBCOLUMNINFO& c : ColumnInfo(Rowset)) {
    if (c.iOrdinal == 0) continue;  // the bookmark
    ULONG size = static_cast<ULONG>(c.ulColumnSize);
    if (c.wType == DBTYPE_STR) size += 1;
    if (c.wType == DBTYPE_WSTR) size = (size + 1) * 2;
    if (size > ValueRoom) {
      std::fprintf(stderr, "column %lu needs %lu bytes\n", static_cast<unsigned long>(c.iOrdinal),
                   static_cast<unsigned long>(size));
      std::abort();
    }
    specs.push_back({"", c.wType, size, c.bPrecision, c.bScale});
  }
  return CellBindings(specs, ValueRoom, AllWstr);
}

// Reads every row of Rowset through an accessor of Bindings, touching each
// cell's status, length and first byte; returns their sum.
int64_t ReadRowset(IRowset* Rowset, const std::vector<DBBINDING>& Bindings, int ExpectedRows) {
  IAccessor* accessor = nullptr;
  CheckHR(Rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void**>(&accessor)), "IAccessor");
  HACCESSOR handle = 0;
  const DBLENGTH rowRoom = Bindings.size() * CellRoom(ValueRoom);
  CheckHR(accessor->CreateAccessor(DBACCESSOR_ROWDATA, Bindings.size(), Bindings.data(), rowRoom, &handle, nullptr),
          "creating the accessor");
  std::vector<HROW> rows(Batch);
  HROW* out = rows.data();
  std::vector<char> buffer(rowRoom);
  int64_t sum = 0, read = 0;
  for (;;) {
    DBCOUNTITEM obtained = 0;
    const HRESULT hr = Rowset->GetNextRows(DB_NULL_HCHAPTER, 0, Batch, &obtained, &out);
    CheckHR(hr, "GetNextRows");
    for (DBCOUNTITEM i = 0; i < obtained; ++i) {
      if (Rowset->GetData(rows[i], handle, buffer.data()) != S_OK) CheckHR(E_FAIL, "GetData of every column");
      for (const DBBINDING& b : Bindings) {
        DBSTATUS status;
        DBLENGTH length;
        std::memcpy(&status, buffer.data() + b.obStatus, sizeof status);
        std::memcpy(&length, buffer.data() + b.obLength, sizeof length);
        sum += int64_t(status) + int64_t(length) + buffer[b.obValue];
      }
    }
    read += int64_t(obtained);
    if (obtained) CheckHR(Rowset->ReleaseRows(obtained, rows.data(), nullptr, nullptr, nullptr), "ReleaseRows");
    if (hr != S_OK) break;
  }
  accessor->ReleaseAccessor(handle, nullptr);
  accessor->Release();
  if (read != ExpectedRows) {
    std::fprintf(stderr, "read %lld rows of %d\n", static_cast<long long>(read), ExpectedRows);
    std::abort();
  }
  return sum;
}

IRowset* Execute(ICommandText* Command) {
  ICommand* command = nullptr;
  CheckHR(Command->QueryInterface(IID_ICommand, reinterpret_cast<void**>(&command)), "ICommand");
  IRowset* rowset = nullptr;
  CheckHR(command->Execute(nullptr, IID_IRowset, nullptr, nullptr, reinterpret_cast<IUnknown**>(&rowset)),
          "Execute");
  command->Release();
  if (!rowset) CheckHR(E_FAIL, "Execute giving a rowset");
  return rowset;
}

// The consumer's whole read: the command made and executed, every row read.
int64_t ReadThroughProvider(TProviderSession& Session, bool AllWstr, int ExpectedRows) {
  ICommandText* command = Session.NewCommand(u"select * from r");
  IRowset* rowset = Execute(command);
  const int64_t sum = ReadRowset(rowset, ColumnBindings(rowset, AllWstr), ExpectedRows);
  rowset->Release();
  command->Release();
  return sum;
}

// The value of a "Vm..." line of /proc/self/status, in MiB.
double StatusMegabytes(const char* Name) {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kilobytes = 0;
  while (status >> key) {
    if (key == Name) {
      status >> kilobytes;
      break;
    }
    status.ignore(1 << 16, '\n');
  }
  return kilobytes / 1024.0;
}

// The rowset fully read and still open: its peak resident memory above what
// the process held before the command ran, beside rows x row size.
void ReportMemory(const TOptions& Options, TProviderSession& Session) {
  ICommandText* command = Session.NewCommand(u"select * from r");
  const double before = StatusMegabytes("VmRSS:");
  // Resets the peak to the present resident memory.
  std::ofstream("/proc/self/clear_refs") << "5";
  IRowset* rowset = Execute(command);
  benchmark::DoNotOptimize(ReadRowset(rowset, ColumnBindings(rowset, Options.AllWstr), Options.Rows));
  const double peak = StatusMegabytes("VmHWM:");
  const DBLENGTH rowSize = RowSize(rowset);
  rowset->Release();
  command->Release();
  nlohmann::json line{{"case", "memory"},
                      {"engine", EngineName(Options.Engine)},
                      {"rows", Options.Rows},
                      {"row_size", rowSize},
                      {"rowset_mib", peak - before},
                      {"rows_mib", double(Options.Rows) * double(rowSize) / (1024.0 * 1024.0)}};
  std::printf("%s\n", line.dump().c_str());
}

int Run(const TOptions& Options) {
  if (Options.Make) {
    zib::test::TestDatabase made = MakeTable(Options.Engine, Options.Rows);
    made.Keep();
    nlohmann::json line{{"database", made.Path()}, {"engine", EngineName(Options.Engine)}, {"rows", Options.Rows}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
  }
  std::unique_ptr<zib::test::TestDatabase> made;
  TTarget target{Options.Engine, Options.Database};
  if (target.Path.empty()) {
    made = std::make_unique<zib::test::TestDatabase>(MakeTable(Options.Engine, Options.Rows));
    target.Path = made->Path();
  }
  {
    TProviderSession session(target);
    if (Options.Memory) {
      {
        // The engine's page cache filled first: on the embedded engine it
        // lives in this process and is not the rowset's.
        TLibraryConnection library(target);
        ReadThroughLibrary(library);
        library.Transaction->Commit();
      }
      ReportMemory(Options, session);
    } else {
      TLibraryConnection library(target);
      // The first reads bring the table's pages into the engine's cache and
      // both paths' code and first allocations into this process, so that
      // neither measured read pays for starting up.
      ReadThroughLibrary(library);
      ReadThroughProvider(session, Options.AllWstr, Options.Rows);
      const bool server = Options.Engine == TEngine::Server;
      const TPair pair = MeasurePair([&] { return ReadThroughLibrary(library); },
                                     [&] { return ReadThroughProvider(session, Options.AllWstr, Options.Rows); },
                                     TCpuClock::Thread, {});
      PrintPair({{"case", Options.AllWstr ? "read wstr" : "read own"},
                 {"engine", EngineName(Options.Engine)},
                 {"rows", Options.Rows}},
                pair, TCpuClock::Thread, server);
      library.Transaction->Commit();
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(ParseOptions(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "command_read_bench: %s\n", e.what());
    return 2;
  }
}
