/*
 * Tests ClassifyStatement, which sorts a statement by its first words regardless of case or extra
 * spaces. It picks queries, data changes, schema changes, and plain COMMIT or ROLLBACK, with or
 * without WORK. COMMIT RETAINING and ROLLBACK TO SAVEPOINT fall to Query and are left to the
 * database. A word that only begins with a keyword, such as update_log, is not taken for it.
 */
#include <gtest/gtest.h>

#include "StatementKind.h"

using zibsql::ClassifyStatement;
using zibsql::StatementKind;

TEST(StatementKindTest, FromTheFirstWords) {
  const std::pair<const char*, StatementKind> cases[] = {
      {"select * from t", StatementKind::Query},
      {"execute procedure p", StatementKind::Query},
      {"Insert into t values (1)", StatementKind::DataChange},
      {"update t set a = 1", StatementKind::DataChange},
      {"delete from t", StatementKind::DataChange},
      {"create table t (a int)", StatementKind::SchemaChange},
      {"CREATE OR ALTER PROCEDURE p AS BEGIN END", StatementKind::SchemaChange},
      {"drop view v", StatementKind::SchemaChange},
      {"recreate table t (a int)", StatementKind::SchemaChange},
      {"commit", StatementKind::Commit},
      {"COMMIT  WORK", StatementKind::Commit},
      {"rollback", StatementKind::Rollback},
      {"rollback to savepoint s", StatementKind::Query},  // left to the database
      {"commit retaining", StatementKind::Query},
      {"update_log", StatementKind::Query},  // a word, not UPDATE
  };
  for (const auto& [text, kind] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ClassifyStatement(text), kind);
  }
}
