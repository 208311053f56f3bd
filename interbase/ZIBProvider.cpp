// The InterBase data source.
#include "ZIBProvider.h"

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

// The lines of the connection's parameter list, in this order; the optional
// ones only when their property is not empty.
enum TConnectionValue { cvUser, cvPassword, cvCharacterSet, cvRole, cvCount };
struct TConnectionParam {
  const char* Prefix;
  bool OnlyWhenGiven;
};
constexpr TConnectionParam ConnectionParams[cvCount] = {
    {"user_name=", false},
    {"password=", false},
    {"lc_ctype=", true},
    {"sql_role_name=", true},
};

constexpr int ConnectionDialect = 3;

std::string PropertyText(const TOleVariant& value) { return zib::Utf16ToUtf8(VariantText(value)); }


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
  storage.SetPropertyValue(storage.DeclareProperty(info, DBPROP_SQLSUPPORT),
                           TOleVariant::FromI4(DBPROPVAL_SQL_ODBC_CORE | DBPROPVAL_SQL_ANSI92_FULL));
}

void TZIBProvider::Connect() {
  const TOleDbPropertyStorage& storage = PropertyStorage();
  std::string values[cvCount];
  values[cvUser] = zib::AsciiUpperCase(PropertyText(storage.GetValueOrRaise(psDBInit, DBPROP_AUTH_USERID)));
  values[cvPassword] = PropertyText(storage.GetValueOrRaise(psDBInit, DBPROP_AUTH_PASSWORD));
  if (values[cvUser].empty() || values[cvPassword].empty()) OleDbError(ConnectRefused, CredentialsMissing);
  std::string datasource = PropertyText(storage.GetValueOrRaise(psDBInit, DBPROP_INIT_DATASOURCE));
  std::string location = PropertyText(storage.GetValueOrRaise(psDBInit, DBPROP_INIT_LOCATION));
  if (datasource.empty() && location.empty()) OleDbError(ConnectRefused, LocationMissing);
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
  database->SetConnected(true);

  auto* transaction = new TIBTransaction(database.get());
  database->SetDefaultTransaction(transaction);
  transaction->SetDefaultAction(TACommit);
  FDatabase = std::move(database);
}

void TZIBProvider::Disconnect() { FDatabase.reset(); }
