// Paired timing for the benchmarks that compare a way of doing a job with the
// client library's own loop: both run one right after the other, so that both
// meet the same load on a shared machine, and the medians of the pairs'
// figures are printed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zib::bench {

// Which CPU time a run is charged: the calling thread's, or the whole
// process's (the embedded engine does part of its writing in threads of its own).
enum class TCpuClock { Thread, Process };

double Median(std::vector<double> Values);

// The time of one run: real and CPU milliseconds.
struct TSpan {
  double Wall, CPU;
};

// One run of Library, then one of Measured.
struct TPair {
  TSpan Library, Measured;
};

// Runs Library and then Measured once each (Setup, when given, before each,
// outside the measured time).
TPair MeasurePair(const std::function<int64_t()>& Library, const std::function<int64_t()>& Measured,
                  TCpuClock Clock, const std::function<void()>& Setup = {});

// Prints Fields and the pair as one line of JSON for the comparison script:
// "clock" names the figure compared ("thread CPU", "process CPU" or "wall"),
// "library_ms" and "provider_ms" are both runs on that clock, and
// "library_wall_ms" and "provider_wall_ms" their real times.
void PrintPair(nlohmann::json Fields, const TPair& Pair, TCpuClock Clock, bool CompareWall);

// Pairs runs of Library and Measured (Setup, when given, runs before each run,
// outside the measured time) and prints the medians and their ratios.
void PairedRuns(const char* What, int Pairs, const std::function<int64_t()>& Library,
                const std::function<int64_t()>& Measured, TCpuClock Clock, const std::function<void()>& Setup = {});

}  // namespace zib::bench
