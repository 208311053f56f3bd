// Consumer-side helpers for the InterBase data source tests: initialisation
// properties set through IDBProperties, and what the server sees of the
// provider's connections (its monitoring tables, read from a connection of
// the test's own).
#pragma once

#include <string>
#include <vector>

#include "provider_fixture.h"
#include "TestDatabase.h"
#include "transact.h"

// The provider-specific initialisation properties, set by identifier as
// consumers do.
inline constexpr DBPROPID PropCharacterSet = 0x2FFF;
inline constexpr DBPROPID PropRole = 0x2FFE;

struct InitProperty {
  DBPROPID Id;
  std::u16string Value;
};

// One user connection as the server lists it (the test's own excluded).
struct SeenAttachment {
  std::string User;
  std::string Role;
  std::string CharacterSetId;
  bool Remote;
};

// One transaction of the provider's connection as the server lists it.
struct SeenTransaction {
  std::string IsolationMode;  // 0 consistency, 1 concurrency, 2 and 3 read committed
  std::string ReadOnly;
  std::string LockTimeout;  // -1 wait, 0 no wait
};

class ConnectionTest : public ProviderTest {
 protected:
  // Sets DBINIT text properties; each must be accepted.
  static void SetInit(IUnknown* datasource, const std::vector<InitProperty>& properties);
  static std::vector<SeenAttachment> Attachments(const zib::test::TestDatabase& db);
  static std::vector<SeenTransaction> Transactions(const zib::test::TestDatabase& db);
  // A data source with these properties, initialised.
  void Connect(const std::vector<InitProperty>& properties, Ptr<IDBInitialize>& datasource);
  void CreateTransactionSession(IDBInitialize* datasource, Ptr<ITransactionLocal>& session);
};
