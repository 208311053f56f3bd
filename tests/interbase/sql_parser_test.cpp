// The SQL tokenizer: tokens with their positions and its messages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comobj.h"
#include "uSQLParsers.h"

namespace {

// Each text sits in a heap block of its exact size, so that a read past the
// terminating zero shows in the sanitizer build.
class TExactText {
 public:
  // Runs TZIBSQLParser over texts held in exact-size buffers, and checks the tokens it yields, the
  // positions it keeps and the messages of the errors it raises. Tokens drives NextToken to the
  // end of the text and cuts each token from TokenStart through Position inclusive. ErrorOf runs a
  // check and returns the message of whatever it raised, putting a prefix on coded errors so they
  // are told apart from plain ones. Each test keeps its TExactText alive for as long as its
  // parser. Lines and columns in messages count from zero.
  explicit TExactText(const std::string& text) : FData(new char[text.size() + 1]) {
    std::memcpy(FData.get(), text.c_str(), text.size() + 1);
  }
  const char* c_str() const { return FData.get(); }

 private:
  std::unique_ptr<char[]> FData;
};

struct Token {
  TSQLTokenKind Kind;
  std::string Text;
  // The defaulted comparison checks kind and text, so a token of the wrong kind fails even when
  // its text is right.
  bool operator==(const Token&) const = default;
};

// Used by gtest in failure output: the kind as a number, then the text in quotes.
void PrintTo(const Token& token, std::ostream* out) {
  *out << int(token.Kind) << ":\"" << token.Text << '"';
}

std::vector<Token> Tokens(const std::string& text) {
  TExactText exact(text);
  TZIBSQLParser parser(exact.c_str());
  std::vector<Token> tokens;
  while (parser.NextToken() != tkEndOfText)
    tokens.push_back({parser.TokenKind(), std::string(parser.TokenStart(), parser.Position() + 1)});
  // The loop stops before pushing the end token, so it is added here; the empty text yields just
  // {end}.
  tokens.push_back({tkEndOfText, ""});
  EXPECT_EQ(parser.Position(), exact.c_str() + text.size()) << "end of text rests on the zero";
  EXPECT_EQ(parser.NextToken(), tkEndOfText) << "and stays there";
  return tokens;
}

// The message of the plain error that body raises; empty when it raises none.
template <class Body>
std::string ErrorOf(Body&& body) {
  try {
    body();
  } catch (const EOleSysError& e) {
    return "coded error: " + e.Message;
  } catch (const Exception& e) {
    return e.Message;
  }
  // The empty result means the body raised nothing.
  return "";
}

TEST(SQLParserTest, SplitsTextIntoTokens) {
  struct Case {
    std::string Text;
    std::vector<Token> Expected;
  };
  const Token end{tkEndOfText, ""};
  // Commas and dots between digits stay inside one number: "1,2" is one integer and "1,000.5" one
  // float. A lone "-" is an integer token and "-.5" is a float. "\r\n" and "\r" have kinds of
  // their own, while a lone "\n", a "$" and each byte of "é" are single tkChar tokens.
  const Case cases[] = {
      {"{call p}",
       {{tkChar, "{"}, {tkWord, "call"}, {tkBlanks, " "}, {tkWord, "p"}, {tkChar, "}"}, end}},
      {"f(1,2)", {{tkWord, "f"}, {tkChar, "("}, {tkInteger, "1,2"}, {tkChar, ")"}, end}},
      {"1,000.5 -7 - -.5x", {{tkFloat, "1,000.5"}, {tkBlanks, " "}, {tkInteger, "-7"}, {tkBlanks, " "},
                            {tkInteger, "-"}, {tkBlanks, " "}, {tkFloat, "-.5"}, {tkWord, "x"}, end}},
      // No escape inside quotes: the doubled quote opens a new string.
      {"'it''s' \"a'b\"", {{tkString, "'it'"}, {tkString, "'s'"}, {tkBlanks, " "}, {tkString, "\"a'b\""}, end}},
      {"a\r\nb\rc\nd", {{tkWord, "a"}, {tkReturnLineFeed, "\r\n"}, {tkWord, "b"}, {tkReturn, "\r"}, {tkWord, "c"},
                        {tkChar, "\n"}, {tkWord, "d"}, end}},
      // A blank run goes on over control characters, not over line breaks.
      {"\t \x01\x1f\n", {{tkBlanks, "\t \x01\x1f"}, {tkChar, "\n"}, end}},
      {"\x01 ", {{tkChar, "\x01"}, {tkBlanks, " "}, end}},
      {"_a1$B9 é", {{tkWord, "_a1"}, {tkChar, "$"}, {tkWord, "B9"}, {tkBlanks, " "}, {tkChar, "\xc3"},
                    {tkChar, "\xa9"}, end}},
      {"", {end}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Tokens(c.Text), c.Expected);
  }
}

TEST(SQLParserTest, BadStringsAndNumbersFail) {
  struct Case {
    std::string Text, Message;
  };
  const std::string badNumber = "Número de ponto flutuante inválido";
  // Each number has a separator out of place: a second dot, a comma right after a dot or another
  // comma, a dot right after a comma, or a comma after the decimal point. Each string is unclosed
  // or broken by a line break.
  const Case cases[] = {
      {"x 1.2.3", badNumber}, {"1.,5", badNumber}, {"1,,2", badNumber}, {"1,.5", badNumber}, {"-1.5,0", badNumber},
      {"'abc", "String inválida"}, {"'ab\ncd'", "String inválida"}, {"\"ab\rc\"", "String inválida"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TExactText exact(c.Text);
    TZIBSQLParser parser(exact.c_str());
    // Tokens are read to the end inside ErrorOf, so an error from any token counts.
    EXPECT_EQ(ErrorOf([&] {
                while (parser.NextToken() != tkEndOfText) {
                }
              }),
              c.Message);
  }
}

TEST(SQLParserTest, ChecksReportTheExpectedTokenWithLineAndColumn) {
  struct Case {
    std::string Text;
    int Reads;  // tokens read before the check
    std::function<void(TZIBSQLParser&)> Check;
    std::string Message;
  };
  // Reads counts the tokens taken before the check. With true, a check reads the next token
  // itself; with false, it tests the current one. The reported column is the token's last
  // character: in "abc def" with nothing read, Expect(tkInteger, true) reads "abc" and reports
  // column 2, and after one read it reads the blank and reports column 3.
  const Case cases[] = {
      {"{call p}", 1, [](TZIBSQLParser& p) { p.Expect(tkWord, false); }, "Era esperado comando na linha 0, coluna 0."},
      {"abc def", 1, [](TZIBSQLParser& p) { p.Expect(tkWord, true); }, "Era esperado comando na linha 0, coluna 3."},
      {"abc def", 0, [](TZIBSQLParser& p) { p.Expect(tkInteger, true); }, "Era esperado inteiro na linha 0, coluna 2."},
      {"x\r\n  yy", 3, [](TZIBSQLParser& p) { p.ExpectChar('(', true); },
       "Era esperado o caracter ( na linha 1, coluna 3."},
      {"{?=call p}", 1, [](TZIBSQLParser& p) { p.ExpectWord("call", true); },
       "Era esperado o caracter call na linha 0, coluna 1."},
      {"{calls", 1, [](TZIBSQLParser& p) { p.ExpectWord("call", true); },
       "Era esperado o caracter call na linha 0, coluna 5."},
      {"{cal", 1, [](TZIBSQLParser& p) { p.ExpectWord("call", true); },
       "Era esperado o caracter call na linha 0, coluna 3."},
      // A line break token is reported on the line it opens.
      {"{\r\ncall", 1, [](TZIBSQLParser& p) { p.ExpectWord("call", true); },
       "Era esperado o caracter call na linha 1, coluna 0."},
      {"a", 1, [](TZIBSQLParser& p) { p.TokenChar(); }, "Era esperado caracter na linha 0, coluna 0."},
      {"", 0, [](TZIBSQLParser& p) { p.TokenString(); }, "Não pode extrair string do token nenhum token"},
      {"(", 1, [](TZIBSQLParser& p) { p.TokenString(); }, "Não pode extrair string do token caracter"},
      {" ", 1, [](TZIBSQLParser& p) { p.TokenString(); }, "Não pode extrair string do token espaço"},
      {"", 1, [](TZIBSQLParser& p) { p.TokenString(); }, "Não pode extrair string do token final de arquivo"},
      {"a", 2, [](TZIBSQLParser& p) { p.SkipBlanks(); },
       "Final de arquivo encontrado quando buscava espaço em branco"},
      // Passing checks.
      {"{CaLl", 1, [](TZIBSQLParser& p) { p.ExpectWord("call", true); }, ""},
      {"f(", 1, [](TZIBSQLParser& p) { p.ExpectChar('(', true); }, ""},
  };
  // ExpectWord compares without regard to case, as "{CaLl" shows, but a longer word such as
  // "calls" fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TExactText exact(c.Text);
    TZIBSQLParser parser(exact.c_str());
    for (int i = 0; i < c.Reads; ++i) parser.NextToken();
    EXPECT_EQ(ErrorOf([&] { c.Check(parser); }), c.Message);
  }
}

TEST(SQLParserTest, TokenTextAndCharacter) {
  TExactText text("Nome 'a b' -1,5.25 ;");
  TZIBSQLParser parser(text.c_str());
  std::vector<std::string> texts;
  // ";" is the only tkChar here; TokenString keeps a string's quotes and a number's sign and
  // separators.
  while (parser.NextToken() != tkEndOfText)
    if (parser.TokenKind() == tkChar)
      EXPECT_EQ(parser.TokenChar(), ';');
    else if (parser.TokenKind() != tkBlanks)
      texts.push_back(parser.TokenString());
  EXPECT_EQ(texts, (std::vector<std::string>{"Nome", "'a b'", "-1,5.25"}));
}

TEST(SQLParserTest, SkipBlanksPassesLineBreaksAndKeepsTheTokenKind) {
  TExactText text("p \n\r\n\r\t(x");
  TZIBSQLParser parser(text.c_str());
  parser.Expect(tkWord, true);
  parser.SkipBlanks();
  // Skipping leaves the current token's kind untouched.
  EXPECT_EQ(parser.TokenKind(), tkWord);
  EXPECT_EQ(parser.Line(), 3);
  parser.ExpectChar('(', true);
  EXPECT_EQ(parser.Line(), 3);
  EXPECT_EQ(parser.Column(), 1);
  EXPECT_EQ(parser.LineStart(), text.c_str() + 6);

  // Before the first token it starts the text, not the text's second character.
  for (const char* given : {"abc", "  \r\nabc", ""}) {
    SCOPED_TRACE(given);
    TExactText exact(given);
    TZIBSQLParser fresh(exact.c_str());
    fresh.SkipBlanks();
    // The empty text has no word to expect, only the end.
    if (*given == '\0') {
      EXPECT_EQ(fresh.NextToken(), tkEndOfText);
      continue;
    }
    fresh.Expect(tkWord, true);
    EXPECT_EQ(fresh.TokenString(), "abc");
  }
}

TEST(SQLParserTest, ExtractBlockTakesTheBracketedTextUpToItsMatchingBracket) {
  // Brackets inside quoted text ('...', "..." or `...`) are not counted, and the nested "(b, ...)"
  // closes before the outer block does.
  TExactText text("('a)', (b, \"c)\"), `)`) tail");
  TZIBSQLParser parser(text.c_str());
  parser.NextToken();
  std::string block;
  ASSERT_TRUE(parser.ExtractBlock('(', ')', block));
  EXPECT_EQ(block, "('a)', (b, \"c)\"), `)`)");
  // ExtractBlock leaves the scanner on "(", so the next token is the string 'a)'.
  EXPECT_EQ(parser.NextToken(), tkString) << "the scanner has not moved";

  TExactText open("(a, (b) 'c)'");
  TZIBSQLParser unclosed(open.c_str());
  unclosed.NextToken();
  block = "kept";
  // An unclosed block returns false and leaves the output string as it was.
  EXPECT_FALSE(unclosed.ExtractBlock('(', ')', block));
  EXPECT_EQ(block, "kept");

  // The current token is now 'a)', not "(", so the error names the expected "(" at column 4, the
  // string's last character.
  EXPECT_EQ(ErrorOf([&] { parser.ExtractBlock('(', ')', block); }),
            "Era esperado o caracter ( na linha 0, coluna 4.");
}

TEST(SQLParserTest, FailuresReachTheConsumerAsUnexpectedWithTheirMessage) {
  TExactText text("{?=call P}");
  TZIBSQLParser parser(text.c_str());
  parser.NextToken();
  HRESULT hr = S_OK;
  try {
    parser.ExpectWord("call", true);
  } catch (...) {
    // Turns the parser's exception into E_UNEXPECTED and sets the thread's error info, which the
    // test then reads.
    hr = HandleSafeCallException(std::current_exception(), IID_IUnknown, "ZIBProvider.ZIBProvider", "");
  }
  EXPECT_EQ(hr, E_UNEXPECTED);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR description = nullptr;
  ASSERT_EQ(info->GetDescription(&description), S_OK);
  // The description carries the message without the final period that the exception's text ends
  // with.
  EXPECT_EQ(std::u16string(description), u"Era esperado o caracter call na linha 0, coluna 1");
  SysFreeString(description);
  info->Release();
}

}  // namespace
