// The command's text processing: procedure calls rewritten through the
// scanner, parameter markers named, and the processed text kept from the
// deriving of parameters to the next execution, with the trace lines.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ZIBCommandText.h"
#include "ZIBTraceLog.h"
#include "comobj.h"

namespace {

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
  return "";
}

TEST(CommandTextTest, RewritesProcedureCalls) {
  struct Case {
    std::string Given, Expected;  // the rewritten text or the error's message
  };
  const Case cases[] = {
      {"{call P(1, 2)}", "EXECUTE PROCEDURE P(1, 2)"},
      {"{ CALL P }", "EXECUTE PROCEDURE P"},
      {"{Call\tP}", "EXECUTE PROCEDURE P"},
      {"{call\r\n  P\n  (1,\r\n 2)} tail", "EXECUTE PROCEDURE P(1,\r\n 2)"},
      {"exec P ('a)', 2)", "EXECUTE PROCEDURE P('a)', 2)"},
      {"EXEC p((1), \"x(\", `)`)", "EXECUTE PROCEDURE p((1), \"x(\", `)`)"},
      {"exec P 1, 2", "EXECUTE PROCEDURE P"},
      // Names may hold "$", as the database's own names do.
      {"exec A$B", "EXECUTE PROCEDURE A$B"},
      {"exec RDB$X$ (1)", "EXECUTE PROCEDURE RDB$X$(1)"},
      {"execute procedure P(1)", "execute procedure P(1)"},
      {"execP", "execP"},
      {"select '{call x}' from t", "select '{call x}' from t"},
      {"", ""},
      // An argument list never closed is refused, not run without arguments.
      {"exec P(1, (2)", "Era esperado o caracter ) na linha 0, coluna 13."},
      {"{call P(\r\n1", "Era esperado o caracter ) na linha 1, coluna 1."},
      {"exec P('a)", "String inválida"},
      {"{?=call P}", "Era esperado o caracter call na linha 0, coluna 1."},
      {"{ ? = call P}", "Era esperado o caracter call na linha 0, coluna 2."},
      {"{calls P}", "Era esperado o caracter call na linha 0, coluna 5."},
      {"{call}", "Era esperado comando na linha 0, coluna 5."},
      {"exec", "Era esperado comando na linha 0, coluna 4."},
      {"exec $A", "Era esperado comando na linha 0, coluna 5."},
      {"{call P 'x}", "String inválida"},
      {"exec 1.2.3", "Número de ponto flutuante inválido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    std::string result;
    std::string error = ErrorOf([&] { result = RewriteProcedureCall(c.Given); });
    EXPECT_EQ(error.empty() ? result : error, c.Expected);
  }
}

TEST(CommandTextTest, NamesParameterMarkersOutsideQuotes) {
  struct Case {
    std::string Given, Expected;
    std::vector<std::string> Names;
  };
  const Case cases[] = {
      {"? :b ?", ":Parameter0 :b :Parameter2", {"Parameter0", "b", "Parameter2"}},
      {"insert into t values (?,?)", "insert into t values (:Parameter0,:Parameter1)", {"Parameter0", "Parameter1"}},
      {"select ':x ?', \"a?b\", `c:d`, '\"?' from t where a = ?",
       "select ':x ?', \"a?b\", `c:d`, '\"?' from t where a = :Parameter0", {"Parameter0"}},
      // A doubled quote closes the stretch and opens the next one.
      {"'it''s ?' = ?", "'it''s ?' = :Parameter0", {"Parameter0"}},
      {":a_1+:A$B/:Z9", ":a_1+:A$B/:Z9", {"a_1", "A", "Z9"}},
      {"x = :", "x = :", {""}},
      {"'never closed ? :a", "'never closed ? :a", {}},
      {"no markers", "no markers", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    TZIBMarkedText marked = NameParameterMarkers(c.Given);
    EXPECT_EQ(marked.Text, c.Expected);
    EXPECT_EQ(marked.Names, c.Names);
    EXPECT_EQ(CountParameterMarkers(c.Given), static_cast<int>(c.Names.size()));
  }
}

TEST(CommandTextTest, NamedTextGrowsBeyondAnyFixedMargin) {
  std::string text = "insert into t values (?";
  for (int i = 1; i < 5000; ++i) text += ",?";
  text += ")";
  TZIBMarkedText marked = NameParameterMarkers(text);
  ASSERT_EQ(marked.Names.size(), 5000u);
  EXPECT_EQ(marked.Names.back(), "Parameter4999");
  EXPECT_GT(marked.Text.size(), text.size() + 8192);
  EXPECT_EQ(marked.Text.substr(marked.Text.size() - 15), ":Parameter4999)");
  EXPECT_EQ(NameParameterMarkers(marked.Text).Names, marked.Names) << "the named text derives the same names";
}

TEST(CommandTextTest, TextsThatDefineObjectsTakeNoParameters) {
  const std::pair<const char*, bool> cases[] = {
      {"select :a from t", true},
      {"  execute procedure p(?)", true},
      {"insert into created values (?)", true},
      {"create procedure p returns (n integer) as begin select 1 from t into :n; end", false},
      {"\r\n  Alter trigger x as begin new.a = :b; end", false},
      {"-- a comment\n/* and another */ recreate view v as select 1 from t", false},
      {"/* unclosed", true},
      {"", true},
  };
  for (const auto& [text, takes] : cases) EXPECT_EQ(TakesParameters(text), takes) << text;
}

TEST(CommandTextTest, NamesQuestionMarksForAnExecution) {
  struct Case {
    std::string Given;
    std::vector<std::string> Names;
    std::string Expected;  // the named text or the error's message
  };
  const Case cases[] = {
      {"insert into t values (?, ?)", {"A", "b"}, "insert into t values (:A, :b)"},
      {"select '?' || ? from t", {"x"}, "select '?' || :x from t"},
      // A quoted name is not a marker either.
      {"update \"A?B\" set c = ?", {"p"}, "update \"A?B\" set c = :p"},
      // Names the client would not read whole give way to generated ones.
      {"? ?", {"", "my name"}, ":Parameter0 :Parameter1"},
      // Each "?" takes the name at its place among all markers; a name taken
      // by another marker gives way, since the client gives one value to all
      // markers of a name.
      {"values (?, :name, ?)", {"id", "name", "amount"}, "values (:id, :name, :amount)"},
      {"values (:b, ?)", {"x", "b"}, "values (:b, :Parameter1)"},
      {"values (?, ?)", {"p", "p"}, "values (:p, :Parameter1)"},
      {"values (:a, :b)", {}, "values (:a, :b)"},
      {"no markers", {"a"}, "no markers"},
      {"?, ?, ?", {"a", "b"}, "Parameter markers in the statement: 3; input parameters of the command: 2"},
      {":a, ?", {}, "Parameter markers in the statement: 2; input parameters of the command: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    std::string result;
    std::string error = ErrorOf([&] { result = NameQuestionMarks(c.Given, c.Names); });
    EXPECT_EQ(error.empty() ? result : error, c.Expected);
  }
}

class CommandTextStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateTraceLog();
    TraceLog->Clear();
  }
  void TearDown() override { TraceLog->Clear(); }
  // The lines written since the last call.
  std::vector<std::string> TakeTrace() {
    std::vector<std::string> lines = TraceLog->Lines();
    TraceLog->Clear();
    return lines;
  }
};

TEST_F(CommandTextStateTest, KeepsTheProcessedTextFromBuildParametersToTheNextExecution) {
  TZIBCommandText command;
  std::string stored = command.SetCommandText(" \t{call P(?, :b, ?)}\r\n");
  EXPECT_EQ(stored, "EXECUTE PROCEDURE P(?, :b, ?)");
  EXPECT_EQ(TakeTrace(), std::vector<std::string>{"Pós TZIBCommand.SetCommandText = EXECUTE PROCEDURE P(?, :b, ?)"});

  EXPECT_EQ(command.BuildParameters(stored), (std::vector<std::string>{"Parameter0", "b", "Parameter2"}));
  const std::string named = "EXECUTE PROCEDURE P(:Parameter0, :b, :Parameter2)";
  EXPECT_EQ(command.SQLText(), named);
  EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"Pré TZIBCommand.BuildParameters = EXECUTE PROCEDURE P(?, :b, ?)",
                                                   "Pós TZIBCommand.BuildParameters = " + named}));

  // The same text again, as given or as the parameters left it: kept.
  for (const std::string& again : {std::string("{call P(?, :b, ?)}"), named}) {
    SCOPED_TRACE(again);
    EXPECT_EQ(command.SetCommandText(again), again);
    EXPECT_EQ(command.SQLText(), named);
    EXPECT_TRUE(command.ParamsBuilt());
    EXPECT_TRUE(TakeTrace().empty());
  }
  EXPECT_EQ(command.BuildParameters(named), (std::vector<std::string>{"Parameter0", "b", "Parameter2"}));
  TakeTrace();

  EXPECT_EQ(command.StartCommandExecution(), named);
  EXPECT_FALSE(command.ParamsBuilt());
  EXPECT_EQ(TakeTrace(), std::vector<std::string>{"Pré TZIBCommand.ExecuteCommand = " + named});

  // After an execution the text is processed again.
  EXPECT_EQ(command.SetCommandText("exec Q"), "EXECUTE PROCEDURE Q");
}

TEST_F(CommandTextStateTest, ADifferentTextAfterBuildParametersIsProcessedAfresh) {
  TZIBCommandText command;
  command.BuildParameters(command.SetCommandText("delete from t where id = ?"));
  ASSERT_TRUE(command.ParamsBuilt());
  EXPECT_EQ(command.SetCommandText("select * from t "), "select * from t");
  EXPECT_EQ(command.SQLText(), "select * from t");
  EXPECT_FALSE(command.ParamsBuilt());
  EXPECT_EQ(command.StartRowsetExecution(), "select * from t");
}

TEST_F(CommandTextStateTest, ARefusedTextLeavesTheProcessedTextAsItWas) {
  TZIBCommandText command;
  command.SetCommandText("select 1 from rdb$database");
  TakeTrace();
  EXPECT_EQ(ErrorOf([&] { command.SetCommandText("{?=call P}"); }),
            "Era esperado o caracter call na linha 0, coluna 1.");
  EXPECT_EQ(command.SQLText(), "select 1 from rdb$database");
  EXPECT_TRUE(TakeTrace().empty());
}

}  // namespace
