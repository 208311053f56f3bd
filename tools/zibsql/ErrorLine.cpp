/*
 * Builds the single stderr line for an error. OneLine folds the message's line breaks into "; ",
 * and FormatErrorLine adds the "zibsql: " prefix, the optional place and the HRESULT in hex.
 */
#include "ErrorLine.h"

#include <cstdio>

namespace zibsql {

std::string OneLine(std::string_view message) {
  std::string out;
  bool lineBreak = false;
  for (char c : message) {
    if (c == '\r' || c == '\n') {
      // A break before any text sets no separator, so leading breaks vanish, and "a\r\n  b" gives
      // "a; b".
      lineBreak = !out.empty();
      continue;
    }
    if (lineBreak) {
      if (c == ' ' || c == '\t') continue;  // the next line's indentation
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out += "; ";
      lineBreak = false;
    }
    out += c == '\t' ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string FormatErrorLine(std::string_view where, std::string_view message, std::optional<HRESULT> result) {
  std::string line = "zibsql: ";
  if (!where.empty()) line.append(where).append(": ");
  line += OneLine(message);
  if (result) {
    char code[32];
    std::snprintf(code, sizeof code, " (HRESULT 0x%08X)", static_cast<unsigned>(*result));
    line += code;
  }
  return line;
}

}  // namespace zibsql
