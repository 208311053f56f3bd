// The session's transaction control: ITransactionLocal, ITransaction and
// ITransactionOptions over the data source's default transaction.
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "IBErrors.h"
#include "IBTransaction.h"
#include "ZIBProvider.h"
#include "ZIBSession.h"

namespace {

// The isolation levels a transaction can start with and the parameter lines
// of each. Chaos and read uncommitted get the library's defaults (snapshot),
// a stronger level, as OLE DB allows; any other value is refused.
struct TIsolationParams {
  ISOLEVEL Level;
  const char* Lines[2];
};
constexpr TIsolationParams IsolationParams[] = {
    {ISOLATIONLEVEL_UNSPECIFIED, {"read_committed", "nowait"}},
    {ISOLATIONLEVEL_CHAOS, {nullptr, nullptr}},
    {ISOLATIONLEVEL_READUNCOMMITTED, {nullptr, nullptr}},
    {ISOLATIONLEVEL_READCOMMITTED, {"read_committed", "nowait"}},
    {ISOLATIONLEVEL_REPEATABLEREAD, {"concurrency", "nowait"}},
    {ISOLATIONLEVEL_SERIALIZABLE, {"consistency", "read"}},
};

// How the level is read back from the lines, first match wins.
struct TReportedIsolation {
  const char* Line;
  ISOLEVEL Level;
};
constexpr TReportedIsolation ReportedIsolations[] = {
    {"read_committed", ISOLATIONLEVEL_READCOMMITTED},
    {"consistency", ISOLATIONLEVEL_SERIALIZABLE},
    {"concurrency", ISOLATIONLEVEL_REPEATABLEREAD},
};

// Local transactions do not nest: the level of the one there is.
constexpr ULONG TransactionLevel = 1;

bool HasLine(const TStringList& params, const char* line) {
  return std::any_of(params.Lines().begin(), params.Lines().end(),
                     [&](const std::string& l) { return strcasecmp(l.c_str(), line) == 0; });
}

ISOLEVEL ReportedIsolation(const TStringList& params) {
  for (const TReportedIsolation& r : ReportedIsolations)
    if (HasLine(params, r.Line)) return r.Level;
  return ISOLATIONLEVEL_UNSPECIFIED;
}

const TIsolationParams* FindIsolation(ISOLEVEL level) {
  for (const TIsolationParams& p : IsolationParams)
    if (p.Level == level) return &p;
  return nullptr;
}

// The client layer's refusals by transaction state, with the codes consumers
// test for; its messages stay in the error object.
void RequireActive(TIBTransaction& transaction) {
  try {
    transaction.RequireActive();
  } catch (const EIBClientError& e) {
    OleDbError(XACT_E_NOTRANSACTION, e.what());
  }
}

void RequireInactive(TIBTransaction& transaction) {
  try {
    transaction.RequireInactive();
  } catch (const EIBClientError& e) {
    OleDbError(XACT_E_XTIONEXISTS, e.what());
  }
}

}  // namespace

STDMETHODIMP TZIBSession::StartTransaction(ISOLEVEL isoLevel, ULONG isoFlags, ITransactionOptions* pOtherOptions,
                                           ULONG* pulTransactionLevel) {
  return SafeCall([&] {
    if (isoFlags != 0) OleDbError(XACT_E_NOISORETAIN);
    const TIsolationParams* isolation = FindIsolation(isoLevel);
    if (!isolation) OleDbError(XACT_E_ISOLATIONLEVEL);
    TIBTransaction& transaction = DefaultTransaction();
    RequireInactive(transaction);
    if (pOtherOptions) {
      XACTOPT options{};
      OleDbCheck(pOtherOptions->GetOptions(&options));
      OleDbCheck(SetOptions(&options));
    }
    transaction.Params().Clear();
    for (const char* line : isolation->Lines)
      if (line) transaction.Params().Add(line);
    transaction.StartTransaction();
    Provider().BeginConsumerTransaction(this);
    if (pulTransactionLevel) *pulTransactionLevel = TransactionLevel;
  });
}

STDMETHODIMP TZIBSession::Commit(BOOL fRetaining, DWORD grfTC, DWORD) {
  return SafeCall([&] {
    // Only a synchronous commit is done; the transaction stays as it was.
    if (grfTC != XACTTC_NONE && grfTC != XACTTC_SYNC) OleDbError(XACT_E_NOTSUPPORTED);
    TIBTransaction& transaction = DefaultTransaction();
    RequireActive(transaction);
    if (fRetaining) {
      transaction.CommitRetaining();
    } else {
      transaction.Commit();
      Provider().EndConsumerTransaction();
    }
  });
}

STDMETHODIMP TZIBSession::Abort(BOID*, BOOL fRetaining, BOOL) {
  return SafeCall([&] {
    TIBTransaction& transaction = DefaultTransaction();
    RequireActive(transaction);
    if (fRetaining) {
      transaction.RollbackRetaining();
    } else {
      transaction.Rollback();
      Provider().EndConsumerTransaction();
    }
  });
}

STDMETHODIMP TZIBSession::GetTransactionInfo(XACTTRANSINFO* pinfo) {
  return SafeCall([&] {
    if (!pinfo) OleDbError(E_INVALIDARG);
    TIBTransaction& transaction = DefaultTransaction();
    // The unit of work is the library's transaction handle, then zeroes.
    std::memset(&pinfo->uow, 0, sizeof pinfo->uow);
    const isc_tr_handle handle = transaction.Handle();
    static_assert(sizeof handle == 4);
    std::memcpy(pinfo->uow.rgb, &handle, sizeof handle);
    pinfo->isoLevel = ReportedIsolation(transaction.Params());
    pinfo->isoFlags = 0;
    pinfo->grfTCSupported = XACTTC_SYNC;
    pinfo->grfRMSupported = 0;
    pinfo->grfTCSupportedRetaining = 0;
    pinfo->grfRMSupportedRetaining = 0;
    // Filled first, then refused when there is no transaction.
    RequireActive(transaction);
  });
}

STDMETHODIMP TZIBSession::GetOptionsObject(ITransactionOptions** ppOptions) {
  return SafeCall([&] {
    if (!ppOptions) OleDbError(E_INVALIDARG);
    *ppOptions = nullptr;
    OleDbCheck(QueryInterface(IID_ITransactionOptions, reinterpret_cast<void**>(ppOptions)));
  });
}

// The options are the data source's, as the transaction is: every session
// reads back what any of them set.
STDMETHODIMP TZIBSession::SetOptions(XACTOPT* pOptions) {
  return SafeCall([&] {
    if (!pOptions) OleDbError(E_INVALIDARG);
    // Milliseconds both; a timeout beyond the timer's range is the longest it has.
    DefaultTransaction().SetIdleTimer(static_cast<int>(std::min<ULONG>(pOptions->ulTimeout, INT_MAX)));
    XACTOPT& kept = Provider().TransactionOptions();
    kept = *pOptions;
    kept.szDescription[sizeof kept.szDescription - 1] = '\0';
  });
}

STDMETHODIMP TZIBSession::GetOptions(XACTOPT* pOptions) {
  return SafeCall([&] {
    if (!pOptions) OleDbError(E_INVALIDARG);
    *pOptions = Provider().TransactionOptions();
  });
}
