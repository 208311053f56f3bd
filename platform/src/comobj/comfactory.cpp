// Class factories of the runtime.
#include "comobj.h"

// ---- TComObjectFactory ----------------------------------------------------------

TComObjectFactory::TComObjectFactory(TComServer* comServer, TComClass comClass, REFCLSID classID,
                                     std::string className, std::string description, TClassInstancing instancing,
                                     TThreadingModel threadingModel)
    : FComServer(comServer),
      FComClass(comClass),
      FClassID(classID),
      FClassName(std::move(className)),
      FDescription(std::move(description)),
      FInstancing(instancing),
      FThreadingModel(threadingModel) {
  FComServer->AddFactory(this);
}

// Also runs when a derived factory's constructor fails after this one added
// the factory to its server.
TComObjectFactory::~TComObjectFactory() { FComServer->RemoveFactory(this); }

std::string TComObjectFactory::ProgID() const {
  if (FComServer->ServerName().empty()) return FClassName;
  return FComServer->ServerName() + "." + FClassName;
}

STDMETHODIMP TComObjectFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TComObjectFactory::AddRef() { return 2; }

STDMETHODIMP_(ULONG) TComObjectFactory::Release() { return 1; }

STDMETHODIMP TComObjectFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
  if (!ppvObject) return E_POINTER;
  *ppvObject = nullptr;
  if (pUnkOuter && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  TComObject* object = nullptr;
  try {
    object = FComClass->NewInstance();
  } catch (...) {
    return HandleSafeCallException(std::current_exception(), FErrorIID, ProgID(), std::string());
  }
  object->Bind(this, pUnkOuter);
  object->ObjAddRef();
  HRESULT hr = object->SafeCall([object] { object->Initialize(); });
  // Only an aggregating outer object gets the inner unknown; anyone else gets
  // the object's own interfaces, so IUnknown is the one its interfaces answer.
  if (SUCCEEDED(hr))
    hr = pUnkOuter ? object->InnerUnknown()->QueryInterface(riid, ppvObject) : object->ObjQueryInterface(riid, ppvObject);
  object->ObjRelease();
  return hr;
}

STDMETHODIMP TComObjectFactory::LockServer(BOOL fLock) {
  FComServer->CountLock(fLock != FALSE);
  return S_OK;
}

namespace {

constexpr const char* ThreadingModelNames[] = {"", "Apartment", "Free", "Both", "Neutral"};

}  // namespace

void TComObjectFactory::UpdateRegistry(bool doRegister) {
  if (FInstancing == ciInternal) return;
  std::string classID = GUIDToString(FClassID);
  std::string classKey = "CLSID\\" + classID;
  std::string serverKey = classKey + "\\" + TComServer::ServerKey;
  std::string progID = ProgID();
  if (doRegister) {
    CreateRegKey(classKey, "", FDescription);
    // Linux paths have no short form; the module path is written as it is.
    CreateRegKey(serverKey, "", FComServer->ServerFileName());
    if (FThreadingModel != tmSingle) CreateRegKey(serverKey, "ThreadingModel", ThreadingModelNames[FThreadingModel]);
    if (!progID.empty()) {
      CreateRegKey(progID, "", FDescription);
      CreateRegKey(progID + "\\Clsid", "", classID);
      CreateRegKey(classKey + "\\ProgID", "", progID);
    }
  } else {
    if (!progID.empty()) {
      DeleteRegKey(progID + "\\Clsid");
      DeleteRegKey(progID);
      DeleteRegKey(classKey + "\\ProgID");
    }
    DeleteRegKey(serverKey);
    DeleteRegKey(classKey);
  }
}
