// Execution parameters of a command or a table open.
#include "OleDbExecParams.h"

#include "zibtext.h"

namespace {

constexpr std::string_view SelectAllPrefix = "SELECT * FROM ";

bool StartsWithIgnoringCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return zib::EqualsIgnoringAsciiCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace

TOleDbExecParams TOleDbExecParams::ForCommand(std::string commandText) {
  TOleDbExecParams params;
  params.IsCommand = true;
  params.TableName = commandText;
  params.CommandText = std::move(commandText);
  return params;
}

TOleDbExecParams TOleDbExecParams::ForTable(std::string tableName, std::string indexName) {
  TOleDbExecParams params;
  params.IsCommand = false;
  params.CommandText = tableName;
  if (StartsWithIgnoringCase(tableName, SelectAllPrefix)) tableName.erase(0, SelectAllPrefix.size());
  params.TableName = std::move(tableName);
  params.IndexName = std::move(indexName);
  return params;
}
