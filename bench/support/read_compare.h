// What the read benchmarks share: the 1,000,000-row x 8-column table made
// inside an embedded database, a connection of the client layer to it, the
// client library's own isc_dsql_fetch loop over it, and the reporting of a
// read's time beside that loop's.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IBDatabase.h"
#include "IBTransaction.h"
#include "TestDatabase.h"

namespace zib::bench {

inline constexpr int Rows = 1000000;
inline constexpr const char* Query = "select id, name, amount, stamp, ratio, code, small, big from r";

// Makes the table's rows inside the engine in one statement.
extern const char* const TableScript;

// The embedded database made from TableScript, and a connection of the client
// layer to it with a started transaction (owned by the database).
struct TLibraryConnection {
  std::unique_ptr<zib::test::TestDatabase> File;
  std::unique_ptr<TIBDatabase> Database;
  TIBTransaction* Transaction = nullptr;

  TLibraryConnection();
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
