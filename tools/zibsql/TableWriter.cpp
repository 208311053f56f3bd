/*
 * Lays out result sets as an aligned text table. Begin seeds each column's width from its header,
 * Row converts each cell to its shown text and widens the column, and End prints the header, a
 * rule, the buffered rows and a count. Rows are held until End because a width is final only after
 * the last row, and widths are terminal columns from DisplayWidth, not bytes.
 */
#include "TableWriter.h"

#include <algorithm>
#include <cstdint>

namespace zibsql {

namespace {

constexpr std::string_view NullText = "<null>";

struct CodeRange {
  char32_t First;
  char32_t Last;
};

constexpr CodeRange ZeroWidth[] = {
    {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

constexpr CodeRange DoubleWidth[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

bool InRanges(char32_t c, const auto& ranges) {
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [c](const CodeRange& r) { return c >= r.First && c <= r.Last; });
}

// Null becomes NullText; newline, carriage return and tab become backslash escapes so a row stays
// on one line; every other byte is copied unchanged.
std::string Shown(const Cell& cell) {
  if (!cell) return std::string(NullText);
  std::string out;
  out.reserve(cell->size());
  for (char c : *cell) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void Pad(std::ostream& out, size_t count) {
  for (size_t i = 0; i < count; ++i) out.put(' ');
}

}  // namespace

size_t DisplayWidth(std::string_view utf8) {
  size_t width = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    // Sequence length comes from the lead byte alone; a stray continuation byte (0x80 to 0xBF)
    // counts as one character of its own.
    size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // The mask keeps the lead byte's payload bits: "é" is C3 A9, so 0xC3 & 0x1F = 0x03, then (0x03
    // << 6) | 0x29 = 0xE9, one column wide.
    char32_t code = length == 1 ? byte : byte & (0x3F >> (length - 1));
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    if (InRanges(code, ZeroWidth)) continue;
    width += InRanges(code, DoubleWidth) ? 2 : 1;
  }
  return width;
}

void TableWriter::Begin(const std::vector<ResultColumn>& columns) {
  columns_ = columns;
  rows_.clear();
  widths_.clear();
  for (const ResultColumn& column : columns_) widths_.push_back(DisplayWidth(column.Name));
}

void TableWriter::Row(const ResultRow& row) {
  std::vector<std::string> shown;
  for (size_t i = 0; i < columns_.size(); ++i) {
    // Cells missing from a short row show as NullText; cells beyond the column count are dropped.
    shown.push_back(Shown(i < row.size() ? row[i] : Cell{}));
    widths_[i] = std::max(widths_[i], DisplayWidth(shown.back()));
  }
  rows_.push_back(std::move(shown));
}

void TableWriter::End() {
  auto line = [&](auto cellAt, auto rightAligned) {
    for (size_t i = 0; i < columns_.size(); ++i) {
      const std::string& text = cellAt(i);
      // Cannot underflow, since widths_[i] is the maximum of every width seen in that column.
      size_t gap = widths_[i] - DisplayWidth(text);
      bool last = i + 1 == columns_.size();
      out_ << (i == 0 ? " " : " | ");
      if (rightAligned(i)) Pad(out_, gap);
      out_ << text;
      // The last left-aligned cell gets no padding, so lines carry no trailing spaces.
      if (!rightAligned(i) && !last) Pad(out_, gap);
    }
    out_ << '\n';
  };
  line([&](size_t i) -> const std::string& { return columns_[i].Name; }, [](size_t) { return false; });
  for (size_t i = 0; i < columns_.size(); ++i) {
    out_ << (i == 0 ? "-" : "-+-");
    out_ << std::string(widths_[i], '-');
  }
  out_ << "-\n";
  for (const auto& row : rows_)
    line([&](size_t i) -> const std::string& { return row[i]; },
         [&](size_t i) { return columns_[i].Kind == ValueKind::Number && row[i] != NullText; });
  out_ << '(' << rows_.size() << (rows_.size() == 1 ? " row)\n" : " rows)\n");
  out_.flush();
  // widths_ and columns_ remain until the next Begin resets them.
  rows_.clear();
}

}  // namespace zibsql
