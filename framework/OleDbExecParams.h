// What a rowset is opened from: a command text or a table name, with the
// parameters and properties that apply.
#pragma once

#include <string>

#include "wtypes.h"

class TOleDbParameters;
class TOleDbParameterStorage;
class TOleDbPropertyStorage;

class TOleDbExecParams {
 public:
  // Executing a command text.
  static TOleDbExecParams ForCommand(std::string commandText);
  // Opening a table; a leading "SELECT * FROM " (any case) is removed from the table name.
  static TOleDbExecParams ForTable(std::string tableName, std::string indexName);

  bool IsCommand = false;
  std::string TableName;
  std::string IndexName;
  std::string CommandText;
  LONG RowsAffected = 0;
  // False when the consumer does not ask for RowsAffected: it need not be counted.
  bool CountRows = true;
  TOleDbParameters* Parameters = nullptr;
  // Reads and writes the values of Parameters in the consumer's buffer.
  TOleDbParameterStorage* ParameterStorage = nullptr;
  TOleDbPropertyStorage* Properties = nullptr;
};
