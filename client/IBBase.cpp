#include "IBBase.h"

#include "IBDatabase.h"
#include "IBErrors.h"
#include "IBStatus.h"
#include "IBTransaction.h"

TIBBase::TIBBase(TObject* Owner) : FOwner(Owner) {}

TIBBase::~TIBBase() {
  SetDatabase(nullptr);
  SetTransaction(nullptr);
}

void TIBBase::DatabaseClosing() {
  if (OnDatabaseClosing) OnDatabaseClosing();
}

void TIBBase::DatabaseClosed() {
  if (OnDatabaseClosed) OnDatabaseClosed();
}

void TIBBase::DatabaseFreed() {
  if (OnDatabaseFreed) OnDatabaseFreed();
  SetDatabase(nullptr);
  SetTransaction(nullptr);
}

void TIBBase::TransactionEnding() {
  if (OnTransactionEnding) OnTransactionEnding();
}

void TIBBase::TransactionEnded() {
  if (OnTransactionEnded) OnTransactionEnded();
}

void TIBBase::TransactionFreed() {
  if (OnTransactionFreed) OnTransactionFreed();
  FTransaction = nullptr;
  FIndexInTransaction = -1;
}

isc_db_handle* TIBBase::DatabaseHandleAddress() {
  RequireDatabase();
  return FDatabase->HandleAddress();
}

isc_tr_handle* TIBBase::TransactionHandleAddress() {
  RequireTransaction();
  return FTransaction->HandleAddress();
}

void TIBBase::SetDatabase(TIBDatabase* Value) {
  if (FDatabase) FDatabase->RemoveClient(FIndexInDatabase);
  FDatabase = Value;
  FIndexInDatabase = -1;
  if (!FDatabase) return;
  FIndexInDatabase = FDatabase->AddClient(this);
  if (!FTransaction) SetTransaction(FDatabase->FindDefaultTransaction());
}

void TIBBase::SetTransaction(TIBTransaction* Value) {
  if (FTransaction) FTransaction->RemoveClient(FIndexInTransaction);
  FTransaction = Value;
  FIndexInTransaction = -1;
  if (!FTransaction) return;
  FIndexInTransaction = FTransaction->AddClient(this);
  if (!FDatabase) SetDatabase(FTransaction->FindDefaultDatabase());
}

void TIBBase::RequireDatabase() {
  if (!FDatabase) RaiseClientError(ceDatabaseNotAssigned);
  FDatabase->RequireConnected();
}

void TIBBase::RequireTransaction() {
  if (!FTransaction) RaiseClientError(ceTransactionNotAssigned);
  FTransaction->RequireActive();
}

ISC_STATUS TIBBase::CheckStatus(ISC_STATUS Status, bool RaiseError) {
  if (FTransaction) return FTransaction->CheckStatus(Status, RaiseError);
  if (RaiseError && Status > 0) RaiseServerError();
  return 0;
}
