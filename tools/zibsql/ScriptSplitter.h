// Splits SQL text into statements as isql users know it: statements end with
// the terminator (";" at first), "SET TERM x" changes the terminator, and a
// terminator inside quotes or comments does not count. Text may arrive in
// pieces (the interactive prompt feeds it line by line).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zibsql {

struct Statement {
  std::string Text;  // leading comments and blanks removed, no terminator
  int Line = 1;      // line of the statement's first character in the whole input
};

class ScriptSplitter {
 public:
  void Feed(std::string_view text);
  // The next complete statement, or nothing until more text arrives.
  std::optional<Statement> Next();
  // At the end of the input: the unterminated rest, when it holds a statement.
  std::optional<Statement> Finish();
  // Whether text of an unfinished statement is waiting.
  bool Pending() const;
  const std::string& Terminator() const { return terminator_; }

 private:
  // Where the statement that starts at `from` ends (the terminator's offset),
  // or npos when the buffer ends first.
  size_t FindTerminator(size_t from) const;
  // Takes buffer_[start_, end) as a statement; false when it was blank or SET TERM.
  bool Take(size_t end, Statement& out);
  void Advance(size_t to);

  std::string buffer_;
  size_t start_ = 0;
  int line_ = 1;  // line at start_
  std::string terminator_ = ";";
};

// Leading blanks and comments of a statement: how many characters, and how
// many line breaks they hold.
struct LeadingBlank {
  size_t Length = 0;
  int Lines = 0;
};
LeadingBlank MeasureLeadingBlank(std::string_view text);

}  // namespace zibsql
