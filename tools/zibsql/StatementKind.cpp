/*
 * Classifies a statement by its words. The text is reduced to upper case with single blanks and
 * compared with the COMMIT and ROLLBACK forms; otherwise its first word is looked up, and anything
 * unmatched is a Query.
 */
#include "StatementKind.h"

#include <cctype>
#include <string>

namespace zibsql {

namespace {

struct WholeStatement {
  std::string_view Words;  // upper case, single blanks
  StatementKind Kind;
};

constexpr WholeStatement WholeStatements[] = {
    {"COMMIT", StatementKind::Commit},
    {"COMMIT WORK", StatementKind::Commit},
    {"ROLLBACK", StatementKind::Rollback},
    {"ROLLBACK WORK", StatementKind::Rollback},
};

struct FirstWord {
  std::string_view Word;
  StatementKind Kind;
};

constexpr FirstWord FirstWords[] = {
    {"INSERT", StatementKind::DataChange},    {"UPDATE", StatementKind::DataChange},
    {"DELETE", StatementKind::DataChange},    {"MERGE", StatementKind::DataChange},
    {"CREATE", StatementKind::SchemaChange},  {"ALTER", StatementKind::SchemaChange},
    {"DROP", StatementKind::SchemaChange},    {"RECREATE", StatementKind::SchemaChange},
    {"DECLARE", StatementKind::SchemaChange}, {"COMMENT", StatementKind::SchemaChange},
    {"GRANT", StatementKind::SchemaChange},   {"REVOKE", StatementKind::SchemaChange},
};

// The text's words in upper case with single blanks between them.
std::string Words(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      // A blank is only remembered and written before the next word, so leading and trailing
      // blanks vanish: "  commit\n work " gives "COMMIT WORK".
      blank = !out.empty();
    } else {
      if (blank) out += ' ';
      blank = false;
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

}  // namespace

StatementKind ClassifyStatement(std::string_view text) {
  std::string words = Words(text);
  // Only an exact match counts, so "COMMIT RETAIN" is not a Commit; its first word is not in
  // FirstWords either, so it falls through to Query.
  for (const WholeStatement& entry : WholeStatements)
    if (words == entry.Words) return entry.Kind;
  size_t end = 0;
  // The first word ends at any character other than a letter, digit, '_' or '$', so "UPDATE" is
  // still found when a parenthesis follows it.
  while (end < words.size() &&
         (std::isalnum(static_cast<unsigned char>(words[end])) || words[end] == '_' || words[end] == '$'))
    ++end;
  std::string_view first = std::string_view(words).substr(0, end);
  for (const FirstWord& entry : FirstWords)
    if (first == entry.Word) return entry.Kind;
  return StatementKind::Query;
}

}  // namespace zibsql
