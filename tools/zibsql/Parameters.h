// Command-line parameter values for the markers of a statement:
// --param NAME=VALUE names a :NAME marker; a NAME of digits names a marker
// by its position (1 for the first "?").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zibsql {

struct Parameter {
  std::string Name;  // without the leading ':'
  std::string Value;
};

// The parameter, or the reason the text is not one.
struct ParsedParameter {
  std::optional<Parameter> Value;
  std::string Error;
};
ParsedParameter ParseParameter(std::string_view text);

// The value for the marker `name` at `position` (1-based), if given;
// names compare without regard to case, as the database folds them.
const Parameter* FindParameter(const std::vector<Parameter>& parameters, std::string_view name, size_t position);

}  // namespace zibsql
