// The rowset of the InterBase back end.
#include "ZIBRowset.h"

#include "ZIBData.h"
#include "ZIBProvider.h"

namespace {

// Bookmarks with IRowsetLocate, change, delete, insert, IRowsetScroll, notifications.
constexpr BYTE ZIBFeatures = TOleDbRowset::rfBookmarks | TOleDbRowset::rfChange | TOleDbRowset::rfDelete |
                             TOleDbRowset::rfInsert | TOleDbRowset::rfScroll | TOleDbRowset::rfNotifications;

}  // namespace

// The class's name with the factory that makes its objects; its other three entries are null.
const TOleDbClassInfo TZIBRowsetClass{{"TZIBRowset", &NewComObject<TZIBRowset>}, nullptr, nullptr, nullptr};

// Base properties first. Then MAXROWS is declared settable, server cursors are optional and off,
// and changes are on with change, delete and insert updatability, the same three that ZIBFeatures
// switches on.
void TZIBRowset::InitProperties() {
  TOleDbRowset::InitProperties();
  TOleDbPropertyStorage& storage = PropertyStorage();
  TOleDbPropertySet* rowset = storage.GetOrAddSet(psRowset);
  storage.DeclareProperty(rowset, DBPROP_MAXROWS, true);
  TOleDbProperty* serverCursor = storage.DeclareProperty(rowset, DBPROP_SERVERCURSOR);
  // Optional: a request for it that cannot be met is not an error.
  serverCursor->Options = DBPROPOPTIONS_OPTIONAL;
  storage.SetPropertyValue(serverCursor, TOleVariant::FromBool(false));
  storage.SetValueOrRaise(psRowset, DBPROP_IRowsetChange, TOleVariant::FromBool(true));
  storage.SetValueOrRaise(psRowset, DBPROP_UPDATABILITY,
                          TOleVariant::FromI4(DBPROPVAL_UP_CHANGE | DBPROPVAL_UP_DELETE | DBPROPVAL_UP_INSERT));
}

IOleDbRowsetData* TZIBRowset::CreateRowsetData(TOleDbExecParams& execParams) {
  auto* datasource = dynamic_cast<TZIBProvider*>(GetDatasource());
  TIBDatabase* database = datasource ? datasource->Database() : nullptr;
  // Fails unless the data source is this provider with an open connection.
  if (!database) OleDbError(E_UNEXPECTED);
  // The open reads its row limit from, and reports its updatability to, this rowset.
  if (!execParams.Properties) execParams.Properties = &PropertyStorage();
  auto* data = new TZIBData(database);
  // The reference handed to the caller; if SetFeatures throws, it is released before the exception
  // goes on.
  data->AddRef();
  try {
    SetFeatures(Features() | ZIBFeatures);
  } catch (...) {
    data->Release();
    throw;
  }
  return data;
}
