#include "ZIBCommandStatement.h"

#include <exception>

#include "IBDatabase.h"
#include "IBSQL.h"
#include "IBSQLTypes.h"
#include "IBTransaction.h"
#include "ZIBCommandText.h"
#include "ZIBMessages.h"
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
                                                  const TInputValue& inputValue, const TOutputValue& outputValue) {
  if (!FSQL) {
    FSQL = std::make_unique<TIBSQL>(nullptr);
    FSQL->SetDatabase(&database);
    FSQL->SetTransaction(&transaction);
  }
  const bool started = !transaction.Active();
  if (started) transaction.StartTransaction();
  TZIBStatementResult result;
  try {
    result = Run(text, inputNames, inputValue, outputValue);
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
                                              const TInputValue& inputValue, const TOutputValue& outputValue) {
  // The same text with the same inputs runs the prepared statement as it is.
  if (!FSQL->Prepared() || text != FPreparedFrom || inputNames != FPreparedNames) {
    // Also without inputs: a "?" then fails with the count of markers.
    const std::string sql = NameQuestionMarks(text, inputNames);
    if (!FSQL->Prepared() || sql != FPreparedText) {
      FPreparedText.clear();
      FSQL->SetSQL({sql});
      FSQL->Prepare();
      FPreparedText = sql;
    }
    FPreparedFrom = text;
    FPreparedNames = inputNames;
  }
  TIBXSQLDA& params = FSQL->Params();
  if (static_cast<size_t>(params.Count()) != inputNames.size())
    throw Exception(ZIBMessage(zmParameterCountMismatch, {params.Count(), static_cast<int>(inputNames.size())}));
  for (size_t i = 0; i < inputNames.size(); ++i) {
    TOleVariant value = inputValue(i);
    try {
      params.Vars(static_cast<int>(i)).SetAsVariant(value);
    } catch (const std::exception& e) {
      throw Exception(ZIBMessage(zmParameterValue, {ParameterLabel(inputNames, i), e.what()}));
    }
  }
  FSQL->ExecQuery();
  TZIBStatementResult result;
  TIBXSQLDA& fields = FSQL->Fields();
  if (FSQL->StatementType() == SQLExecProcedure && fields.Count() > 0) {
    result.ProcedureOutputs = true;
    for (int i = 0; i < fields.Count(); ++i) {
      TIBXSQLVAR& field = fields.Vars(i);
      TOleVariant value;
      static_cast<VARIANT&>(value) = field.AsVariant();  // takes over the returned variant
      outputValue(field.Name(), value);
    }
  }
  const int rows = FSQL->RowsAffected();
  result.RowsAffected = rows > 0 ? rows : 0;
  return result;
}
