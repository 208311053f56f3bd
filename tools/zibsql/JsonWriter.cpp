/*
 * Writes each result set as a JSON array of objects. Begin fixes unique encoded keys and opens the
 * array, Row writes one object per row according to each column's kind, and End closes the array
 * and flushes. Strings are encoded with invalid UTF-8 replaced rather than thrown on.
 */
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

namespace zibsql {

namespace {

using nlohmann::json;

std::string Encode(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::string JsonNumber(const std::string& text) {
  // Kept as written when it already is a JSON number, so no digit is lost to a double.
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_number()) return text;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text that JSON rejects but from_chars reads fully, such as "1.", goes through a double. The
  // rest, such as "NaN" or "+5", becomes a JSON string.
  if (error == std::errc() && end == text.data() + text.size() && std::isfinite(value)) return Encode(json(value));
  return Encode(json(text));
}

void JsonWriter::Begin(const std::vector<ResultColumn>& columns) {
  columns_ = columns;
  keys_.clear();
  rows_ = 0;
  // Objects need distinct keys: a repeated column name gets a suffix that no
  // other column has.
  std::set<std::string> taken, seen;
  for (const ResultColumn& column : columns_) taken.insert(column.Name);
  for (const ResultColumn& column : columns_) {
    std::string name = column.Name;
    if (!seen.insert(name).second) {
      // Example: for columns A, A, A_2, taken holds A and A_2. The first A stays A, the second
      // becomes A_3 because A_2 is taken, and A_2 stays A_2.
      for (int n = 2; taken.count(name); ++n) name = column.Name + "_" + std::to_string(n);
      taken.insert(name);
    }
    keys_.push_back(Encode(json(name)));
  }
  out_ << '[';
}

void JsonWriter::Row(const ResultRow& row) {
  out_ << (rows_++ ? ",\n  {" : "\n  {");
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i) out_ << ", ";
    out_ << keys_[i] << ": ";
    // A row shorter than the columns gives null for the missing cells.
    const Cell& cell = i < row.size() ? row[i] : Cell{};
    if (!cell) {
      out_ << "null";
      continue;
    }
    switch (columns_[i].Kind) {
      case ValueKind::Number:
        out_ << JsonNumber(*cell);
        break;
      case ValueKind::Boolean:
        // Any text other than "true" writes false.
        out_ << (*cell == "true" ? "true" : "false");
        break;
      default:
        out_ << Encode(json(*cell));
    }
  }
  out_ << '}';
}

void JsonWriter::End() {
  out_ << (rows_ ? "\n]\n" : "]\n");
  out_.flush();
}

}  // namespace zibsql
