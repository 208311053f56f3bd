// What the read benchmarks share: the 8-column table (1,000,000 rows unless
// asked otherwise) made inside an embedded or a server database, a connection
// of the client layer to it, the client library's own isc_dsql_fetch loop over
// it, and the reporting of a read's time beside that loop's.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "IBDatabase.h"
#include "IBTransaction.h"
#include "TestDatabase.h"

namespace zib::bench {

inline constexpr int Rows = 1000000;
inline constexpr const char* Query = "select id, name, amount, stamp, ratio, code, small, big from r";

enum class TEngine { Embedded, Server };

// "embedded" or "server"; the engine named so (throws std::invalid_argument
// for other names).
const char* EngineName(TEngine Engine);
TEngine EngineNamed(std::string_view Name);

// A database file a benchmark works on, and the engine that opens it.
struct TTarget {
  TEngine Engine = TEngine::Embedded;
  std::string Path;

  // The path, or the loopback server's prefix and the path.
  std::string ConnectionString() const;
  std::string User() const;
  // Empty for the embedded engine.
  std::string Password() const;
};

// Makes the table's RowCount rows inside the engine in one statement.
std::string TableScript(int RowCount = Rows);

// A new database of Engine holding the table of RowCount rows.
zib::test::TestDatabase MakeTable(TEngine Engine, int RowCount);

// A connection of the client layer to the table's database, with a started
// transaction (owned by the database).
struct TLibraryConnection {
  // Set when the connection made the database itself.
  std::unique_ptr<zib::test::TestDatabase> File;
  std::unique_ptr<TIBDatabase> Database;
  TIBTransaction* Transaction = nullptr;

  // To a new embedded database of Rows rows.
  TLibraryConnection();
  explicit TLibraryConnection(const TTarget& Target);
};

// The library's loop: its own descriptor area and buffers, every value's
// bytes read. Returns a sum of the values so that none is optimised away.
int64_t ReadThroughLibrary(TLibraryConnection& Connection);

// Keeps the medians of the benchmark named Baseline and of the one named
// Other and prints their ratios at the end: the CPU time is the steadier
// figure on a busy machine.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  TRatioReporter(std::string Baseline, std::string BaselineLabel, std::string Other, std::string OtherLabel);
  void ReportRuns(const std::vector<Run>& Reports) override;
  void Finalize() override;

 private:
  std::string Baseline, BaselineLabel, Other, OtherLabel;
  std::map<std::string, std::pair<double, double>> Medians;
};

// The library loop and the other read one right after the other, so that both
// meet the same load on a shared machine; prints the medians of the pairs'
// figures.
void PairedRuns(int Pairs, const std::function<int64_t()>& Library, const std::function<int64_t()>& Other,
                const char* OtherLabel);

}  // namespace zib::bench
