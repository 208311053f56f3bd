#include "paired_runs.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace zib::bench {

namespace {

double CPUMilliseconds(TCpuClock Clock) {
  timespec t{};
  clock_gettime(Clock == TCpuClock::Thread ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double WallMilliseconds() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TSpan Measure(const std::function<int64_t()>& Run, TCpuClock Clock) {
  const double wall0 = WallMilliseconds(), cpu0 = CPUMilliseconds(Clock);
  benchmark::DoNotOptimize(Run());
  return {WallMilliseconds() - wall0, CPUMilliseconds(Clock) - cpu0};
}

}  // namespace

TPair MeasurePair(const std::function<int64_t()>& Library, const std::function<int64_t()>& Measured,
                  TCpuClock Clock, const std::function<void()>& Setup) {
  TPair pair{};
  if (Setup) Setup();
  pair.Library = Measure(Library, Clock);
  if (Setup) Setup();
  pair.Measured = Measure(Measured, Clock);
  return pair;
}

void PrintPair(nlohmann::json Fields, const TPair& Pair, TCpuClock Clock, bool CompareWall) {
  Fields["clock"] = CompareWall ? "wall" : Clock == TCpuClock::Thread ? "thread CPU" : "process CPU";
  Fields["library_ms"] = CompareWall ? Pair.Library.Wall : Pair.Library.CPU;
  Fields["provider_ms"] = CompareWall ? Pair.Measured.Wall : Pair.Measured.CPU;
  Fields["library_wall_ms"] = Pair.Library.Wall;
  Fields["provider_wall_ms"] = Pair.Measured.Wall;
  std::printf("%s\n", Fields.dump().c_str());
  std::fflush(stdout);
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

void PairedRuns(const char* What, int Pairs, const std::function<int64_t()>& Library,
                const std::function<int64_t()>& Measured, TCpuClock Clock, const std::function<void()>& Setup) {
  std::vector<double> wallRatios, cpuRatios, libraryCPU, measuredCPU, libraryWall, measuredWall;
  for (int i = 0; i < Pairs; ++i) {
    const auto [library, measured] = MeasurePair(Library, Measured, Clock, Setup);
    wallRatios.push_back(measured.Wall / library.Wall);
    cpuRatios.push_back(measured.CPU / library.CPU);
    libraryWall.push_back(library.Wall);
    libraryCPU.push_back(library.CPU);
    measuredWall.push_back(measured.Wall);
    measuredCPU.push_back(measured.CPU);
  }
  std::printf("%s, paired runs (%d): library loop %.1f ms real, %.1f ms CPU; measured %.1f ms real, %.1f ms CPU; "
              "median ratio real %.3f, CPU %.3f\n",
              What, Pairs, Median(libraryWall), Median(libraryCPU), Median(measuredWall), Median(measuredCPU),
              Median(wallRatios), Median(cpuRatios));
}

}  // namespace zib::bench
