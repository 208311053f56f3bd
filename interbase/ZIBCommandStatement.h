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
#include "oledb.h"

class TIBDatabase;
class TIBSQL;
class TIBTransaction;
class TIBXSQLDA;
class TIBXSQLVAR;
class TOleDbExecParams;
class TOleDbParameter;

struct TZIBStatementResult {
  int RowsAffected = 0;         // 0 when the statement reports none
  bool ProcedureOutputs = false;  // an EXECUTE PROCEDURE that returned values
};

class TZIBCommandStatement {
 public:
  TZIBCommandStatement();
  ~TZIBCommandStatement();

  // The command's input parameters: their names, in order (empty names
  // allowed), and what gives the i-th value to its parameter entry.
  using TInputValue = std::function<void(size_t index, TIBXSQLVAR& target)>;
  // Receives each output value of an EXECUTE PROCEDURE with the output's name.
  using TOutputValue = std::function<void(const std::string& name, const VARIANT& value)>;

  // Runs the text: each "?" takes the name of the input at its place; the
  // statement's markers and the inputs must be as many. Without an active
  // transaction one is started and committed at the end, also on failure.
  // The rows affected are asked of the server only when countRows is set.
  TZIBStatementResult Execute(TIBDatabase& database, TIBTransaction& transaction, const std::string& text,
                              const std::vector<std::string>& inputNames, const TInputValue& inputValue,
                              const TOutputValue& outputValue, bool countRows = true);

  // Gives the i-th input's value to the i-th marker of params, which holds
  // as many markers as there are inputs; a value that does not convert names
  // its parameter.
  static void SetInputs(TIBXSQLDA& params, const std::vector<std::string>& inputNames, const TInputValue& inputValue);
  // Executes the prepared statement; when the server cannot convert a value
  // given as text, its message is given the name of the input that held it.
  static void ExecQuery(TIBSQL& sql, const std::vector<std::string>& inputNames);
  // Hands each output of an executed EXECUTE PROCEDURE to outputValue; false
  // when the statement is another or has no outputs.
  static bool HandOutProcedureOutputs(TIBSQL& sql, const TOutputValue& outputValue);

  // The statement, once created.
  TIBSQL* SQL() const { return FSQL.get(); }

 private:
  TZIBStatementResult Run(const std::string& text, const std::vector<std::string>& inputNames,
                          const TInputValue& inputValue, const TOutputValue& outputValue, bool countRows);

  std::unique_ptr<TIBSQL> FSQL;
  // The text FSQL holds prepared, and the command's text and input names it
  // was made from.
  std::string FPreparedText;
  std::string FPreparedFrom;
  std::vector<std::string> FPreparedNames;
};

// A command's parameters as statements take them: its inputs (flagged as
// inputs, or without a direction) in order, their values, and the outputs
// written into the parameters bound for output by name, without regard to
// case. Without parameters or their storage there are no inputs and outputs
// go nowhere.
class TZIBStatementParameters {
 public:
  TZIBStatementParameters() = default;
  explicit TZIBStatementParameters(const TOleDbExecParams& execParams) { Collect(execParams); }

  // Takes the parameters of an execution; the values are read through
  // execParams, which must outlive their use.
  void Collect(const TOleDbExecParams& execParams);
  const std::vector<std::string>& InputNames() const { return FInputNames; }
  TZIBCommandStatement::TInputValue InputValue() const;
  TZIBCommandStatement::TOutputValue OutputValue() const;

 private:
  const TOleDbExecParams* FExecParams = nullptr;
  // The inputs' ordinals.
  std::vector<DB_UPARAMS> FInputs;
  std::vector<std::string> FInputNames;
};
