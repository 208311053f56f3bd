// The transaction isolation levels the command line offers.
#pragma once

#include <optional>
#include <string_view>

#include "transact.h"

namespace zibsql {

// Pairs a command-line name with its isolation level.
struct IsolationName {
  std::string_view Name;
  ISOLEVEL Level;
};

// Options.cpp builds the --isolation help text and its accepted choices from this table, in this
// order.
inline constexpr IsolationName IsolationNames[] = {
    {"read-committed", ISOLATIONLEVEL_READCOMMITTED},
    {"repeatable-read", ISOLATIONLEVEL_REPEATABLEREAD},
    {"serializable", ISOLATIONLEVEL_SERIALIZABLE},
};

// Exact, case-sensitive match; an unknown name gives nullopt.
inline std::optional<ISOLEVEL> FindIsolation(std::string_view name) {
  for (const IsolationName& entry : IsolationNames)
    if (entry.Name == name) return entry.Level;
  return std::nullopt;
}

}  // namespace zibsql
