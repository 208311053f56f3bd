#include "read_compare.h"

#include "paired_runs.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "ClientConnection.h"
#include "IBClientLibrary.h"
#include "IBStatus.h"
#include "TestServer.h"

namespace zib::bench {

std::string TableScript(int RowCount) {
  return R"(
create table r (id integer, name varchar(40), amount numeric(15,2), stamp timestamp,
                ratio double precision, code char(10), small smallint, big bigint);
set term ^ ;
execute block as
  declare i integer = 0;
begin
  while (i < )" + std::to_string(RowCount) + R"() do
  begin
    insert into r values (:i, 'row ' || :i, :i / 100.0, dateadd(:i second to timestamp '2020-01-01 00:00:00'),
                          :i * 0.5, 'c' || mod(:i, 1000), mod(:i, 30000), :i * 1000003);
    i = i + 1;
  end
end ^
set term ; ^
)";
}

const char* EngineName(TEngine Engine) { return Engine == TEngine::Server ? "server" : "embedded"; }

TEngine EngineNamed(std::string_view Name) {
  if (Name == "embedded") return TEngine::Embedded;
  if (Name == "server") return TEngine::Server;
  throw std::invalid_argument("unknown engine \"" + std::string(Name) + "\" (embedded or server)");
}

std::string TTarget::ConnectionString() const {
  return Engine == TEngine::Server ? std::string(zib::test::kServerHost) + ":" + Path : Path;
}

std::string TTarget::User() const { return zib::test::kServerUser; }

std::string TTarget::Password() const { return Engine == TEngine::Server ? zib::test::kServerPassword : ""; }

zib::test::TestDatabase MakeTable(TEngine Engine, int RowCount) {
  const std::string script = TableScript(RowCount);
  return Engine == TEngine::Server ? zib::test::TestDatabase::CreateOnServer(script)
                                   : zib::test::TestDatabase::CreateEmbedded(script);
}

TLibraryConnection::TLibraryConnection() {
  File = std::make_unique<zib::test::TestDatabase>(MakeTable(TEngine::Embedded, Rows));
  Database = zib::test::OpenClientConnection(*File);
  Transaction = new TIBTransaction(Database.get());
  Database->SetDefaultTransaction(Transaction);
  Transaction->StartTransaction();
}

TLibraryConnection::TLibraryConnection(const TTarget& Target) {
  Database = std::make_unique<TIBDatabase>();
  Database->SetDatabaseName(Target.ConnectionString());
  Database->SetLoginPrompt(false);
  Database->SetSQLDialect(3);
  std::vector<std::string> params{"user_name=" + Target.User()};
  if (!Target.Password().empty()) params.push_back("password=" + Target.Password());
  Database->SetParams(params);
  Database->Open();
  Transaction = new TIBTransaction(Database.get());
  Database->SetDefaultTransaction(Transaction);
  Transaction->StartTransaction();
}

namespace {

void Check(ISC_STATUS Status) {
  if (Status) {
    std::fprintf(stderr, "client library call failed: %ld\n", static_cast<long>(StatusVector()[1]));
    std::abort();
  }
}

}  // namespace

int64_t ReadThroughLibrary(TLibraryConnection& Connection) {
  const TIBEntryPoints& lib = ClientLibrary();
  std::vector<char> area(XSQLDA_LENGTH(8));
  auto* sqlda = reinterpret_cast<XSQLDA*>(area.data());
  sqlda->version = SQLDA_VERSION1;
  sqlda->sqln = 8;
  isc_stmt_handle statement = 0;
  Check(lib.isc_dsql_alloc_statement2(StatusVector(), Connection.Database->HandleAddress(), &statement));
  Check(lib.isc_dsql_prepare(StatusVector(), Connection.Transaction->HandleAddress(), &statement, 0, Query, 3, sqlda));
  std::vector<std::vector<char>> buffers(8);
  std::vector<short> indicators(8);
  for (int i = 0; i < 8; ++i) {
    XSQLVAR& v = sqlda->sqlvar[i];
    buffers[static_cast<size_t>(i)].resize(static_cast<size_t>(v.sqllen) + 2);
    v.sqldata = buffers[static_cast<size_t>(i)].data();
    v.sqlind = &indicators[static_cast<size_t>(i)];
  }
  Check(lib.isc_dsql_execute(StatusVector(), Connection.Transaction->HandleAddress(), &statement, 3, nullptr));
  uint64_t sum = 0;  // wraps: the timestamps and big values overflow a signed sum
  std::string text;
  text.reserve(64);
  while (lib.isc_dsql_fetch(StatusVector(), &statement, 3, sqlda) == 0) {
    for (int i = 0; i < 8; ++i) {
      const XSQLVAR& v = sqlda->sqlvar[i];
      if ((v.sqltype & 1) && *v.sqlind == -1) continue;
      const char* data = v.sqldata;
      switch (v.sqltype & ~1) {
        case SQL_VARYING: {
          uint16_t length;
          std::memcpy(&length, data, 2);
          text.assign(data + 2, length);
          sum += static_cast<int64_t>(text.size());
          break;
        }
        case SQL_TEXT:
          text.assign(data, static_cast<size_t>(v.sqllen));
          sum += static_cast<int64_t>(text.size());
          break;
        case SQL_SHORT: {
          int16_t x;
          std::memcpy(&x, data, sizeof x);
          sum += x;
          break;
        }
        case SQL_LONG: {
          int32_t x;
          std::memcpy(&x, data, sizeof x);
          sum += x;
          break;
        }
        case SQL_DOUBLE: {
          double x;
          std::memcpy(&x, data, sizeof x);
          sum += static_cast<int64_t>(x);
          break;
        }
        default: {  // SQL_INT64, SQL_TIMESTAMP
          int64_t x;
          std::memcpy(&x, data, sizeof x);
          sum += x;
          break;
        }
      }
    }
  }
  Check(lib.isc_dsql_free_statement(StatusVector(), &statement, DSQL_drop));
  return static_cast<int64_t>(sum);
}

TRatioReporter::TRatioReporter(std::string Baseline, std::string BaselineLabel, std::string Other,
                               std::string OtherLabel)
    : Baseline(std::move(Baseline)),
      BaselineLabel(std::move(BaselineLabel)),
      Other(std::move(Other)),
      OtherLabel(std::move(OtherLabel)) {}

void TRatioReporter::ReportRuns(const std::vector<Run>& Reports) {
  for (const auto& run : Reports)
    if (run.aggregate_name == "median")
      Medians[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
  ConsoleReporter::ReportRuns(Reports);
}

void TRatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  auto base = Medians[Baseline];
  auto other = Medians[Other];
  if (base.first <= 0 || base.second <= 0) return;
  std::printf("\nmedians, %d rows x 8 columns:\n", Rows);
  std::printf("  real time: %s %.1f ms, %s %.1f ms, ratio %.3f\n", BaselineLabel.c_str(), base.first,
              OtherLabel.c_str(), other.first, other.first / base.first);
  std::printf("  CPU time:  %s %.1f ms, %s %.1f ms, ratio %.3f\n", BaselineLabel.c_str(), base.second,
              OtherLabel.c_str(), other.second, other.second / base.second);
}

void PairedRuns(int Pairs, const std::function<int64_t()>& Library, const std::function<int64_t()>& Other,
                const char* OtherLabel) {
  PairedRuns(OtherLabel, Pairs, Library, Other, TCpuClock::Thread);
}

}  // namespace zib::bench
