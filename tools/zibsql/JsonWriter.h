// JSON output: one array of objects per result set, keys in column order,
// numbers as JSON numbers with every digit the database gave, booleans as
// true/false and NULL as null. Each result is its own array, so a script
// with several queries writes a sequence of JSON texts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ResultWriter.h"

namespace zibsql {

class JsonWriter : public ResultWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}
  void Begin(const std::vector<ResultColumn>& columns) override;
  void Row(const ResultRow& row) override;
  void End() override;

 private:
  std::ostream& out_;
  std::vector<ResultColumn> columns_;
  std::vector<std::string> keys_;  // encoded, unique
  size_t rows_ = 0;
};

// The JSON text of a number given as decimal text; a JSON string when the
// text is no number.
std::string JsonNumber(const std::string& text);

}  // namespace zibsql
