// Databases for tests: each lives in a fresh temporary folder, is created
// through the client library, filled by a setup script, and is dropped and
// its folder removed when the object goes away (also when the test failed).
//
//   auto db = zib::test::TestDatabase::CreateEmbedded("create table t (i int);");
//   auto rows = db.Query("select i from t");
//
//   ZIB_REQUIRE_SERVER();
//   auto remote = zib::test::TestDatabase::CreateOnServer(script);
//   remote.ConnectionString();   // "localhost:/tmp/zibtest-XXXXXX/test.fdb"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zib::test {

struct DatabaseOptions {
  int dialect = 3;        // 1 makes a dialect-1 database
  int pageSize = 0;       // 0: the engine's default
  std::string charset;    // default character set; empty: the engine's default (NONE)
  std::string fileName = "test.fdb";
};

using Row = std::vector<std::optional<std::string>>;  // nullopt is SQL NULL

class TestDatabase {
 public:
  // Created by the embedded engine of this process; the connection string is the path.
  static TestDatabase CreateEmbedded(std::string_view setupScript = {}, DatabaseOptions options = {});
  // Created through the loopback server as SYSDBA, in a folder the server's user owns.
  static TestDatabase CreateOnServer(std::string_view setupScript = {}, DatabaseOptions options = {});

  TestDatabase(TestDatabase&& other) noexcept;
  TestDatabase& operator=(TestDatabase&& other) noexcept;
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;
  ~TestDatabase();

  const std::string& Folder() const { return folder_; }
  const std::string& Path() const { return path_; }
  // What a client attaches: the path, or "localhost:" + path on the server.
  const std::string& ConnectionString() const { return connection_; }
  bool OnServer() const { return onServer_; }
  int Dialect() const { return options_.dialect; }
  // The credentials to attach with (empty for embedded databases).
  std::string User() const;
  std::string Password() const;

  // Runs a script: statements split as isql splits them ("SET TERM" included),
  // each committed on its own; "COMMIT" lines are accepted and "SET SQL DIALECT n"
  // changes the dialect of the statements that follow.
  void Execute(std::string_view script) const;
  // Runs one query and returns its rows as text.
  std::vector<Row> Query(std::string_view sql) const;

  // Drops the database and removes the folder now; the destructor does it otherwise.
  void Remove() noexcept;
  // Leaves the database and its folder in place for whoever removes them later
  // (Path() stays, Folder() becomes empty).
  void Keep() noexcept { folder_.clear(); }

 private:
  TestDatabase(bool onServer, DatabaseOptions options);
  void Create(std::string_view setupScript);

  bool onServer_ = false;
  DatabaseOptions options_;
  std::string folder_;
  std::string path_;
  std::string connection_;
};

}  // namespace zib::test
