// Writers of result sets in the output formats. A writer gets Begin, the rows,
// then End; End also follows an error in the middle, so a CSV or JSON result
// is always complete as far as it goes.
#pragma once

#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "OutputFormat.h"
#include "ResultModel.h"

namespace zibsql {

class ResultWriter {
 public:
  virtual ~ResultWriter() = default;
  virtual void Begin(const std::vector<ResultColumn>& columns) = 0;
  virtual void Row(const ResultRow& row) = 0;
  virtual void End() = 0;
};

std::unique_ptr<ResultWriter> MakeResultWriter(OutputFormat format, std::ostream& out);

// Calls End when a result ends, also when an error leaves it early.
class ResultScope {
 public:
  ResultScope(ResultWriter& writer, const std::vector<ResultColumn>& columns) : writer_(writer) {
    writer_.Begin(columns);
  }
  ResultScope(const ResultScope&) = delete;
  ResultScope& operator=(const ResultScope&) = delete;
  ~ResultScope() { writer_.End(); }

 private:
  ResultWriter& writer_;
};

}  // namespace zibsql
