/*
 * Implements the ConnectionTest helpers. SetInit writes text DBINIT properties through
 * WriteProperty, and Connect creates a data source, sets those properties and initialises it.
 * Attachments and Transactions read the server's monitoring tables through the test's own
 * TestDatabase connection. They leave out system attachments and that connection itself, so only
 * the provider's connections are counted.
 */
#include "connection_fixture.h"

using zib::test::TestDatabase;

void ConnectionTest::SetInit(IUnknown* datasource, const std::vector<InitProperty>& properties) {
  for (const InitProperty& p : properties) {
    VARIANT value;
    // The whole value, NULs included.
    value.vt = VT_BSTR;
    // SysAllocStringLen takes an explicit length, so a value with embedded NULs reaches the
    // provider whole instead of being cut at the first NUL.
    value.bstrVal = SysAllocStringLen(p.Value.data(), static_cast<UINT>(p.Value.size()));
    PropertyWrite write = WriteProperty(datasource, DBPROPSET_DBINIT, p.Id, value);
    ASSERT_EQ(write.Result, S_OK) << "property " << p.Id;
  }
}

std::vector<SeenAttachment> ConnectionTest::Attachments(const TestDatabase& db) {
  std::vector<SeenAttachment> seen;
  // Each row maps to a SeenAttachment by position. A NULL column becomes an empty string, and
  // Remote is true only when mon$remote_protocol is not NULL.
  for (const zib::test::Row& row :
       db.Query("select trim(mon$user), trim(mon$role), mon$character_set_id, mon$remote_protocol "
                "from mon$attachments where mon$system_flag = 0 and mon$attachment_id <> current_connection"))
    seen.push_back({row[0].value_or(""), row[1].value_or(""), row[2].value_or(""), row[3].has_value()});
  return seen;
}

std::vector<SeenTransaction> ConnectionTest::Transactions(const TestDatabase& db) {
  std::vector<SeenTransaction> seen;
  for (const zib::test::Row& row :
       db.Query("select t.mon$isolation_mode, t.mon$read_only, t.mon$lock_timeout from mon$transactions t "
                "join mon$attachments a on a.mon$attachment_id = t.mon$attachment_id "
                "where a.mon$system_flag = 0 and a.mon$attachment_id <> current_connection"))
    seen.push_back({row[0].value_or(""), row[1].value_or(""), row[2].value_or("")});
  return seen;
}

void ConnectionTest::Connect(const std::vector<InitProperty>& properties, Ptr<IDBInitialize>& datasource) {
  CreateDatasource(datasource);
  SetInit(datasource.Get(), properties);
  // The error description is streamed only when the assertion fails, to show why Initialize
  // refused.
  ASSERT_EQ(datasource->Initialize(), S_OK) << TakeErrorDescription();
}

void ConnectionTest::CreateTransactionSession(IDBInitialize* datasource, Ptr<ITransactionLocal>& session) {
  Ptr<IDBCreateSession> create;
  ASSERT_EQ(datasource->QueryInterface(IID_IDBCreateSession, create.OutVoid()), S_OK);
  ASSERT_EQ(create->CreateSession(nullptr, IID_ITransactionLocal, session.OutUnknown()), S_OK);
}
