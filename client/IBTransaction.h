// One transaction, which may span several connections.
#pragma once

#include <ibase.h>

#include <string>
#include <vector>

#include "IBIdleTimer.h"
#include "IBSlotList.h"
#include "zibcomponents.h"
#include "zibstringlist.h"

class TIBBase;
class TIBDatabase;

enum TTransactionAction : int {
  TARollback = 0,
  TACommit = 1,
  TARollbackRetaining = 2,
  TACommitRetaining = 3,
};

// One entry of the array passed to isc_start_multiple; the library header
// does not declare it. With 64-bit pointers it takes 24 bytes.
struct TIBTEB {
  isc_db_handle* Database;
  int32_t TPBLength;
  const char* TPB;
};
static_assert(sizeof(TIBTEB) == 24);

class TIBTransaction : public TComponent {
 public:
  explicit TIBTransaction(TComponent* AOwner = nullptr);
  ~TIBTransaction() override;

  bool Active() const { return FHandle != 0; }
  void SetActive(bool Value);
  TIBDatabase* DefaultDatabase() const { return FDefaultDatabase; }
  void SetDefaultDatabase(TIBDatabase* Value);
  int IdleTimer() const { return FTimer.Interval(); }
  void SetIdleTimer(int Milliseconds);
  TTransactionAction DefaultAction() const { return FDefaultAction; }
  void SetDefaultAction(TTransactionAction Value);
  // Lines turned into the parameter block; changing them while active
  // raises client error 19.
  TStringList& Params() { return FParams; }
  void SetParams(const std::vector<std::string>& Lines) { FParams.Assign(Lines); }

  TNotifyEvent OnIdleTimer;

  void StartTransaction();
  void Commit() { FinishTransaction(TACommit, false); }
  void CommitRetaining() { FinishTransaction(TACommitRetaining, false); }
  void Rollback() { FinishTransaction(TARollback, false); }
  void RollbackRetaining() { FinishTransaction(TARollbackRetaining, false); }

  void RequireActive();
  void RequireInactive();

  int AddDatabase(TIBDatabase* Database);
  void RemoveDatabase(int Index);
  int FindDatabase(const TIBDatabase* Database) const { return FDatabases.Find(Database); }
  TIBDatabase* Databases(int Index) const { return FDatabases.Get(Index); }
  int DatabaseCount() const { return FDatabases.Count(); }
  TIBDatabase* FindDefaultDatabase();
  int AddClient(TIBBase* Client);
  void RemoveClient(int Index);

  // Ends an active transaction before Database detaches.
  void BeforeDatabaseDisconnect(TIBDatabase* Database);

  // The check after every library call made for this transaction or its
  // statements.
  ISC_STATUS CheckStatus(ISC_STATUS Status, bool RaiseError);

  isc_tr_handle Handle() const { return FHandle; }
  isc_tr_handle* HandleAddress() { return &FHandle; }
  // The last built parameter block.
  const char* TPB() const { return FTPB; }
  short TPBLength() const { return FTPBLength; }

 private:
  void FinishTransaction(TTransactionAction Action, bool Force);
  void EndTransaction(TTransactionAction Action, bool Force);
  void IdleTick();

  isc_tr_handle FHandle = 0;
  TStringList FParams;
  bool FParamsChanged = true;
  char* FTPB = nullptr;
  short FTPBLength = 0;
  size_t FTPBSize = 0;
  TIBDatabase* FDefaultDatabase = nullptr;
  TTransactionAction FDefaultAction = TACommit;
  TSlotList<TIBDatabase> FDatabases;
  TSlotList<TIBBase> FClients;
  bool FCanTimeout = false;
  TIBIdleTimer FTimer;
};
