// COM objects of the runtime: reference counts, aggregation, interface tables.
#include "comobj.h"

#include <limits>

TComObject::TComObject() = default;

TComObject::~TComObject() {
  if (FFactory) FFactory->ComServer()->CountObject(false);
}

void TComObject::Bind(TComObjectFactory* factory, IUnknown* outer) {
  FFactory = factory;
  FController = outer;
  if (FFactory) FFactory->ComServer()->CountObject(true);
}

const TInterfaceTable& TComObject::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY_PATH(TComObject, IUnknown, ISupportErrorInfo),
      ZIB_INTERFACE_ENTRY(TComObject, ISupportErrorInfo),
  };
  static const TInterfaceTable table{entries, nullptr};
  return table;
}

bool TComObject::GetInterface(REFIID riid, void** ppv) {
  for (const TInterfaceTable* table = &GetInterfaceTable(); table; table = table->Parent) {
    for (const TInterfaceEntry& entry : table->Entries) {
      if (*entry.Iid == riid) {
        *ppv = entry.Get(this);
        static_cast<IUnknown*>(*ppv)->AddRef();
        return true;
      }
    }
  }
  return false;
}

bool TComObject::HasInterface(REFIID riid) const {
  for (const TInterfaceTable* table = &GetInterfaceTable(); table; table = table->Parent)
    for (const TInterfaceEntry& entry : table->Entries)
      if (*entry.Iid == riid) return true;
  return false;
}

HRESULT TComObject::ObjQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return GetInterface(riid, ppv) ? S_OK : E_NOINTERFACE;
}

ULONG TComObject::ObjAddRef() { return static_cast<ULONG>(++FRefCount); }

ULONG TComObject::ObjRelease() {
  LONG count = --FRefCount;
  if (count == 0) {
    // Keeps releases made during destruction from deleting twice.
    FRefCount = std::numeric_limits<LONG>::max() / 2;
    BeforeDestruction();
    delete this;
  }
  return static_cast<ULONG>(count);
}

HRESULT TComObject::TInnerUnknown::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown) {
    *ppv = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  return FOwner->ObjQueryInterface(riid, ppv);
}

STDMETHODIMP TComObject::QueryInterface(REFIID riid, void** ppv) {
  if (FController) return FController->QueryInterface(riid, ppv);
  return ObjQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) TComObject::AddRef() {
  if (FLifetimeOwner) return FLifetimeOwner->AddRef();
  if (FController) return FController->AddRef();
  return ObjAddRef();
}

STDMETHODIMP_(ULONG) TComObject::Release() {
  if (FLifetimeOwner) return FLifetimeOwner->Release();
  if (FController) return FController->Release();
  return ObjRelease();
}

HRESULT TComObject::HandOut(REFIID riid, void** ppv) {
  ObjAddRef();
  HRESULT hr = ObjQueryInterface(riid, ppv);
  ObjRelease();
  return hr;
}

STDMETHODIMP TComObject::InterfaceSupportsErrorInfo(REFIID riid) { return HasInterface(riid) ? S_OK : S_FALSE; }

HRESULT TComObject::SafeCallException(std::exception_ptr error) noexcept {
  if (!FFactory) return HandleSafeCallException(error, IID_IUnknown, std::string(), std::string());
  return HandleSafeCallException(error, FFactory->ErrorIID(), FFactory->ProgID(), std::string());
}
