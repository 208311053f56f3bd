// --schema: one catalogue listing through IDBSchemaRowset.
#pragma once

#include <string>

#include "Connection.h"
#include "ResultWriter.h"
#include "SchemaNames.h"

namespace zibsql {

// Lists the schema's rows, or only those of the object `name` when one is given.
void ListSchema(Connection& connection, const SchemaName& schema, const std::string& name, ResultWriter& writer);

}  // namespace zibsql
