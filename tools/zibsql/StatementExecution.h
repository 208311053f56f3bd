// One statement through a command of the session: the text set, the
// parameter values bound through a parameter accessor when --param gave any,
// Execute, and the rowset (if the statement gives one) read into a writer.
#pragma once

#include <string>
#include <vector>

#include "Connection.h"
#include "Parameters.h"
#include "RowsetReader.h"

namespace zibsql {

struct Execution {
  bool HasResult = false;  // a rowset with columns was read
  uint64_t Rows = 0;       // rows of that result
  DBROWCOUNT RowsAffected = 0;
};

Execution ExecuteStatement(Connection& connection, const std::string& sql, const std::vector<Parameter>& parameters,
                           ResultWriter& writer, const ReadOptions& options);

}  // namespace zibsql
