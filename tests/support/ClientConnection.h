// The client layer's connection to a test database, as the tests and the
// benchmarks open it. Needs the client layer's headers, so only for programs
// that link it.
#pragma once

#include <memory>

#include "IBDatabase.h"
#include "TestDatabase.h"

namespace zib::test {

// An open connection to File as SYSDBA in the given SQL dialect.
inline std::unique_ptr<TIBDatabase> OpenClientConnection(const TestDatabase& File, int Dialect = 3) {
  auto db = std::make_unique<TIBDatabase>();
  db->SetDatabaseName(File.ConnectionString());
  db->SetLoginPrompt(false);
  db->SetSQLDialect(Dialect);
  db->SetParams({"user_name=SYSDBA"});
  db->Open();
  return db;
}

}  // namespace zib::test
