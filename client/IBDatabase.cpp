#include "IBDatabase.h"

#include <locale.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "IBBase.h"
#include "IBBuffers.h"
#include "IBClientLibrary.h"
#include "IBErrors.h"
#include "IBParamBlocks.h"
#include "IBStatus.h"
#include "IBTransaction.h"

namespace {
constexpr short DialectReplySize = 512;

// Names reach the library as UTF-8. The library converts them to and from
// the locale's character set, which it takes from the calling thread's
// locale at its first conversion and keeps: in the C locale every name
// outside ASCII would fail. The attach runs under a UTF-8 locale of this
// thread only; the process locale is left alone.
class TUtf8ThreadLocale {
 public:
  TUtf8ThreadLocale() : FLocale(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (FLocale) FPrevious = uselocale(FLocale);
  }
  ~TUtf8ThreadLocale() {
    if (!FLocale) return;
    uselocale(FPrevious);
    freelocale(FLocale);
  }
  TUtf8ThreadLocale(const TUtf8ThreadLocale&) = delete;
  TUtf8ThreadLocale& operator=(const TUtf8ThreadLocale&) = delete;

 private:
  locale_t FLocale;
  locale_t FPrevious = nullptr;
};
}  // namespace

TIBDatabase::TIBDatabase(TComponent* AOwner) : TCustomConnection(AOwner) {
  EnsureClientLibrary();
  FParams.OnChanging = [this] { RequireDisconnected(); };
  FParams.OnChange = [this] { FParamsChanged = true; };
  FInternalTransaction = new TIBTransaction(this);
  FInternalTransaction->SetDefaultDatabase(this);
  FTimer.OnTimer = [this] { IdleTick(); };
}

// Nothing may escape a destructor: a failure of a client's callback while the
// database goes away is dropped, the rest of the clean-up still runs.
TIBDatabase::~TIBDatabase() {
  FTimer.SetInterval(0);
  try {
    ForceDisconnect();
  } catch (...) {
  }
  for (int i = 0; i < FClients.SlotCount(); ++i)
    if (TIBBase* client = FClients.Get(i)) {
      try {
        client->DatabaseFreed();
      } catch (...) {
      }
    }
  for (int i = 0; i < FClients.SlotCount(); ++i) RemoveClient(i);
  for (int i = 0; i < FTransactions.SlotCount(); ++i) RemoveTransaction(i);
  delete FInternalTransaction;
  FInternalTransaction = nullptr;
  GrowZeroed(FDPB, static_cast<size_t>(FDPBLength), 0);
  FParams.OnChanging = nullptr;
  FParams.OnChange = nullptr;
  DestroyComponents();
}

void TIBDatabase::SetDatabaseName(const std::string& Value) {
  if (Value == FDatabaseName) return;
  RequireDisconnected();
  FDatabaseName = Value;
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction* Value) {
  TIBTransaction* old = FDefaultTransaction;
  if (old && old != Value && old->DefaultDatabase() != this) RemoveTransaction(FindTransaction(old));
  if (Value && Value != old) {
    Value->AddDatabase(this);
    AddTransaction(Value);
  }
  FDefaultTransaction = Value;
}

void TIBDatabase::SetIdleTimer(int Milliseconds) {
  if (Milliseconds < 0) RaiseClientError(ceTimeoutNegative);
  FTimer.SetInterval(Milliseconds);
}

void TIBDatabase::SetSQLDialect(int Value) {
  if (Value < 1) RaiseClientError(ceSQLDialectInvalid);
  if (Connected() && Value > FDBSQLDialect) RaiseClientError(ceSQLDialectInvalid);
  FSQLDialect = Value;
}

void TIBDatabase::RequireConnected() {
  if (FHandle == 0) RaiseClientError(ceDatabaseClosed);
}

void TIBDatabase::RequireDisconnected() {
  if (FHandle != 0) RaiseClientError(ceDatabaseOpen);
}

void TIBDatabase::ForceDisconnect() {
  if (Connected()) CloseSteps(true);
}

TIBTransaction* TIBDatabase::FindDefaultTransaction() {
  if (FDefaultTransaction) return FDefaultTransaction;
  for (int i = 0; i < FTransactions.SlotCount(); ++i) {
    TIBTransaction* t = FTransactions.Get(i);
    if (t && t != FInternalTransaction && t->DefaultDatabase() == this) return t;
  }
  return nullptr;
}

int TIBDatabase::AddClient(TIBBase* Client) { return FClients.Add(Client); }

void TIBDatabase::RemoveClient(int Index) {
  if (TIBBase* client = FClients.Take(Index)) {
    client->FDatabase = nullptr;
    client->FIndexInDatabase = -1;
  }
}

// Both lists name each other (see TIBTransaction::AddDatabase).
int TIBDatabase::AddTransaction(TIBTransaction* Transaction) {
  if (!Transaction) return -1;
  int index = FTransactions.Find(Transaction);
  if (index >= 0) return index;
  index = FTransactions.Add(Transaction);
  Transaction->AddDatabase(this);
  return index;
}

void TIBDatabase::RemoveTransaction(int Index) {
  TIBTransaction* t = FTransactions.Take(Index);
  if (!t) return;
  if (t == FDefaultTransaction) FDefaultTransaction = nullptr;
  t->RemoveDatabase(t->FindDatabase(this));
}

ISC_STATUS TIBDatabase::CheckStatus(ISC_STATUS Status, bool RaiseError) {
  FCanTimeout = false;
  if (RaiseError && Status > 0) RaiseServerError();
  return Status;
}

