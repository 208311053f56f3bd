// The catalogue listings of --schema: the schema rowset behind each name, the
// column an optional name argument is matched against, and the columns shown.
#pragma once

#include <array>
#include <string_view>

#include "oledb.h"

namespace zibsql {

struct SchemaName {
  std::string_view Name;
  const GUID* Schema;
  // Every schema here takes the object's name as its third restriction.
  std::string_view NameColumn;
  std::array<std::string_view, 8> Shown;  // empty entries end the list
};

inline constexpr SchemaName SchemaNames[] = {
    {"tables", &DBSCHEMA_TABLES, "TABLE_NAME", {"TABLE_NAME", "TABLE_TYPE", "DESCRIPTION"}},
    {"columns",
     &DBSCHEMA_COLUMNS,
     "TABLE_NAME",
     {"TABLE_NAME", "COLUMN_NAME", "ORDINAL_POSITION", "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH", "NUMERIC_PRECISION",
      "NUMERIC_SCALE", "IS_NULLABLE"}},
    {"procedures", &DBSCHEMA_PROCEDURES, "PROCEDURE_NAME", {"PROCEDURE_NAME", "PROCEDURE_TYPE", "DESCRIPTION"}},
    {"views", &DBSCHEMA_VIEWS, "TABLE_NAME", {"TABLE_NAME", "VIEW_DEFINITION", "DESCRIPTION"}},
    {"collations", &DBSCHEMA_COLLATIONS, "COLLATION_NAME", {"COLLATION_NAME", "CHARACTER_SET_NAME", "PAD_ATTRIBUTE"}},
    {"character-sets",
     &DBSCHEMA_CHARACTER_SETS,
     "CHARACTER_SET_NAME",
     {"CHARACTER_SET_NAME", "FORM_OF_USE", "NUMBER_OF_CHARACTERS"}},
    {"check-constraints", &DBSCHEMA_CHECK_CONSTRAINTS, "CONSTRAINT_NAME", {"CONSTRAINT_NAME", "DESCRIPTION"}},
};

inline const SchemaName* FindSchemaName(std::string_view name) {
  for (const SchemaName& entry : SchemaNames)
    if (entry.Name == name) return &entry;
  return nullptr;
}

}  // namespace zibsql
