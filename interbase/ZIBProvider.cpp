// The InterBase data source.
#include "ZIBProvider.h"

#include "IBErrors.h"
#include "IBTransaction.h"
#include "ZIBSession.h"
#include "zibtext.h"

namespace {

// Authentication properties the data source declares, required and true.
constexpr DBPROPID RequiredAuthProperties[] = {
    DBPROP_AUTH_PERSIST_ENCRYPTED, DBPROP_AUTH_ENCRYPT_PASSWORD, DBPROP_AUTH_MASK_PASSWORD,
    DBPROP_AUTH_CACHE_AUTHINFO,    DBPROP_AUTH_PERSIST_SENSITIVE_AUTHINFO,
};

struct TProviderProperty {
  DBPROPID PropID;
  const char16_t* Description;
};

// Provider-specific initialisation properties, read back by description.
constexpr char16_t CharacterSetProperty[] = u"CHARACTER SET";
constexpr char16_t RoleProperty[] = u"ROLE";
constexpr TProviderProperty ProviderProperties[] = {
    {0x2FFF, CharacterSetProperty},
    {0x2FFE, RoleProperty},
};

TComClass SessionClass() { return &TZIBSessionClass; }

// Refusals of Connect; they carry the error code -1.
constexpr HRESULT ConnectRefused = static_cast<HRESULT>(0xFFFFFFFF);
constexpr char CredentialsMissing[] = "É necessário informar o nome e a senha";
constexpr char LocationMissing[] = "É necessário informar a localização do banco de dados";
constexpr char LocationHasNul[] = "A localização do banco de dados contém um caractere nulo";

// The lines of the connection's parameter list, in this order; the optional
// ones only when their property is not empty. The platform's text is UTF-8:
// the last line tells the library so for the path, user, password and role,
// whatever the process locale.
enum TConnectionValue { cvUser, cvPassword, cvCharacterSet, cvRole, cvUtf8Names, cvCount };
struct TConnectionParam {
  const char* Prefix;
  bool OnlyWhenGiven;
};
constexpr TConnectionParam ConnectionParams[cvCount] = {
    {"user_name=", false},
    {"password=", false},
    {"lc_ctype=", true},
    {"sql_role_name=", true},
    {"utf8_filename=", false},
};

constexpr int ConnectionDialect = 3;

std::string PropertyText(const TOleVariant& value) { return zib::Utf16ToUtf8(VariantText(value)); }


// "LI-V3.0.11.33703 Firebird 3.0": the product is the word after the build,
// the version the build's number after its platform and kind ("LI-V").
struct TServerVersion {
  std::string Product;
  std::string Version;
};
TServerVersion SplitServerVersion(const std::string& text) {
  size_t space = text.find(' ');
  if (space == std::string::npos) return {text, text};
  std::string build = text.substr(0, space);
  size_t productEnd = text.find(' ', space + 1);
  std::string product =
      text.substr(space + 1, productEnd == std::string::npos ? std::string::npos : productEnd - space - 1);
  size_t dash = build.find('-');
  std::string version = dash != std::string::npos && dash + 2 <= build.size() ? build.substr(dash + 2) : build;
  return {product, version};
}

}  // namespace

const TOleDbClassInfo TZIBProviderClass{{"TZIBProvider", &NewComObject<TZIBProvider>}, &SessionClass, nullptr, nullptr};

void TZIBProvider::InitProperties() {
  TOleDbDatasource::InitProperties();
  TOleDbPropertyStorage& storage = PropertyStorage();
  TOleDbPropertySet* init = storage.GetOrAddSet(psDBInit);
  using TRequired = TOleDbPropertyStorage::TRequired;
  storage.SetPropertyValue(init->Find(DBPROP_AUTH_USERID), TOleVariant::FromText(u"SYSDBA"), TRequired::Set);
  storage.SetPropertyValue(init->Find(DBPROP_AUTH_PASSWORD), TOleVariant::FromText(u"quillstem"), TRequired::Set);
  for (DBPROPID id : RequiredAuthProperties)
    storage.SetPropertyValue(storage.DeclareProperty(init, id), TOleVariant::FromBool(true), TRequired::Set);
  for (const TProviderProperty& p : ProviderProperties)
    storage.DeclareCustomProperty(init, p.PropID, p.Description,
                                  DBPROPFLAGS_DBINIT | DBPROPFLAGS_READ | DBPROPFLAGS_WRITE, DBPROPOPTIONS_OPTIONAL,
                                  VT_BSTR, TOleVariant(), TOleVariant::FromText(u""));
  TOleDbPropertySet* info = storage.GetOrAddSet(psDatasourceInfo);
  storage.DeclareProperty(info, DBPROP_MULTIPLERESULTS, true);
  storage.DeclareProperty(info, DBPROP_DBMSVER);
  storage.SetPropertyValue(storage.DeclareProperty(info, DBPROP_SQLSUPPORT),
                           TOleVariant::FromI4(DBPROPVAL_SQL_ODBC_CORE | DBPROPVAL_SQL_ANSI92_FULL));
}

