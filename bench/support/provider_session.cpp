#include "provider_session.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OleDbDataConvert.h"
#include "OleDbDatasourceFactory.h"
#include "TestServer.h"
#include "comobj.h"
#include "uZIBProvi.h"
#include "zibtext.h"

namespace zib::bench {

void CheckHR(HRESULT Result, const char* What) {
  if (FAILED(Result)) {
    std::fprintf(stderr, "%s failed: 0x%08x\n", What, static_cast<unsigned>(Result));
    std::abort();
  }
}

namespace {

DBPROP TextProperty(DBPROPID Id, const std::string& Value) {
  DBPROP prop{};
  prop.dwPropertyID = Id;
  prop.vValue.vt = VT_BSTR;
  prop.vValue.bstrVal = SysAllocString(zib::Utf8ToUtf16(Value).c_str());
  return prop;
}

}  // namespace

TProviderSession::TProviderSession(const TTarget& Target) {
  CheckHR(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), "CoInitializeEx");
  FServer = new TComServer("ZIBProviderBench", reinterpret_cast<const void*>(&CheckHR));
  auto* factory = new TOleDbDatasourceFactory(FServer, &TZIBProviderClass, CLSID_ZIBProvider, "ZIBProvider",
                                              "ZIBProvider", tmApartment);
  CheckHR(factory->CreateInstance(nullptr, IID_IDBInitialize, reinterpret_cast<void**>(&FDatasource)),
          "creating the data source");
  std::vector<DBPROP> props{TextProperty(DBPROP_INIT_DATASOURCE, Target.Path),
                            TextProperty(DBPROP_AUTH_USERID, Target.User())};
  if (Target.Engine == TEngine::Server) {
    props.push_back(TextProperty(DBPROP_INIT_LOCATION, std::string(zib::test::kServerHost) + ":"));
    props.push_back(TextProperty(DBPROP_AUTH_PASSWORD, Target.Password()));
  }
  IDBProperties* properties = nullptr;
  CheckHR(FDatasource->QueryInterface(IID_IDBProperties, reinterpret_cast<void**>(&properties)), "IDBProperties");
  DBPROPSET set{props.data(), static_cast<ULONG>(props.size()), DBPROPSET_DBINIT};
  CheckHR(properties->SetProperties(1, &set), "setting the connection's properties");
  for (DBPROP& prop : props) VariantClear(&prop.vValue);
  properties->Release();
  CheckHR(FDatasource->Initialize(), "connecting");
  IDBCreateSession* create = nullptr;
  CheckHR(FDatasource->QueryInterface(IID_IDBCreateSession, reinterpret_cast<void**>(&create)), "IDBCreateSession");
  CheckHR(create->CreateSession(nullptr, IID_IOpenRowset, reinterpret_cast<IUnknown**>(&FRowsets)),
          "creating the session");
  create->Release();
  CheckHR(FRowsets->QueryInterface(IID_ITransactionLocal, reinterpret_cast<void**>(&FTransactions)),
          "ITransactionLocal");
}

TProviderSession::~TProviderSession() {
  FTransactions->Release();
  FRowsets->Release();
  FDatasource->Release();
  delete FServer;
  ReleaseOleDbDataConvert();
}

ICommandText* TProviderSession::NewCommand(const char16_t* Text) {
  IDBCreateCommand* create = nullptr;
  CheckHR(FRowsets->QueryInterface(IID_IDBCreateCommand, reinterpret_cast<void**>(&create)), "IDBCreateCommand");
  ICommandText* command = nullptr;
  CheckHR(create->CreateCommand(nullptr, IID_ICommandText, reinterpret_cast<IUnknown**>(&command)), "CreateCommand");
  create->Release();
  CheckHR(command->SetCommandText(DBGUID_DEFAULT, Text), "SetCommandText");
  return command;
}

std::vector<DBCOLUMNINFO> ColumnInfo(IUnknown* Rowset) {
  IColumnsInfo* info = nullptr;
  CheckHR(Rowset->QueryInterface(IID_IColumnsInfo, reinterpret_cast<void**>(&info)), "IColumnsInfo");
  DBORDINAL count = 0;
  DBCOLUMNINFO* columns = nullptr;
  OLECHAR* names = nullptr;
  CheckHR(info->GetColumnInfo(&count, &columns, &names), "GetColumnInfo");
  std::vector<DBCOLUMNINFO> result(columns, columns + count);
  for (DBCOLUMNINFO& column : result) column.pwszName = nullptr;  // they lived in the freed names buffer
  CoTaskMemFree(columns);
  CoTaskMemFree(names);
  info->Release();
  return result;
}

DBLENGTH RowSize(IUnknown* Rowset) {
  DBLENGTH size = 8;
  for (const DBCOLUMNINFO& column : ColumnInfo(Rowset)) size += column.ulColumnSize;
  return size;
}

}  // namespace zib::bench
