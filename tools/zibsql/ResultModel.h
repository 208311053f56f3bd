// A result set as the output writers see it: named columns of a kind, and
// rows of cells that hold text or SQL NULL.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zibsql {

enum class ValueKind {
  Text,
  Number,   // decimal text such as "-12.50" or "1.5E+20"
  Boolean,  // "true" or "false"
  Binary,   // lower-case hexadecimal digits
};

struct ResultColumn {
  std::string Name;
  ValueKind Kind = ValueKind::Text;
};

using Cell = std::optional<std::string>;  // nullopt is SQL NULL
using ResultRow = std::vector<Cell>;

}  // namespace zibsql
