// CSV as RFC 4180 writes it: a header line, CRLF line ends, fields quoted
// when they hold a comma, a quote or a line break, quotes doubled. NULL is an
// empty field; an empty text is "" so that the two stay apart.
#pragma once

#include <ostream>

#include "ResultWriter.h"

namespace zibsql {

class CsvWriter : public ResultWriter {
 public:
  explicit CsvWriter(std::ostream& out) : out_(out) {}
  void Begin(const std::vector<ResultColumn>& columns) override;
  void Row(const ResultRow& row) override;
  void End() override;

 private:
  void Field(const std::string& text, bool forceQuotes);
  std::ostream& out_;
  size_t columnCount_ = 0;
};

}  // namespace zibsql
