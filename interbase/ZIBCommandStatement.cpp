#include "ZIBCommandStatement.h"

#include <algorithm>
#include <exception>

#include "IBDatabase.h"
#include "IBErrors.h"
#include "IBSQL.h"
#include "IBSQLTypes.h"
#include "IBTransaction.h"
#include "OleDbErrors.h"
#include "OleDbExecParams.h"
#include "OleDbParameters.h"
#include "ZIBCommandText.h"
#include "ZIBMessages.h"
#include "ZIBParameterValues.h"
#include "comobj.h"

namespace {

// The name in messages: the parameter's own, else its ordinal.
std::string ParameterLabel(const std::vector<std::string>& names, size_t index) {
  return names[index].empty() ? std::to_string(index + 1) : names[index];
}

}  // namespace

TZIBCommandStatement::TZIBCommandStatement() = default;
TZIBCommandStatement::~TZIBCommandStatement() = default;

TZIBStatementResult TZIBCommandStatement::Execute(TIBDatabase& database, TIBTransaction& transaction,
                                                  const std::string& text, const std::vector<std::string>& inputNames,
                                                  const TInputValue& inputValue, const TOutputValue& outputValue,
                                                  bool countRows) {
  if (!FSQL) {
    FSQL = std::make_unique<TIBSQL>(nullptr);
    FSQL->SetDatabase(&database);
    FSQL->SetTransaction(&transaction);
  }
  const bool started = !transaction.Active();
  if (started) transaction.StartTransaction();
  TZIBStatementResult result;
  try {
    result = Run(text, inputNames, inputValue, outputValue, countRows);
  } catch (...) {
    // The statement's own failure is the one reported; a transaction that
    // cannot be committed after it is rolled back, so none stays open.
    if (started) {
      try {
        transaction.Commit();
      } catch (...) {
        try {
          transaction.Rollback();
        } catch (...) {
        }
      }
    }
    throw;
  }
  if (started) transaction.Commit();
  return result;
}

TZIBStatementResult TZIBCommandStatement::Run(const std::string& text, const std::vector<std::string>& inputNames,
                                              const TInputValue& inputValue, const TOutputValue& outputValue,
                                              bool countRows) {
  // The same text with the same inputs runs the prepared statement as it is.
  if (!FSQL->Prepared() || text != FPreparedFrom || inputNames != FPreparedNames) {
    // Also without inputs: a "?" then fails with the count of markers.
    const bool markers = TakesParameters(text);
    const std::string sql = markers ? NameQuestionMarks(text, inputNames) : text;
    if (!FSQL->Prepared() || sql != FPreparedText) {
      FPreparedText.clear();
      FSQL->SetParamCheck(markers);
      FSQL->SetSQL({sql});
      FSQL->Prepare();
      // Unscanned, the text leaves the previous statement's count behind.
      if (!markers) FSQL->Params().SetCount(0);
      FPreparedText = sql;
    }
    FPreparedFrom = text;
    FPreparedNames = inputNames;
  }
  TIBXSQLDA& params = FSQL->Params();
  if (static_cast<size_t>(params.Count()) != inputNames.size())
    throw Exception(ZIBMessage(zmParameterCountMismatch, {params.Count(), static_cast<int>(inputNames.size())}));
  SetInputs(params, inputNames, inputValue);
  ExecQuery(*FSQL, inputNames);
  TZIBStatementResult result;
  result.ProcedureOutputs = HandOutProcedureOutputs(*FSQL, outputValue);
  const int rows = countRows ? FSQL->RowsAffected() : 0;
  result.RowsAffected = rows > 0 ? rows : 0;
  return result;
}

