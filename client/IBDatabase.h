// One connection (attachment) to a database through the client library.
#pragma once

#include <ibase.h>

#include <string>
#include <vector>

#include "IBIdleTimer.h"
#include "IBLogin.h"
#include "IBSlotList.h"
#include "IBTraceHook.h"
#include "zibcomponents.h"
#include "zibstringlist.h"

class TIBBase;
class TIBTransaction;

class TIBDatabase : public TCustomConnection {
 public:
  explicit TIBDatabase(TComponent* AOwner = nullptr);
  ~TIBDatabase() override;

  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& Value);
  // Lines name=value turned into the parameter block; changing them while
  // connected raises client error 16.
  TStringList& Params() { return FParams; }
  void SetParams(const std::vector<std::string>& Lines) { FParams.Assign(Lines); }
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }
  TIBTransaction* DefaultTransaction() const { return FDefaultTransaction; }
  void SetDefaultTransaction(TIBTransaction* Value);
  int IdleTimer() const { return FTimer.Interval(); }
  void SetIdleTimer(int Milliseconds);
  int SQLDialect() const { return FSQLDialect; }
  void SetSQLDialect(int Value);
  int DBSQLDialect() const { return FDBSQLDialect; }
  TTraceFlags TraceFlags() const { return FTraceFlags; }
  void SetTraceFlags(TTraceFlags Value) { FTraceFlags = Value; }

  TIBLoginEvent OnLogin;
  TNotifyEvent OnIdleTimer;
  TNotifyEvent OnDialectDowngradeWarning;

  void RequireConnected();
  void RequireDisconnected();
  void ForceDisconnect();
  TIBTransaction* FindDefaultTransaction();
  TIBTransaction* InternalTransaction() const { return FInternalTransaction; }

  int AddClient(TIBBase* Client);
  void RemoveClient(int Index);
  int AddTransaction(TIBTransaction* Transaction);
  void RemoveTransaction(int Index);
  int FindTransaction(const TIBTransaction* Transaction) const { return FTransactions.Find(Transaction); }
  TIBTransaction* Transactions(int Index) const { return FTransactions.Get(Index); }
  int TransactionCount() const { return FTransactions.Count(); }

  // The server's version as the library's information call gives it
  // ("LI-V3.0.11.33703 Firebird 3.0"); empty when it does not say.
  std::string ServerVersion();
  // Whether the connected database is read-only.
  bool ReadOnlyDatabase();

  // The check after every library call on this connection.
  ISC_STATUS CheckStatus(ISC_STATUS Status, bool RaiseError);

  isc_db_handle Handle() const { return FHandle; }
  isc_db_handle* HandleAddress() { return &FHandle; }
  // The last built parameter block.
  const char* DPB() const { return FDPB; }
  short DPBLength() const { return FDPBLength; }

 protected:
  void DoConnect() override;
  void DoDisconnect() override;
  bool GetConnected() override { return FHandle != 0; }

 private:
  void CloseSteps(bool Force);
  void BuildDPBFrom(const std::vector<std::string>& Lines);
  void ReadDialect();
  // The reply to one information item: its value bytes, empty when the
  // library leaves the item out.
  std::string DatabaseInfo(char Item);
  void IdleTick();

  isc_db_handle FHandle = 0;
  std::string FDatabaseName;
  TStringList FParams;
  bool FParamsChanged = true;
  char* FDPB = nullptr;
  short FDPBLength = 0;
  bool FLoginPrompt = true;
  TIBTransaction* FDefaultTransaction = nullptr;
  TIBTransaction* FInternalTransaction = nullptr;
  int FSQLDialect = 1;
  int FDBSQLDialect = 1;
  TTraceFlags FTraceFlags = 0;
  TSlotList<TIBTransaction> FTransactions;
  TSlotList<TIBBase> FClients;
  bool FCanTimeout = false;
  TIBIdleTimer FTimer;
};
