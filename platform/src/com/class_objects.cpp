// CoGetClassObject and CoCreateInstance for in-process servers: built-in
// classes first, then the module registered under InprocServer32.
#include "com/apartment.h"
#include "com/builtin_classes.h"
#include "com/class_registration.h"
#include "comobj/errors.h"
#include "com/inproc_modules.h"
#include "objbase.h"
#include "zibtext.h"

using namespace zib::com;

STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv) {
  (void)pvReserved;  // server information for remote activation, which does not exist here
  if (ppv == nullptr) return E_INVALIDARG;
  *ppv = nullptr;
  // As on the platform: a thread makes objects only once it has initialised the runtime.
  if (!ThreadInitialized()) return CO_E_NOTINITIALIZED;
  HRESULT hr = ComCall([&] {
    if ((dwClsContext & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) == 0) OleError(REGDB_E_CLASSNOTREG);
    if (const BuiltinClass* row = FindBuiltinClass(rclsid)) return CreateBuiltinClassFactory(*row, riid, ppv);
    LPFNGETCLASSOBJECT entry = LoadInprocServer(zib::Utf16ToUtf8(InprocServerPath(rclsid)));
    return entry(rclsid, riid, ppv);
  });
  // A module that reports success without an object is treated as a failure.
  if (SUCCEEDED(hr) && *ppv == nullptr) hr = E_UNEXPECTED;
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

STDAPI CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter != nullptr && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  factory->Release();
  if (SUCCEEDED(hr) && *ppv == nullptr) hr = E_UNEXPECTED;
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}
