// Paired timing for the benchmarks that compare a way of doing a job with the
// client library's own loop: both run one right after the other, so that both
// meet the same load on a shared machine, and the medians of the pairs'
// figures are printed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace zib::bench {

// Which CPU time a run is charged: the calling thread's, or the whole
// process's (the embedded engine does part of its writing in threads of its own).
enum class TCpuClock { Thread, Process };

double Median(std::vector<double> Values);

// Pairs runs of Library and Measured (Setup, when given, runs before each run,
// outside the measured time) and prints the medians and their ratios.
void PairedRuns(const char* What, int Pairs, const std::function<int64_t()>& Library,
                const std::function<int64_t()>& Measured, TCpuClock Clock, const std::function<void()>& Setup = {});

}  // namespace zib::bench
