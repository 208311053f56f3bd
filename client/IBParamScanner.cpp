#include "IBParamScanner.h"

#include "IBErrors.h"

namespace {

enum class TScanState { Default, Comment, Quote, Parameter };

bool IsNameChar(char C) {
  return C == '$' || C == '_' || (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

[[noreturn]] void RaiseParseError(const char* Detail) { RaiseClientError(ceSQLParseError, {Detail}); }

}  // namespace

TIBScannedSQL ScanParameters(const std::string& SQL) {
  TIBScannedSQL result;
  std::string& out = result.ProcessedSQL;
  out.reserve(SQL.size());
  TScanState state = TScanState::Default;
  char closingQuote = 0;
  bool quotedName = false;
  std::string name;
  const size_t size = SQL.size();
  size_t i = 0;
  while (i < size) {
    const char c = SQL[i];
    const char n = i + 1 < size ? SQL[i + 1] : '\0';
    switch (state) {
      case TScanState::Default:
        if (c == '\'' || c == '"') {
          closingQuote = c;
          state = TScanState::Quote;
        } else if (c == ':' || c == '?') {
          state = TScanState::Parameter;
          out += '?';
          ++i;
          continue;
        } else if (c == '/' && n == '*') {
          // The opening star cannot also close the comment.
          out += c;
          out += n;
          i += 2;
          state = TScanState::Comment;
          continue;
        }
        break;
      case TScanState::Comment:
        if (n == '\0') RaiseParseError("EOF in comment detected");
        if (c == '*' && n == '/') state = TScanState::Default;
        break;
      case TScanState::Quote:
        if (n == '\0') RaiseParseError("EOF in string detected");
        if (c == closingQuote && n == closingQuote) {
          out += c;  // a doubled quote stays inside the string
          ++i;
        } else if (c == closingQuote) {
          state = TScanState::Default;
        }
        break;
      case TScanState::Parameter: {
        bool complete = false;
        if (quotedName) {
          if (c == '"')
            complete = true;
          else
            name += c;
        } else if (c == '"') {
          quotedName = true;
        } else if (IsNameChar(c)) {
          name += c;
          complete = !IsNameChar(n);
        } else {
          RaiseParseError("Parameter name expected");
        }
        if (complete) {
          result.Names.push_back(name);
          name.clear();
          quotedName = false;
          state = TScanState::Default;
          // The character after the name is taken as it is.
          if (n != '\0') out += n;
          i += 2;
        } else {
          ++i;
        }
        continue;
      }
    }
    out += c;
    ++i;
  }
  // A name still being read (an unclosed quoted name) has no end.
  if (state == TScanState::Parameter) RaiseParseError("Parameter name expected");
  return result;
}
