/*
 * Connects to a database through the provider. The constructor looks the provider up by its
 * programmatic identifier, creates its data source, and passes it the location, user, password,
 * character set and role as required initialisation properties. It then connects and opens one
 * session. CreateCommand and SchemaRowset query that session for their interface on each call and
 * throw when it is missing. Begin, Commit and Rollback drive the session's local transaction, and
 * the destructor aborts one still open before releasing the session and uninitialising the data
 * source.
 */
#include "Connection.h"

#include <filesystem>
#include <vector>

#include "Registration.h"
#include "ToolError.h"
#include "oleauto.h"
#include "zibtext.h"

namespace zibsql {

namespace {

// The provider's own initialisation properties, set by identifier.
constexpr DBPROPID PropCharacterSet = 0x2FFF;
constexpr DBPROPID PropRole = 0x2FFE;

// Pairs a property with the optional that holds its text; an unset optional means the property is
// not sent at all.
struct InitText {
  DBPROPID Id;
  const std::optional<std::string>* Value;
};

}  // namespace

// Only the part before the first colon decides the remote case, and only when it is longer than
// one character: "inet", a host with no slash, or host/port where the port has no further slash
// and the host does not start with a dot. Examples: "srv:/db/a.fdb" and "srv/3050:/db/a.fdb" stay
// as given, while "./x:y" counts as a file.
std::string DatabaseLocation(const std::string& database) {
  // "host:path", "host/port:path" and "inet://host/path" name a server; a
  // single letter before the colon would be a drive, which this platform has not.
  size_t colon = database.find(':');
  bool remote = false;
  if (colon != std::string::npos && colon > 1) {
    std::string_view host(database.data(), colon);
    size_t slash = host.find('/');
    std::string_view port = slash == std::string_view::npos ? std::string_view() : host.substr(slash + 1);
    remote = host == "inet" || slash == std::string_view::npos ||
             (slash > 0 && !port.empty() && port.find('/') == std::string_view::npos && host.front() != '.');
  }
  if (remote || database.empty() || database.front() == '/') return database;
  // A bare word is an alias unless such a file is here.
  if (database.find('/') == std::string::npos && !std::filesystem::exists(database)) return database;
  // Example: "data/a.fdb" run from /home/u becomes /home/u/data/a.fdb; lexically_normal also drops
  // "." and ".." parts.
  return std::filesystem::absolute(database).lexically_normal().string();
}

Connection::Connection(const ConnectionSettings& settings) {
  CLSID clsid{};
  Check(CLSIDFromProgID(ProviderProgID, &clsid), "finding the provider ZIBProvider.ZIBProvider");
  Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDBInitialize, datasource_.OutVoid()),
        "creating the provider ZIBProvider.ZIBProvider");

  std::optional<std::string> location = DatabaseLocation(settings.Database);
  std::optional<std::string> charset, role;
  // An empty character set or role stays unset, so only non-empty ones are sent; the location is
  // always set and so always sent.
  if (!settings.Charset.empty()) charset = settings.Charset;
  if (!settings.Role.empty()) role = settings.Role;
  const InitText texts[] = {
      {DBPROP_INIT_DATASOURCE, &location},
      {DBPROP_AUTH_USERID, &settings.User},
      {DBPROP_AUTH_PASSWORD, &settings.Password},
      {PropCharacterSet, &charset},
      {PropRole, &role},
  };
  std::vector<DBPROP> properties;
  for (const InitText& text : texts) {
    if (!*text.Value) continue;
    DBPROP property{};
    property.dwPropertyID = text.Id;
    property.dwOptions = DBPROPOPTIONS_REQUIRED;
    property.vValue.vt = VT_BSTR;
    // Each value goes to the provider as a UTF-16 BSTR, allocated here and held by the vector
    // until VariantClear.
    property.vValue.bstrVal = SysAllocString(zib::Utf8ToUtf16(**text.Value).c_str());
    properties.push_back(property);
  }
  DBPROPSET set{properties.data(), static_cast<ULONG>(properties.size()), DBPROPSET_DBINIT};
  ComPtr<IDBProperties> dbProperties;
  HRESULT result = datasource_.As(IID_IDBProperties, dbProperties);
  if (SUCCEEDED(result)) result = dbProperties->SetProperties(1, &set);
  // The strings are freed before Check can throw, so a failed SetProperties does not leave them
  // allocated.
  for (DBPROP& property : properties) VariantClear(&property.vValue);
  Check(result, "setting the connection properties");

  // The message names the resolved location, which is how a missing database's error line begins.
  Check(datasource_->Initialize(), "connecting to " + *location);
  ComPtr<IDBCreateSession> createSession;
  Check(datasource_.As(IID_IDBCreateSession, createSession), "opening a session");
  // The session is kept as IUnknown; CreateCommand, SchemaRowset and Begin each query it for their
  // own interface.
  Check(createSession->CreateSession(nullptr, IID_IUnknown, session_.OutUnknown()), "opening a session");
}

Connection::~Connection() {
  // The result of Abort is ignored, so the destructor cannot throw. Release order is transaction,
  // then session, then the data source is uninitialised.
  if (inTransaction_) transaction_->Abort(nullptr, FALSE, FALSE);
  transaction_.Reset();
  session_.Reset();
  if (datasource_) datasource_->Uninitialize();
}

ComPtr<ICommandText> Connection::CreateCommand() {
  ComPtr<IDBCreateCommand> create;
  if (FAILED(session_.As(IID_IDBCreateCommand, create)))
    throw ToolError("the provider offers no commands (its session has no IDBCreateCommand)", E_NOINTERFACE);
  ComPtr<ICommandText> command;
  Check(create->CreateCommand(nullptr, IID_ICommandText, command.OutUnknown()), "the provider cannot create a command");
  return command;
}

ComPtr<IDBSchemaRowset> Connection::SchemaRowset() {
  ComPtr<IDBSchemaRowset> schema;
  if (FAILED(session_.As(IID_IDBSchemaRowset, schema)))
    throw ToolError("the provider offers no schema rowsets (its session has no IDBSchemaRowset)", E_NOINTERFACE);
  return schema;
}

void Connection::Begin(ISOLEVEL isolation) {
  // The transaction interface is fetched once and reused by later Begin calls.
  if (!transaction_) Check(session_.As(IID_ITransactionLocal, transaction_), "starting a transaction");
  Check(transaction_->StartTransaction(isolation, 0, nullptr, nullptr), "starting a transaction");
  inTransaction_ = true;
}

void Connection::Commit() {
  if (!inTransaction_) return;
  // The flag drops before the call, so a commit that throws leaves no transaction for the
  // destructor to abort again.
  inTransaction_ = false;
  Check(transaction_->Commit(FALSE, XACTTC_SYNC, 0), "committing");
}

void Connection::Rollback() {
  if (!inTransaction_) return;
  inTransaction_ = false;
  Check(transaction_->Abort(nullptr, FALSE, FALSE), "rolling back");
}

}  // namespace zibsql