void TZIBCommandStatement::SetInputs(TIBXSQLDA& params, const std::vector<std::string>& inputNames,
                                     const TInputValue& inputValue) {
  for (size_t i = 0; i < inputNames.size(); ++i) {
    TIBXSQLVAR& target = params.Vars(static_cast<int>(i));
    // Failures name the parameter; those with an HRESULT keep it.
    try {
      inputValue(i, target);
    } catch (const EOleDbException&) {
      throw;
    } catch (const EOleSysError& e) {
      throw EOleException(ZIBMessage(zmParameterValue, {ParameterLabel(inputNames, i), e.what()}), e.ErrorCode, "", "",
                          e.HelpContext);
    } catch (const std::exception& e) {
      throw Exception(ZIBMessage(zmParameterValue, {ParameterLabel(inputNames, i), e.what()}));
    }
  }
}

void TZIBCommandStatement::ExecQuery(TIBSQL& sql, const std::vector<std::string>& inputNames) {
  try {
    sql.ExecQuery();
  } catch (const EIBInterBaseError& e) {
    // The server quotes the text it could not convert; the one input that
    // held that text is named.
    const std::string message = e.what();
    if (message.find("conversion error") == std::string::npos) throw;
    TIBXSQLDA& params = sql.Params();
    const size_t count = std::min(static_cast<size_t>(params.Count()), inputNames.size());
    size_t found = count, matches = 0;
    for (size_t i = 0; i < count; ++i) {
      const TIBXSQLVAR& input = params.Vars(static_cast<int>(i));
      if (input.IsNull() || (input.SQLType() != SQL_TEXT && input.SQLType() != SQL_VARYING)) continue;
      if (message.find('"' + input.AsText() + '"') != std::string::npos) {
        found = i;
        ++matches;
      }
    }
    if (matches != 1) throw;
    throw EIBInterBaseError(e.SQLCode, e.ServerErrorCode,
                            ZIBMessage(zmParameterValue, {ParameterLabel(inputNames, found), message}));
  }
}

bool TZIBCommandStatement::HandOutProcedureOutputs(TIBSQL& sql, const TOutputValue& outputValue) {
  TIBXSQLDA& fields = sql.Fields();
  if (sql.StatementType() != SQLExecProcedure || fields.Count() == 0) return false;
  for (int i = 0; i < fields.Count(); ++i) {
    TIBXSQLVAR& field = fields.Vars(i);
    TOleVariant value;
    static_cast<VARIANT&>(value) = field.AsVariant();  // takes over the returned variant
    outputValue(field.Name(), value);
  }
  return true;
}

namespace {

// Parameters without a direction (derived at binding) are inputs too.
bool IsInput(const TOleDbParameter& parameter) {
  return (parameter.Flags & DBPARAMFLAGS_ISINPUT) || !(parameter.Flags & DBPARAMFLAGS_ISOUTPUT);
}

}  // namespace

void TZIBStatementParameters::Collect(const TOleDbExecParams& execParams) {
  FExecParams = &execParams;
  FInputs.clear();
  size_t count = 0;
  if (execParams.Parameters && execParams.ParameterStorage) {
    for (size_t i = 0; i < execParams.Parameters->Count(); ++i)
      if (IsInput(*execParams.Parameters->Item(i))) FInputs.push_back(i + 1);
  }
  // Names assigned over the previous ones keep their storage.
  FInputNames.resize(FInputs.size());
  for (DB_UPARAMS ordinal : FInputs) FInputNames[count++] = execParams.Parameters->Item(ordinal - 1)->Name;
}

TZIBCommandStatement::TInputValue TZIBStatementParameters::InputValue() const {
  return [this](size_t i, TIBXSQLVAR& target) {
    SetParameterValue(target, FExecParams->ParameterStorage->GetInput(FInputs[i]));
  };
}

TZIBCommandStatement::TOutputValue TZIBStatementParameters::OutputValue() const {
  return [this](const std::string& name, const VARIANT& value) {
    // An output that no parameter bound for output is named after is skipped.
    const TOleDbParameter* parameter = FExecParams->Parameters ? FExecParams->Parameters->ByName(name) : nullptr;
    if (parameter && (parameter->Flags & DBPARAMFLAGS_ISOUTPUT)) FExecParams->ParameterStorage->SetValue(*parameter, value);
  };
}
