// The SQL type codes of descriptor entries and the statement types the
// library reports, with what each type's data buffer needs.
#pragma once

#include <ibase.h>

#include <cstdint>

struct TIBSQLTypeInfo {
  short Code;  // sqltype without its null flag
  const char* Name;
  short ExtraBytes;  // bytes the data buffer needs beyond sqllen
};

inline constexpr TIBSQLTypeInfo SQLTypes[] = {
    {SQL_VARYING, "SQL_VARYING", 2},      // 2-byte length, then up to sqllen bytes
    {SQL_TEXT, "SQL_TEXT", 0},            // sqllen bytes, blank-padded
    {SQL_DOUBLE, "SQL_DOUBLE", 0},        // IEEE double
    {SQL_FLOAT, "SQL_FLOAT", 0},          // IEEE single
    {SQL_LONG, "SQL_LONG", 0},            // 32 bits, scaled by sqlscale
    {SQL_SHORT, "SQL_SHORT", 0},          // 16 bits, scaled by sqlscale
    {SQL_TIMESTAMP, "SQL_TIMESTAMP", 0},  // the library's date and time
    {SQL_BLOB, "SQL_BLOB", 0},            // 8-byte BLOB identifier
    {SQL_D_FLOAT, "SQL_D_FLOAT", 0},      // double
    {SQL_ARRAY, "SQL_ARRAY", 0},          // 8-byte array identifier
    {SQL_QUAD, "SQL_QUAD", 0},            // 8 bytes
    {SQL_TYPE_TIME, "SQL_TYPE_TIME", 0},  // the library's time
    {SQL_TYPE_DATE, "SQL_TYPE_DATE", 0},  // the library's date
    {SQL_INT64, "SQL_INT64", 0},          // 64 bits, scaled by sqlscale
    // Firebird's type of a marker whose only use is a null test (":a is
    // null"); only the indicator counts, and any value written replaces it.
    {SQL_NULL, "SQL_NULL", 0},
    // Firebird 3's BOOLEAN: one byte, 0 or 1. Described so that a statement
    // with such a column prepares; its values have no reads of their own.
    {SQL_BOOLEAN, "SQL_BOOLEAN", 0},
};

// The entry of a type code (the null flag is ignored); none when unknown.
constexpr const TIBSQLTypeInfo* FindSQLType(int SQLType) {
  for (const auto& t : SQLTypes)
    if (t.Code == (SQLType & ~1)) return &t;
  return nullptr;
}

// The library's statement types (isc_info_sql_stmt_*), kept as a byte.
enum TIBSQLTypes : uint8_t {
  SQLUnknown = 0,
  SQLSelect = isc_info_sql_stmt_select,
  SQLInsert = isc_info_sql_stmt_insert,
  SQLUpdate = isc_info_sql_stmt_update,
  SQLDelete = isc_info_sql_stmt_delete,
  SQLDDL = isc_info_sql_stmt_ddl,
  SQLGetSegment = isc_info_sql_stmt_get_segment,
  SQLPutSegment = isc_info_sql_stmt_put_segment,
  SQLExecProcedure = isc_info_sql_stmt_exec_procedure,
  SQLStartTransaction = isc_info_sql_stmt_start_trans,
  SQLCommit = isc_info_sql_stmt_commit,
  SQLRollback = isc_info_sql_stmt_rollback,
  SQLSelectForUpdate = isc_info_sql_stmt_select_for_upd,
  SQLSetGenerator = isc_info_sql_stmt_set_generator,
};
