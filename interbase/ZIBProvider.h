// The InterBase data source: initialisation properties and defaults, the
// connection hooks and the session class.
#pragma once

#include <memory>

#include "IBDatabase.h"
#include "OleDbProv.h"
#include "transact.h"

// The provider's class identifier: {1DEF917F-0539-4FF3-BB3F-B25B7FFBF919}.
DEFINE_GUID(CLSID_ZIBProvider, 0x1DEF917F, 0x0539, 0x4FF3, 0xBB, 0x3F, 0xB2, 0x5B, 0x7F, 0xFB, 0xF9, 0x19);

class TZIBProvider : public TOleDbDatasource {
 public:
  void InitProperties() override;
  // Opens the connection from the initialisation properties; on failure
  // nothing is kept, so a later Initialize starts from scratch.
  void Connect() override;
  // Frees the connection, which ends its transaction with its default action
  // (rollback while a consumer's transaction is open).
  void Disconnect() override;

  // The connection of an initialised data source; null otherwise. Sessions,
  // commands and rowsets work through it and its default transaction.
  TIBDatabase* Database() const { return FDatabase.get(); }

  // A transaction begun by a session's StartTransaction is the consumer's:
  // every end the consumer did not ask to commit (idle timer, the session's
  // release, disconnection) rolls it back. The statements' own transactions
  // keep the commit default.
  void BeginConsumerTransaction(const TComObject* session);
  void EndConsumerTransaction();
  bool OwnsConsumerTransaction(const TComObject* session) const { return session && FTransactionOwner == session; }
  // The session that began the consumer's transaction goes away: rolled back.
  void AbandonConsumerTransaction(const TComObject* session) noexcept;
  // Shared by the sessions, as the transaction is.
  XACTOPT& TransactionOptions() { return FTransactionOptions; }

 private:
  std::unique_ptr<TIBDatabase> FDatabase;
  const TComObject* FTransactionOwner = nullptr;
  XACTOPT FTransactionOptions{};
};

extern const TOleDbClassInfo TZIBProviderClass;
