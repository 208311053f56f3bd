/*
 * Keeps all fed text in one buffer, with start_ marking the first unconsumed character and line_
 * its line number. Next looks for the terminator from start_, skipping quoted strings and
 * comments, and yields nothing while a quote or comment is still open. Take strips the candidate
 * text and swallows SET TERM, and Advance moves start_ past the terminator while counting line
 * breaks. Finish treats whatever remains as a final statement.
 */
#include "ScriptSplitter.h"

#include <algorithm>
#include <cctype>

namespace zibsql {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The word at `pos` (letters only) and the offset after it.
std::string_view WordAt(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
  return text.substr(pos, end - pos);
}

size_t SkipBlanks(std::string_view text, size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

// "SET TERM x": the new terminator, else nothing.
std::optional<std::string> SetTermArgument(std::string_view text) {
  size_t pos = 0;
  if (Upper(WordAt(text, pos)) != "SET") return std::nullopt;
  pos = SkipBlanks(text, pos + 3);
  // pos == 3 means SET was followed directly by a non-letter, as in "SET(".
  if (pos == 3 || Upper(WordAt(text, pos)) != "TERM") return std::nullopt;
  size_t after = pos + 4;
  pos = SkipBlanks(text, after);
  // TERM must be followed by a blank and then an argument.
  if (pos == after || pos == text.size()) return std::nullopt;
  size_t end = pos;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  // The argument is one run of non-blanks with nothing after it: "set term ^" gives "^", while
  // "set term ^ x" gives nothing.
  if (SkipBlanks(text, end) != text.size()) return std::nullopt;
  return std::string(text.substr(pos, end - pos));
}

}  // namespace

LeadingBlank MeasureLeadingBlank(std::string_view text) {
  LeadingBlank blank;
  size_t pos = 0;
  while (pos < text.size()) {
    if (IsBlank(text[pos])) {
      if (text[pos] == '\n') ++blank.Lines;
      ++pos;
    } else if (text.compare(pos, 2, "--") == 0) {
      size_t end = text.find('\n', pos);
      pos = end == std::string_view::npos ? text.size() : end;
    } else if (text.compare(pos, 2, "/*") == 0) {
      size_t end = text.find("*/", pos + 2);
      // An unclosed block comment takes the rest of the text.
      size_t stop = end == std::string_view::npos ? text.size() : end + 2;
      blank.Lines += static_cast<int>(std::count(text.begin() + pos, text.begin() + stop, '\n'));
      pos = stop;
    } else {
      break;
    }
  }
  blank.Length = pos;
  return blank;
}

void ScriptSplitter::Feed(std::string_view text) {
  // Drop what earlier statements used, now and then, so the buffer stays small.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(text);
}

size_t ScriptSplitter::FindTerminator(size_t from) const {
  std::string_view text(buffer_);
  size_t pos = from;
  while (pos < text.size()) {
    char c = text[pos];
    // An unclosed quote or comment returns npos, so the caller waits for more text instead of
    // splitting inside it.
    if (c == '\'' || c == '"') {
      // A doubled quote inside closes and reopens, which reads the same.
      size_t close = text.find(c, pos + 1);
      if (close == std::string_view::npos) return std::string_view::npos;
      pos = close + 1;
    } else if (text.compare(pos, 2, "--") == 0) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) return std::string_view::npos;
      pos = end + 1;
    } else if (text.compare(pos, 2, "/*") == 0) {
      size_t end = text.find("*/", pos + 2);
      if (end == std::string_view::npos) return std::string_view::npos;
      pos = end + 2;
    } else if (text.compare(pos, terminator_.size(), terminator_) == 0) {
      return pos;
    } else {
      ++pos;
    }
  }
  return std::string_view::npos;
}

void ScriptSplitter::Advance(size_t to) {
  line_ += static_cast<int>(std::count(buffer_.begin() + start_, buffer_.begin() + to, '\n'));
  start_ = to;
}

bool ScriptSplitter::Take(size_t end, Statement& out) {
  std::string_view raw = std::string_view(buffer_).substr(start_, end - start_);
  LeadingBlank blank = MeasureLeadingBlank(raw);
  std::string_view body = raw.substr(blank.Length);
  while (!body.empty() && IsBlank(body.back())) body.remove_suffix(1);
  // Empty text, as between the two terminators of ";;", yields no statement but is still advanced
  // over.
  if (body.empty()) return false;
  if (auto term = SetTermArgument(body)) {
    terminator_ = *term;
    return false;
  }
  out.Text = std::string(body);
  // Example: "\n-- note\nSELECT 1" with line_ 1 has two breaks before SELECT, so Line is 3.
  out.Line = line_ + blank.Lines;
  return true;
}

std::optional<Statement> ScriptSplitter::Next() {
  while (true) {
    size_t end = FindTerminator(start_);
    if (end == std::string::npos) return std::nullopt;
    Statement statement;
    // If Take switches ";" to "^^", advancing by the new length would swallow the first character
    // after the ";".
    size_t terminatorLength = terminator_.size();  // SET TERM changes it inside Take
    bool taken = Take(end, statement);
    Advance(end + terminatorLength);
    if (taken) return statement;
  }
}

std::optional<Statement> ScriptSplitter::Finish() {
  Statement statement;
  bool taken = Take(buffer_.size(), statement);
  Advance(buffer_.size());
  if (taken) return statement;
  return std::nullopt;
}

bool ScriptSplitter::Pending() const {
  std::string_view rest = std::string_view(buffer_).substr(start_);
  // Comments and blanks alone count as nothing pending.
  return MeasureLeadingBlank(rest).Length < rest.size();
}

}  // namespace zibsql
