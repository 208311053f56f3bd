// A connection through the provider: the data source created by its
// programmatic identifier and initialised from the connection settings, one
// session, and the session's local transaction.
#pragma once

#include <optional>
#include <string>

#include "ComPtr.h"
#include "oledb.h"
#include "transact.h"

namespace zibsql {

struct ConnectionSettings {
  std::string Database;
  std::optional<std::string> User;      // unset: the provider's default
  std::optional<std::string> Password;  // unset: the provider's default
  std::string Charset;
  std::string Role;
};

class Connection {
 public:
  explicit Connection(const ConnectionSettings& settings);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A new command of the session, with its text interface.
  ComPtr<ICommandText> CreateCommand();
  ComPtr<IDBSchemaRowset> SchemaRowset();

  void Begin(ISOLEVEL isolation);
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_; }

 private:
  ComPtr<IDBInitialize> datasource_;
  ComPtr<IUnknown> session_;
  ComPtr<ITransactionLocal> transaction_;
  bool inTransaction_ = false;
};

// A database path as the engine should see it: relative file paths are made
// absolute (the engine resolves them elsewhere); host:path, absolute paths
// and aliases stay as given.
std::string DatabaseLocation(const std::string& database);

}  // namespace zibsql
