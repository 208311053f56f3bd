// The statement through which the InterBase command runs texts that return no
// rowset: prepared once and executed as often as the text stays the same,
// inputs bound by position, procedure outputs handed back by name, and a
// transaction of its own when none is active.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OleDbVariant.h"

class TIBDatabase;
class TIBSQL;
class TIBTransaction;

struct TZIBStatementResult {
  int RowsAffected = 0;         // 0 when the statement reports none
  bool ProcedureOutputs = false;  // an EXECUTE PROCEDURE that returned values
};

class TZIBCommandStatement {
 public:
  TZIBCommandStatement();
  ~TZIBCommandStatement();

  // The command's input parameters: their names, in order (empty names
  // allowed), and the value of the i-th.
  using TInputValue = std::function<TOleVariant(size_t index)>;
  // Receives each output value of an EXECUTE PROCEDURE with the output's name.
  using TOutputValue = std::function<void(const std::string& name, const VARIANT& value)>;

  // Runs the text: each "?" takes the name of the input at its place; the
  // statement's markers and the inputs must be as many. Without an active
  // transaction one is started and committed at the end, also on failure.
  TZIBStatementResult Execute(TIBDatabase& database, TIBTransaction& transaction, const std::string& text,
                              const std::vector<std::string>& inputNames, const TInputValue& inputValue,
                              const TOutputValue& outputValue);

  // The statement, once created.
  TIBSQL* SQL() const { return FSQL.get(); }

 private:
  TZIBStatementResult Run(const std::string& text, const std::vector<std::string>& inputNames,
                          const TInputValue& inputValue, const TOutputValue& outputValue);

  std::unique_ptr<TIBSQL> FSQL;
  // The text FSQL holds prepared, and the command's text and input names it
  // was made from.
  std::string FPreparedText;
  std::string FPreparedFrom;
  std::vector<std::string> FPreparedNames;
};
