// The framework's own messages, one row each; %s takes text. The Portuguese
// texts are the system's own messages, kept byte for byte.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "zibformat.h"

// Codes number the table rows from zero. omMessageCount is not a message but the number of codes,
// and it sizes the compile-time check below, so a new code goes before it and needs its own row.
enum TOleDbMessageCode : int {
  omNotImplemented,
  omPropertyNotSupported,
  omPropertySetsUndefined,
  omPropertyDefaultUndefined,
  omUnsupportedPropertyType,
  omSchemasUndefined,
  omSchemaInfoUnavailable,
  omColumnsUndefined,
  omDuplicateColumnName,
  omBookmarkTooSmall,
  omInvalidDBIDFormat,
  omRowHandlesUndefined,
  omRowHandleIndexOutOfBounds,
  omPendingRowIndexOutOfBounds,
  omRegistryEntryFailed,
  omParametersUndefined,
  omParameterNotAccessible,
  omParameterNotReadable,
  omParameterNotWritable,
  omAccessorsUndefined,
  omProviderOwnedBindings,
  omScrollingNeedsBookmarks,
  omRowsetDataUnavailable,
  omInvalidRowHandleCursor,
  omInvalidPendingProcess,
  omConversionFailed,
  omInvalidColumnIndex,
  omInvalidColumnName,
  omNoRows,
  omBookmarkTypeUnsupported,
  omNoBookmarkColumn,
  omRowSizeUndefined,
  omAssertionFailure,
  omInvalidRowData,
  omInvalidColumnSize,
  omMessageCount
};

// One table row. Text views a string literal, so it points at static storage and stays valid for
// the whole program.
struct TOleDbMessage {
  TOleDbMessageCode Code;
  std::string_view Text;
};

// Rows may come in any order, because OleDbMessageText scans for the code rather than indexing by
// it. Each %s in a text takes one of the arguments passed to OleDbMessage.
inline constexpr TOleDbMessage OleDbMessages[] = {
    {omNotImplemented, "Esta operação não está implementada*\r%s"},
    {omPropertyNotSupported, "Esta propriedade não é suportada* PropID=%s"},
    {omPropertySetsUndefined, "PropertySets must be defined"},
    {omPropertyDefaultUndefined, "Property default information must be defined. PropID=%s"},
    {omUnsupportedPropertyType, "Unsupported property data type"},
    {omSchemasUndefined, "Schemas devem ser definidos*"},
    {omSchemaInfoUnavailable, "Incapaz de inicializar informação de schemas*"},
    {omColumnsUndefined, "Columns must be defined"},
    {omDuplicateColumnName, "Duplicate column names are not allowed"},
    {omBookmarkTooSmall, "Bookmark byte size must be greater than 1"},
    {omInvalidDBIDFormat, "Invalid DBID format"},
    {omRowHandlesUndefined, "RowHandles must be defined"},
    {omRowHandleIndexOutOfBounds, "Row handle index out of bounds"},
    {omPendingRowIndexOutOfBounds, "Pending row index out of bounds"},
    {omRegistryEntryFailed, "Error creating system registry entry"},
    {omParametersUndefined, "Parameters must be defined"},
    {omParameterNotAccessible, "Parameter value is not accessible"},
    {omParameterNotReadable, "Parameter value is not readable"},
    {omParameterNotWritable, "Parameter value is not writable"},
    {omAccessorsUndefined, "Accessors must be defined"},
    {omProviderOwnedBindings, "Provider owned bindings are not supported"},
    {omScrollingNeedsBookmarks, "Bookmark support is required for scrolling"},
    {omRowsetDataUnavailable, "Unable to initialize rowset data"},
    {omInvalidRowHandleCursor, "Invalid row handle cursor value"},
    {omInvalidPendingProcess, "Invalid rowset pending process"},
    {omConversionFailed, "Unable to convert data"},
    {omInvalidColumnIndex, "Invalid column index"},
    {omInvalidColumnName, "Invalid column name"},
    {omNoRows, "No rows available"},
    {omBookmarkTypeUnsupported, "Bookmark type is unsupoorted"},
    {omNoBookmarkColumn, "Bookmark column is not available"},
    {omRowSizeUndefined, "Row buffer size is not initialized"},
    {omAssertionFailure, "Assertion failure"},
    {omInvalidRowData, "Invalid row data"},
    {omInvalidColumnSize, "Tamanho da coluna inválido* ColumnName=%s"},
};

// Every code has exactly one row.
static_assert([] {
  // Tallies the rows of each code during constant evaluation. A row whose code is at or past
  // omMessageCount would index beyond this array, which stops the compile.
  int rows[omMessageCount] = {};
  for (const TOleDbMessage& message : OleDbMessages) ++rows[message.Code];
  // A code with no row (count 0) or with two rows (count 2) fails the assertion.
  for (int count : rows)
    if (count != 1) return false;
  // Reached only when every code from zero to omMessageCount minus one has exactly one row.
  return true;
}());

// The text of a code, as written in the table (terminated).
constexpr std::string_view OleDbMessageText(TOleDbMessageCode code) {
  // A linear scan over the rows; the assertion above guarantees a hit for every code below
  // omMessageCount.
  for (const TOleDbMessage& message : OleDbMessages)
    if (message.Code == code) return message.Text;
  // Reached only for a code without a row, such as omMessageCount itself, which yields the empty
  // view.
  return {};
}

// The message of a code, its arguments filled in.
std::string OleDbMessage(TOleDbMessageCode code, std::initializer_list<TFormatArg> args = {});
