/*
 * Splits NUL-terminated SQL text into tokens and checks them, raising ZIBMessages texts that give
 * the line and column. NextToken classifies the character after the last token through
 * SQLTokenStarts, and a scanner moves Position onto the token's last character, so TokenStart
 * through Position is its text. Line breaks advance Line and move LineStart, which Column is
 * measured from. SkipBlanks leaves Position one before the next token so that NextToken starts
 * there.
 */
#include "ZIBSQLParser.h"

#include <algorithm>

#include "ZIBMessages.h"
#include "comobj.h"
#include "zibtext.h"

namespace {

bool SameWordText(std::string_view a, std::string_view b) { return zib::EqualsIgnoringAsciiCase(a, b); }

}  // namespace

TZIBSQLParser::TZIBSQLParser(const char* text)
    : FText(text ? text : ""), FTokenStart(FText), FPosition(FText), FLineStart(FText) {}

TSQLTokenKind TZIBSQLParser::NextToken() {
  // Position rests on the terminating zero: moving on would read past it.
  if (FTokenKind == tkEndOfText) return FTokenKind;
  // The first call reads the first character itself; later calls step past the previous token's
  // final character.
  if (FStarted)
    ++FPosition;
  else
    FStarted = true;
  FTokenStart = FPosition;
  // A scan that fails leaves Position on the token's first character, which is
  // never the terminating zero.
  TSQLTokenKind kind = tkChar;
  switch (SQLTokenStarts[static_cast<unsigned char>(*FPosition)]) {
    case tsEnd:
      kind = tkEndOfText;
      break;
    case tsLineBreak:
      ScanLineBreak();
      // When the break is followed by a line feed, Position moves onto it and the token is
      // tkReturnLineFeed; otherwise it stays one character, tkReturn.
      kind = FPosition == FTokenStart ? tkReturn : tkReturnLineFeed;
      break;
    case tsBlanks:
      ScanBlanks();
      kind = tkBlanks;
      break;
    case tsString:
      ScanString();
      kind = tkString;
      break;
    case tsNumber:
      kind = ScanNumber();
      break;
    case tsWord:
      ScanWord();
      kind = tkWord;
      break;
    case tsChar:
      break;
  }
  FTokenKind = kind;
  return kind;
}

void TZIBSQLParser::ScanLineBreak() {
  if (FPosition[1] == '\n') ++FPosition;
  ++FLine;
  // Column counts from here, so the character after the break is column 0.
  FLineStart = FPosition + 1;
}

void TZIBSQLParser::ScanBlanks() {
  while (SQLCharIs(FPosition[1], ccBlank)) ++FPosition;
}

void TZIBSQLParser::ScanString() {
  const char quote = *FTokenStart;
  const char* p = FTokenStart + 1;
  for (; *p != quote; ++p)
    if (*p == '\0' || *p == '\n' || *p == '\r') throw Exception(ZIBMessage(zmInvalidString));
  // Position ends on the closing quote, so the token's text keeps both quotes: 'ab' is four
  // characters.
  FPosition = p;
}

// Example: 1,234.5 gives tkFloat ending on the 5; 1.2.3 and 1,,2 throw at their second separator.
TSQLTokenKind TZIBSQLParser::ScanNumber() {
  const char* p = FTokenStart;
  bool point = false;
  for (;; ++p) {
    const char next = p[1];
    if (SQLCharIs(next, ccDigit)) continue;
    if (next != ',' && next != '.') break;
    // A comma groups digits before the point; neither may follow a comma.
    if (point || *p == ',') throw Exception(ZIBMessage(zmInvalidNumber));
    if (next == '.') point = true;
  }
  FPosition = p;
  return point ? tkFloat : tkInteger;
}

void TZIBSQLParser::ScanWord() {
  while (SQLCharIs(FPosition[1], ccWordPart)) ++FPosition;
}

// Example: at the start of the text, "  x" leaves Position on the second blank and NextToken steps
// onto x, while "x" leaves the scanner unstarted on x.
void TZIBSQLParser::SkipBlanks() {
  if (FTokenKind == tkEndOfText) throw Exception(ZIBMessage(zmEndOfTextInBlanks));
  // Before the first token the first character has not been read yet.
  const char* p = FStarted ? FPosition + 1 : FPosition;
  FTokenStart = p;
  for (; *p != '\0'; ++p) {
    if (*p == '\n' || *p == '\r') {
      FTokenStart = p;
      if (p[0] == '\r' && p[1] == '\n') ++p;
      ++FLine;
      FLineStart = p + 1;
    } else if (!SQLCharIs(*p, ccBlank)) {
      break;
    }
  }
  // Position goes back one so that NextToken starts on p; at the start of the
  // text, the scanner is simply not started.
  FStarted = p != FText;
  FPosition = FStarted ? p - 1 : p;
}

// A SkipBlanks that ends just after a line break leaves Position on the break, one before
// LineStart: -1 is shown as 0.
int64_t TZIBSQLParser::Column() const { return std::max<int64_t>(0, FPosition - FLineStart); }

void TZIBSQLParser::ExpectedError(std::string_view what) const {
  throw Exception(ZIBMessage(zmExpected, {what, FLine, Column()}));
}

void TZIBSQLParser::Expect(TSQLTokenKind kind, bool advance) {
  if (advance) NextToken();
  if (FTokenKind != kind) ExpectedError(SQLTokenKindName(kind));
}

void TZIBSQLParser::ExpectChar(char ch, bool advance) {
  if (advance) NextToken();
  if (FTokenKind != tkChar || *FTokenStart != ch) ExpectedError("o caracter " + std::string(1, ch));
}

void TZIBSQLParser::ExpectWord(std::string_view word, bool advance) {
  if (advance) NextToken();
  // The kind is tested first, so TokenString, which throws for other kinds, is reached only for a
  // word.
  if (FTokenKind != tkWord || !SameWordText(TokenString(), word)) ExpectedError("o caracter " + std::string(word));
}

char TZIBSQLParser::TokenChar() {
  Expect(tkChar, false);
  return *FTokenStart;
}

std::string TZIBSQLParser::TokenString() const {
  switch (FTokenKind) {
    case tkInteger:
    case tkFloat:
    case tkString:
    case tkWord:
      // After SkipBlanks Position may lie just before TokenStart: no text.
      return FPosition < FTokenStart ? std::string() : std::string(FTokenStart, FPosition + 1);
    default:
      throw Exception(ZIBMessage(zmNoTokenText, {SQLTokenKindName(FTokenKind)}));
  }
}

// Counts nesting from the current open character, outside quotes; a quote ends only at the same
// quote character. Example: (a, ')', (b)) is taken whole. False if the text ends first; Position
// does not move.
bool TZIBSQLParser::ExtractBlock(char open, char close, std::string& block) {
  ExpectChar(open, false);
  int64_t depth = 0;
  char quote = '\0';
  for (const char* p = FTokenStart; *p != '\0'; ++p) {
    const char c = *p;
    if (c == '"' || c == '\'' || c == '`') {
      if (quote == '\0')
        quote = c;
      else if (c == quote)
        quote = '\0';
    } else if (quote != '\0') {
      continue;
    } else if (c == open) {
      ++depth;
    } else if (c == close && --depth == 0) {
      block.assign(FTokenStart, p + 1);
      return true;
    }
  }
  return false;
}