void TZIBProvider::Connect() {
  TOleDbPropertyStorage& storage = PropertyStorage();
  std::string values[cvCount];
  values[cvUser] = zib::AsciiUpperCase(PropertyText(storage.GetValueOrRaise(psDBInit, DBPROP_AUTH_USERID)));
  values[cvPassword] = PropertyText(storage.GetValueOrRaise(psDBInit, DBPROP_AUTH_PASSWORD));
  if (values[cvUser].empty() || values[cvPassword].empty()) OleDbError(ConnectRefused, CredentialsMissing);
  std::string datasource = PropertyText(storage.GetValueOrRaise(psDBInit, DBPROP_INIT_DATASOURCE));
  std::string location = PropertyText(storage.GetValueOrRaise(psDBInit, DBPROP_INIT_LOCATION));
  if (datasource.empty() && location.empty()) OleDbError(ConnectRefused, LocationMissing);
  // The library reads the name up to a NUL: what follows would be dropped silently.
  if ((location + datasource).find('\0') != std::string::npos) OleDbError(ConnectRefused, LocationHasNul);
  values[cvCharacterSet] = PropertyText(storage.GetValueOrRaise(psDBInit, CharacterSetProperty));
  values[cvRole] = PropertyText(storage.GetValueOrRaise(psDBInit, RoleProperty));

  // Built aside and kept only when connected with its default transaction:
  // any failure frees it (the transaction with it, as the database owns it).
  auto database = std::make_unique<TIBDatabase>();
  database->SetTraceFlags(AllTraceFlags);
  database->SetLoginPrompt(false);
  database->SetSQLDialect(ConnectionDialect);
  // A server prefix in Location and a path in Data Source make one connection string.
  database->SetDatabaseName(location + datasource);
  for (int i = 0; i < cvCount; ++i)
    if (!ConnectionParams[i].OnlyWhenGiven || !values[i].empty())
      database->Params().Add(ConnectionParams[i].Prefix + values[i]);
  try {
    database->SetConnected(true);
  } catch (const EIBInterBaseError& e) {
    // A refused login is the consumer's to tell apart from other failures.
    if (e.ServerErrorCode == isc_login) OleDbError(DB_SEC_E_AUTH_FAILED, e.what());
    throw;
  }

  auto* transaction = new TIBTransaction(database.get());
  database->SetDefaultTransaction(transaction);
  transaction->SetDefaultAction(TACommit);
  // The idle timer ended the consumer's transaction (with a rollback).
  transaction->OnIdleTimer = [this](TComponent&) { EndConsumerTransaction(); };

  TServerVersion server = SplitServerVersion(database->ServerVersion());
  storage.SetValueOrRaise(psDatasourceInfo, DBPROP_DBMSNAME, TOleVariant::FromUtf8(server.Product));
  storage.SetValueOrRaise(psDatasourceInfo, DBPROP_DBMSVER, TOleVariant::FromUtf8(server.Version));
  storage.SetValueOrRaise(psDatasourceInfo, DBPROP_DATASOURCEREADONLY,
                          TOleVariant::FromBool(database->ReadOnlyDatabase()));
  FDatabase = std::move(database);
}

void TZIBProvider::Disconnect() {
  FDatabase.reset();
  FTransactionOwner = nullptr;
  FTransactionOptions = XACTOPT{};
}

void TZIBProvider::BeginConsumerTransaction(const TComObject* session) {
  FTransactionOwner = session;
  FDatabase->DefaultTransaction()->SetDefaultAction(TARollback);
}

void TZIBProvider::EndConsumerTransaction() {
  FTransactionOwner = nullptr;
  if (FDatabase && FDatabase->DefaultTransaction()) FDatabase->DefaultTransaction()->SetDefaultAction(TACommit);
}

void TZIBProvider::AbandonConsumerTransaction(const TComObject* session) noexcept {
  if (!OwnsConsumerTransaction(session)) return;
  FTransactionOwner = nullptr;
  TIBTransaction* transaction = FDatabase ? FDatabase->DefaultTransaction() : nullptr;
  if (!transaction) return;
  try {
    if (transaction->Active()) transaction->Rollback();
    transaction->SetDefaultAction(TACommit);
  } catch (...) {
    // Still active, it keeps rollback as the end it will get.
  }
}
