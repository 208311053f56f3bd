// The progress line shown on a terminal's standard error while a long result
// is read: rows so far and the rate, first after a delay, then at most a few
// times a second, and erased at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zibsql {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ProgressLine(Clock::time_point start, Clock::duration delay = std::chrono::seconds(1),
                        Clock::duration interval = std::chrono::milliseconds(250));
  // The text to write after `rows` rows at `now`, when an update is due.
  std::optional<std::string> Update(uint64_t rows, Clock::time_point now);
  // The text that erases the line; empty when nothing was shown.
  std::string Finish() const;

 private:
  Clock::time_point start_;
  Clock::duration delay_;
  Clock::duration interval_;
  std::optional<Clock::time_point> shown_;
};

// "12,345 rows read, 4,567 rows/s"
std::string ProgressText(uint64_t rows, double seconds);

}  // namespace zibsql
