// The provider's side of a comparison: a data source of the back end's class
// made in this process by its own factory (as the module's start-up makes it,
// so no trace log is left behind), connected to a benchmark's database, and
// one session of it.
#pragma once

#include <vector>

#include "oledb.h"
#include "read_compare.h"

class TComServer;

namespace zib::bench {

// Aborts the program with What and the result when Result is a failure.
void CheckHR(HRESULT Result, const char* What);

class TProviderSession {
 public:
  explicit TProviderSession(const TTarget& Target);
  ~TProviderSession();
  TProviderSession(const TProviderSession&) = delete;
  TProviderSession& operator=(const TProviderSession&) = delete;

  // A new command of the session holding Text.
  ICommandText* NewCommand(const char16_t* Text);
  IOpenRowset* Rowsets() const { return FRowsets; }
  ITransactionLocal* Transactions() const { return FTransactions; }

 private:
  TComServer* FServer = nullptr;
  IDBInitialize* FDatasource = nullptr;
  IOpenRowset* FRowsets = nullptr;
  ITransactionLocal* FTransactions = nullptr;
};

// The bytes of one of Rowset's rows as the provider describes its columns:
// the columns' sizes plus the 8-byte row trailer.
DBLENGTH RowSize(IUnknown* Rowset);
// The rowset's columns as IColumnsInfo describes them (names left out).
std::vector<DBCOLUMNINFO> ColumnInfo(IUnknown* Rowset);

}  // namespace zib::bench
