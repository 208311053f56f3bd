// The output formats of result sets and their names on the command line.
#pragma once

#include <optional>
#include <string_view>

namespace zibsql {

enum class OutputFormat { Table, Csv, Json };

struct OutputFormatName {
  std::string_view Name;
  OutputFormat Format;
};

inline constexpr OutputFormatName OutputFormatNames[] = {
    {"table", OutputFormat::Table},
    {"csv", OutputFormat::Csv},
    {"json", OutputFormat::Json},
};

inline std::optional<OutputFormat> FindOutputFormat(std::string_view name) {
  for (const OutputFormatName& entry : OutputFormatNames)
    if (entry.Name == name) return entry.Format;
  return std::nullopt;
}

}  // namespace zibsql
