// The InterBase session: commands and schema rowsets offered, and transaction
// control over the data source's default transaction.
#pragma once

#include "OleDbProv.h"
#include "transact.h"

class TIBTransaction;
class TZIBProvider;

class TZIBSession : public TOleDbSession, public ITransactionLocal, public ITransactionOptions {
 public:
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  void Initialize() override;
  // The schema rowsets from the catalogue (ZIBSchemas.cpp).
  void BuildSchema(const TOleDbSchema& schema, const std::vector<TOleVariant>& restrictions,
                   IOleDbRowsetData*& data) override;
  // A transaction this session began and did not commit is rolled back.
  void BeforeDestruction() noexcept override;
  // Appends one line to the module's trace log.
  static void WriteTrace(const std::string& line);

  // ITransaction (shared with ITransactionLocal)
  STDMETHODIMP Commit(BOOL fRetaining, DWORD grfTC, DWORD grfRM) override;
  STDMETHODIMP Abort(BOID* pboidReason, BOOL fRetaining, BOOL fAsync) override;
  STDMETHODIMP GetTransactionInfo(XACTTRANSINFO* pinfo) override;
  // ITransactionLocal
  STDMETHODIMP GetOptionsObject(ITransactionOptions** ppOptions) override;
  STDMETHODIMP StartTransaction(ISOLEVEL isoLevel, ULONG isoFlags, ITransactionOptions* pOtherOptions,
                                ULONG* pulTransactionLevel) override;
  // ITransactionOptions: the timeout is the default transaction's idle timer.
  STDMETHODIMP SetOptions(XACTOPT* pOptions) override;
  STDMETHODIMP GetOptions(XACTOPT* pOptions) override;

 private:
  TZIBProvider& Provider();
  // The default transaction of the data source's connection.
  TIBTransaction& DefaultTransaction();
};

extern const TOleDbClassInfo TZIBSessionClass;
