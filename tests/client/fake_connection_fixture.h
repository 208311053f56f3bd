// A database opened over the fake client library, with its default
// transaction started: the start of the tests that drive the client layer
// through replies and failures a real server cannot be made to produce.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "IBDatabase.h"
#include "IBTransaction.h"
#include "fake_client.h"

class FakeConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakeClient::Use(FAKE_CLIENT_FULL);
    db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName("fake.fdb");
    db->SetLoginPrompt(false);
    db->SetSQLDialect(3);
    db->Open();
    tr = new TIBTransaction(db.get());
    db->SetDefaultTransaction(tr);
    tr->StartTransaction();
  }

  FakeClient fake;
  std::unique_ptr<TIBDatabase> db;
  TIBTransaction* tr = nullptr;  // owned by the database
};