void TIBDatabase::BuildDPBFrom(const std::vector<std::string>& Lines) {
  std::vector<char> block = BuildDPB(Lines);
  GrowZeroed(FDPB, static_cast<size_t>(FDPBLength), block.size());
  if (!block.empty()) std::memcpy(FDPB, block.data(), block.size());
  FDPBLength = static_cast<short>(block.size());
}

void TIBDatabase::DoConnect() {
  RequireDisconnected();
  if (FDatabaseName.empty()) RaiseClientError(ceDatabaseNameMissing);
  std::vector<std::string> loginLines;
  TLoginOutcome login = TLoginOutcome::NotAsked;
  if (FLoginPrompt) {
    login = RunLoginStep(*this, OnLogin, FParams.Lines(), loginLines);
    if (login == TLoginOutcome::Refused) RaiseClientError(ceOperationCancelled);
  }
  if (login == TLoginOutcome::Accepted) {
    // The block now holds the login's credentials: the next connect builds
    // it again.
    FParamsChanged = true;
    BuildDPBFrom(loginLines);
  } else if (FParamsChanged) {
    BuildDPBFrom(FParams.Lines());
    FParamsChanged = false;
  }

  const TIBEntryPoints& lib = ClientLibrary();
  // A name too long for the 16-bit count goes with 0: the library then reads
  // up to the terminating zero.
  short nameLength = FDatabaseName.size() <= SHRT_MAX ? static_cast<short>(FDatabaseName.size()) : 0;
  ISC_STATUS attached;
  {
    TUtf8ThreadLocale utf8;
    attached = lib.isc_attach_database(StatusVector(), nameLength, FDatabaseName.c_str(), &FHandle, FDPBLength, FDPB);
  }
  if (CheckStatus(attached, false) > 0) {
    FHandle = 0;
    RaiseServerError();
  }
  ReadDialect();
  if (FDBSQLDialect < FSQLDialect) {
    FSQLDialect = FDBSQLDialect;
    if (OnDialectDowngradeWarning) OnDialectDowngradeWarning(*this);
  }
  TraceHook().Notify(TTraceEvent::Connect, *this);
}

void TIBDatabase::ReadDialect() {
  const TIBEntryPoints& lib = ClientLibrary();
  const char request = isc_info_db_sql_dialect;
  char reply[DialectReplySize] = {};
  if (CheckStatus(lib.isc_database_info(StatusVector(), &FHandle, 1, &request, DialectReplySize, reply), false) > 0) {
    // Not left half connected: detach with a status vector of its own, so the
    // thread's vector still holds the failure being reported.
    ISC_STATUS_ARRAY detachStatus = {};
    lib.isc_detach_database(detachStatus, &FHandle);
    FHandle = 0;
    RaiseServerError();
  }
  FDBSQLDialect = 1;
  if (reply[0] != isc_info_db_sql_dialect) return;
  int length = DecodeLittleEndian(reply + 1, 2);
  if (length >= 1 && length <= 4) FDBSQLDialect = DecodeLittleEndian(reply + 3, length);
}

std::string TIBDatabase::DatabaseInfo(char Item) {
  RequireConnected();
  const TIBEntryPoints& lib = ClientLibrary();
  char reply[DialectReplySize] = {};
  CheckStatus(lib.isc_database_info(StatusVector(), &FHandle, 1, &Item, DialectReplySize, reply), true);
  if (reply[0] != Item) return {};
  int length = DecodeLittleEndian(reply + 1, 2);
  if (length < 0 || length > DialectReplySize - 3) return {};
  return std::string(reply + 3, static_cast<size_t>(length));
}

// The reply holds a count, then counted strings: the first is the server's.
std::string TIBDatabase::ServerVersion() {
  std::string reply = DatabaseInfo(isc_info_firebird_version);
  if (reply.empty()) reply = DatabaseInfo(isc_info_version);
  if (reply.size() < 2 || reply[0] < 1) return {};
  size_t length = static_cast<unsigned char>(reply[1]);
  return reply.substr(2, std::min(length, reply.size() - 2));
}

bool TIBDatabase::ReadOnlyDatabase() {
  std::string reply = DatabaseInfo(isc_info_db_read_only);
  return !reply.empty() && DecodeLittleEndian(reply.data(), static_cast<int>(std::min<size_t>(reply.size(), 4))) != 0;
}

void TIBDatabase::DoDisconnect() {
  if (Connected()) CloseSteps(false);
  FDBSQLDialect = 1;
}

// A forced close lets nothing stop it: a client that fails to take a notice
// keeps neither the rest of the clients nor the caller from a closed database.
void TIBDatabase::CloseSteps(bool Force) {
  RequireConnected();
  for (int i = 0; i < FTransactions.SlotCount(); ++i)
    if (TIBTransaction* t = FTransactions.Get(i)) {
      try {
        t->BeforeDatabaseDisconnect(this);
      } catch (...) {
        if (!Force) throw;
      }
    }
  auto tellClients = [&](void (TIBBase::*Notice)()) {
    for (int i = 0; i < FClients.SlotCount(); ++i)
      if (TIBBase* client = FClients.Get(i)) {
        try {
          (client->*Notice)();
        } catch (...) {
          if (!Force) throw;
        }
      }
  };
  tellClients(&TIBBase::DatabaseClosing);
  if (CheckStatus(ClientLibrary().isc_detach_database(StatusVector(), &FHandle), false) > 0 && !Force)
    RaiseServerError();
  FHandle = 0;
  TraceHook().Notify(TTraceEvent::Disconnect, *this);
  tellClients(&TIBBase::DatabaseClosed);
}

void TIBDatabase::IdleTick() {
  if (!Connected()) return;
  if (!FCanTimeout) {
    FCanTimeout = true;
    return;
  }
  ForceDisconnect();
  if (OnIdleTimer) OnIdleTimer(*this);
}
