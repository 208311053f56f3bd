// A new embedded database for each test, the client layer's connection to it
// with its default transaction started, and statements on that transaction.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "ClientConnection.h"
#include "IBClientLibrary.h"
#include "IBDatabase.h"
#include "IBSQL.h"
#include "IBTransaction.h"
#include "TestDatabase.h"

class EmbeddedStatementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetClientLibraryPath(""); }

  // A database of the given dialect made by Script, and the connection.
  void Connect(std::string_view Script, int Dialect = 3) {
    zib::test::DatabaseOptions options;
    options.dialect = Dialect;
    file = std::make_unique<zib::test::TestDatabase>(zib::test::TestDatabase::CreateEmbedded(Script, options));
    db = zib::test::OpenClientConnection(*file, Dialect);
    tr = new TIBTransaction(db.get());
    db->SetDefaultTransaction(tr);
    tr->StartTransaction();
  }

  std::unique_ptr<TIBSQL> Statement(const std::string& Text) {
    auto sql = std::make_unique<TIBSQL>();
    sql->SetDatabase(db.get());
    sql->SetTransaction(tr);
    sql->SetSQL({Text});
    return sql;
  }

  std::unique_ptr<zib::test::TestDatabase> file;
  std::unique_ptr<TIBDatabase> db;
  TIBTransaction* tr = nullptr;  // owned by the database
};
