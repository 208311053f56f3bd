// Aligned table output for people: a header, a rule, the rows (numbers to
// the right), and the row count. Line breaks and tabs inside values are shown
// as \n, \r and \t so that a row stays on one line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ResultWriter.h"

namespace zibsql {

class TableWriter : public ResultWriter {
 public:
  explicit TableWriter(std::ostream& out) : out_(out) {}
  void Begin(const std::vector<ResultColumn>& columns) override;
  void Row(const ResultRow& row) override;
  void End() override;

 private:
  std::ostream& out_;
  std::vector<ResultColumn> columns_;
  std::vector<std::vector<std::string>> rows_;  // cells as shown
  std::vector<size_t> widths_;
};

// Columns a text takes on a terminal (wide East Asian letters take two,
// combining marks none).
size_t DisplayWidth(std::string_view utf8);

}  // namespace zibsql
