// What a statement is, from its first words: the tool runs COMMIT and
// ROLLBACK itself, commits after schema changes (as isql's AUTODDL does) and
// reports rows affected for data changes.
#pragma once

#include <string_view>

namespace zibsql {

enum class StatementKind { Query, DataChange, SchemaChange, Commit, Rollback };

StatementKind ClassifyStatement(std::string_view text);

}  // namespace zibsql
