#include "ZIBCommandText.h"

#include <algorithm>
#include <cctype>

#include "ZIBMessages.h"
#include "ZIBTraceLog.h"
#include "comobj.h"
#include "uSQLParsers.h"
#include "zibtext.h"

namespace {

bool IsBlankOrControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code <= 32 || code == 127;
}

bool IsQuote(char c) { return c == '"' || c == '\'' || c == '`'; }

// Positions of the ":" and "?" that stand outside quoted stretches; a quote
// opens a stretch that only the same quote closes.
std::vector<size_t> MarkerPositions(std::string_view text) {
  std::vector<size_t> positions;
  char quote = '\0';
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsQuote(c)) {
      if (quote == '\0')
        quote = c;
      else if (c == quote)
        quote = '\0';
    } else if (quote == '\0' && (c == ':' || c == '?')) {
      positions.push_back(i);
    }
  }
  return positions;
}

size_t NameEnd(std::string_view text, size_t start) {
  while (start < text.size() && SQLCharIs(text[start], ccWordPart)) ++start;
  return start;
}

// The scanner is on the first word of the name. Names may hold "$" (the
// scanner reads it as a token of its own), so the name goes on over it.
std::string ProcedureName(TZIBSQLParser& parser) {
  std::string name = parser.TokenString();
  while (parser.Position()[1] == '$' || (name.back() == '$' && SQLCharIs(parser.Position()[1], ccWordPart))) {
    parser.NextToken();
    name += parser.TokenKind() == tkChar ? std::string(1, parser.TokenChar()) : parser.TokenString();
  }
  return name;
}

// The scanner is on "(". A list that is never closed is refused at the end
// of the text rather than run without its arguments.
std::string ArgumentList(TZIBSQLParser& parser) {
  std::string list;
  if (parser.ExtractBlock('(', ')', list)) return list;
  while (parser.NextToken() != tkEndOfText) {
  }
  parser.ExpectChar(')', false);
  return list;
}

// A name the client's marker scanner reads whole.
bool IsPlainName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return SQLCharIs(c, ccWordPart) || c == '$'; });
}

}  // namespace

std::string TrimCommandText(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlankOrControl(text[first])) ++first;
  while (last > first && IsBlankOrControl(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::string RewriteProcedureCall(const std::string& text) {
  TZIBSQLParser parser(text.c_str());
  parser.NextToken();
  if (parser.TokenKind() == tkChar && parser.TokenChar() == '{') {
    // The word call may follow the brace directly or after blanks.
    parser.ExpectWord("call", parser.NextToken() == tkBlanks);
  } else if (parser.TokenKind() != tkWord || !zib::EqualsIgnoringAsciiCase(parser.TokenString(), "exec")) {
    return text;
  }
  parser.SkipBlanks();
  parser.Expect(tkWord, true);
  std::string call = "EXECUTE PROCEDURE " + ProcedureName(parser);
  parser.SkipBlanks();
  if (parser.NextToken() == tkChar && parser.TokenChar() == '(') call += ArgumentList(parser);
  return call;
}

TZIBMarkedText NameParameterMarkers(std::string_view text) {
  TZIBMarkedText marked;
  marked.Text.reserve(text.size());
  size_t copied = 0;
  for (const size_t at : MarkerPositions(text)) {
    marked.Text.append(text, copied, at - copied);
    if (text[at] == ':') {
      const size_t end = NameEnd(text, at + 1);
      marked.Names.emplace_back(text.substr(at + 1, end - at - 1));
      marked.Text.append(text, at, end - at);
      copied = end;
    } else {
      marked.Names.push_back("Parameter" + std::to_string(marked.Names.size()));
      marked.Text += ':' + marked.Names.back();
      copied = at + 1;
    }
  }
  marked.Text.append(text, copied);
  return marked;
}

int CountParameterMarkers(std::string_view text) { return static_cast<int>(MarkerPositions(text).size()); }

bool TakesParameters(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    if (static_cast<unsigned char>(text[at]) <= ' ') {
      ++at;
    } else if (text.substr(at, 2) == "--") {
      const size_t end = text.find('\n', at);
      at = end == std::string_view::npos ? text.size() : end + 1;
    } else if (text.substr(at, 2) == "/*") {
      const size_t end = text.find("*/", at + 2);
      at = end == std::string_view::npos ? text.size() : end + 2;
    } else {
      break;
    }
  }
  size_t end = at;
  while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
  const std::string word = zib::AsciiUpperCase(std::string(text.substr(at, end - at)));
  return word != "CREATE" && word != "ALTER" && word != "RECREATE";
}

std::string NameQuestionMarks(std::string_view text, const std::vector<std::string>& names) {
  const std::vector<size_t> markers = MarkerPositions(text);
  std::vector<std::string> used;  // the names of the ":name" markers
  size_t questions = 0;
  for (const size_t at : markers)
    if (text[at] == ':')
      used.emplace_back(text.substr(at + 1, NameEnd(text, at + 1) - at - 1));
    else
      ++questions;
  if (questions == 0) return std::string(text);
  if (markers.size() > names.size())
    throw Exception(ZIBMessage(zmParameterCountMismatch, {static_cast<int>(markers.size()), static_cast<int>(names.size())}));
  std::string named;
  named.reserve(text.size() + 16 * questions);
  size_t copied = 0;
  for (size_t m = 0; m < markers.size(); ++m) {
    const size_t at = markers[m];
    if (text[at] != '?') continue;
    named.append(text, copied, at - copied);
    // Values are bound by position, and the client gives one value to every
    // marker of a name: a name that is not plain or already taken gives way.
    std::string name = names[m];
    if (!IsPlainName(name) || std::find(used.begin(), used.end(), name) != used.end())
      name = "Parameter" + std::to_string(m);
    used.push_back(name);
    named += ':' + name;
    copied = at + 1;
  }
  named.append(text, copied);
  return named;
}

std::string TZIBCommandText::SetCommandText(const std::string& stored) {
  std::string processed = RewriteProcedureCall(TrimCommandText(stored));
  if (FParamsBuilt) {
    // Consumers set the same text again after asking for its parameters (or
    // the text those gave); a different text is processed afresh.
    if (processed == FBuiltFrom || processed == FSQLText) return stored;
    FParamsBuilt = false;
  }
  FSQLText = std::move(processed);
  AddTraceLine("Pós TZIBCommand.SetCommandText = ", FSQLText);
  return FSQLText;
}

std::vector<std::string> TZIBCommandText::BuildParameters(const std::string& stored) {
  if (!FParamsBuilt) {
    FSQLText = stored;
    FBuiltFrom = stored;
    FParamsBuilt = true;
  }
  AddTraceLine("Pré TZIBCommand.BuildParameters = ", FSQLText);
  TZIBMarkedText marked = NameParameterMarkers(FSQLText);
  FSQLText = std::move(marked.Text);
  AddTraceLine("Pós TZIBCommand.BuildParameters = ", FSQLText);
  return std::move(marked.Names);
}

const std::string& TZIBCommandText::StartCommandExecution() {
  FParamsBuilt = false;
  AddTraceLine("Pré TZIBCommand.ExecuteCommand = ", FSQLText);
  return FSQLText;
}

const std::string& TZIBCommandText::StartRowsetExecution() {
  FParamsBuilt = false;
  return FSQLText;
}
