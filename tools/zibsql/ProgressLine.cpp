/*
 * Builds the progress text and decides when it is shown. Update returns nothing before the delay,
 * or within the interval after the last shown update. Finish erases the line only if Update showed
 * it.
 */
#include "ProgressLine.h"

namespace zibsql {

namespace {

std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Puts a comma before each group of three digits counted from the right: 1234567 gives
    // "1,234,567".
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string ProgressText(uint64_t rows, double seconds) {
  std::string text = Grouped(rows) + (rows == 1 ? " row read" : " rows read");
  // The rate is rounded to nearest: 10 rows in 4 seconds gives 2.5 + 0.5, shown as "3 rows/s".
  if (seconds > 0) text += ", " + Grouped(static_cast<uint64_t>(static_cast<double>(rows) / seconds + 0.5)) + " rows/s";
  return text;
}

ProgressLine::ProgressLine(Clock::time_point start, Clock::duration delay, Clock::duration interval)
    : start_(start), delay_(delay), interval_(interval) {}

std::optional<std::string> ProgressLine::Update(uint64_t rows, Clock::time_point now) {
  if (now - start_ < delay_) return std::nullopt;
  if (shown_ && now - *shown_ < interval_) return std::nullopt;
  shown_ = now;
  double seconds = std::chrono::duration<double>(now - start_).count();
  // \r returns to the line's start, ESC[K clears what a longer text left.
  return "\r" + ProgressText(rows, seconds) + "\x1b[K";
}

std::string ProgressLine::Finish() const { return shown_ ? "\r\x1b[K" : ""; }

}  // namespace zibsql
