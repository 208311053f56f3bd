// The provider module: start-up registers the data source factory and creates
// the trace log; unload saves the log, releases the shared data converter and
// frees the client library. The four entry points are answered by the server
// object.
#include "IBClientLibrary.h"
#include "uZIBProvi.h"

namespace {

TComServer* Server = nullptr;

__attribute__((constructor)) void StartModule() {
  Server = new TComServer("ZIBProvider", reinterpret_cast<const void*>(&StartModule));
  try {
    new TOleDbDatasourceFactory(Server, &TZIBProviderClass, CLSID_ZIBProvider, "ZIBProvider", "ZIBProvider",
                                tmApartment);
  } catch (...) {
    // Without its factory the module answers CLASS_E_CLASSNOTAVAILABLE.
  }
  CreateTraceLog();
}

__attribute__((destructor)) void StopModule() {
  SaveAndFreeTraceLog(TraceLogFileName);
  delete Server;
  Server = nullptr;
  // The shared data conversion object goes with the module.
  ReleaseOleDbDataConvert();
  // The client library is loaded on the first connection and freed only here.
  FreeClientLibrary();
}

}  // namespace

STDAPI ZIB_EXPORT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!Server) return CLASS_E_CLASSNOTAVAILABLE;
  return Server->GetClassObject(rclsid, riid, ppv);
}

STDAPI ZIB_EXPORT DllCanUnloadNow() { return Server ? Server->CanUnloadNow() : S_OK; }

STDAPI ZIB_EXPORT DllRegisterServer() { return Server ? Server->RegisterServer() : E_UNEXPECTED; }

STDAPI ZIB_EXPORT DllUnregisterServer() { return Server ? Server->UnregisterServer() : E_UNEXPECTED; }
