/*
 * Parses --param NAME=VALUE text into Parameter values, and finds the value for a statement marker
 * by name, ignoring case, or by its 1-based position.
 */
#include "Parameters.h"

#include <algorithm>
#include <cctype>

namespace zibsql {

namespace {

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

ParsedParameter ParseParameter(std::string_view text) {
  // The first '=' splits, so "a=b=c" gives name a and value "b=c"; an empty value is allowed.
  size_t equals = text.find('=');
  if (equals == std::string_view::npos)
    return {std::nullopt, "parameter '" + std::string(text) + "' has no value (write NAME=VALUE)"};
  std::string_view name = text.substr(0, equals);
  // One leading ':' is dropped, so ":id=5" and "id=5" name the same marker.
  if (!name.empty() && name.front() == ':') name.remove_prefix(1);
  if (name.empty()) return {std::nullopt, "parameter '" + std::string(text) + "' has no name (write NAME=VALUE)"};
  if (!std::all_of(name.begin(), name.end(), NameChar))
    return {std::nullopt, "parameter name '" + std::string(name) + "' may hold only letters, digits, _ and $"};
  return {Parameter{std::string(name), std::string(text.substr(equals + 1))}, {}};
}

const Parameter* FindParameter(const std::vector<Parameter>& parameters, std::string_view name, size_t position) {
  std::string ordinal = std::to_string(position);
  // A later --param of the same name wins, as later options usually do.
  for (auto it = parameters.rbegin(); it != parameters.rend(); ++it)
    if (SameName(it->Name, name) || it->Name == ordinal) return &*it;
  return nullptr;
}

}  // namespace zibsql
