/*
 * Writes each result row as one CSV line after a header of column names; Begin fixes the column
 * count that every later Row pads or cuts to.
 */
#include "CsvWriter.h"

namespace zibsql {

void CsvWriter::Field(const std::string& text, bool forceQuotes) {
  if (!forceQuotes && text.find_first_of(",\"\r\n") == std::string::npos) {
    out_ << text;
    return;
  }
  out_.put('"');
  for (char c : text) {
    if (c == '"') out_.put('"');
    out_.put(c);
  }
  out_.put('"');
}

void CsvWriter::Begin(const std::vector<ResultColumn>& columns) {
  columnCount_ = columns.size();
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) out_.put(',');
    Field(columns[i].Name, columns[i].Name.empty());
  }
  out_ << "\r\n";
}

void CsvWriter::Row(const ResultRow& row) {
  for (size_t i = 0; i < columnCount_; ++i) {
    if (i) out_.put(',');
    // A NULL writes nothing between the commas, while an empty text is forced into quotes.
    if (i < row.size() && row[i]) Field(*row[i], row[i]->empty());
  }
  out_ << "\r\n";
}

void CsvWriter::End() { out_.flush(); }

}  // namespace zibsql
