// COM objects of the runtime: class references, per-class interface tables,
// aggregation, and the safecall wrapper of interface methods.
#pragma once

#include <atomic>
#include <exception>
#include <span>

#include "comobj/errors.h"
#include "oaidl.h"
#include "objbase.h"

class TComObject;
class TComObjectFactory;
class TComServer;

// ---- Class references -----------------------------------------------------------
// What the runtime knows of a class: its name and how to make an instance.
// Framework layers extend the record with class-level operations.
struct TComClassInfo {
  const char* ClassName;
  TComObject* (*NewInstance)();
};
using TComClass = const TComClassInfo*;

template <class T>
TComObject* NewComObject() {
  return new T();
}

// ---- Interface tables -------------------------------------------------------------
// One row per interface a class answers; Get finds the interface inside the object.
struct TInterfaceEntry {
  const IID* Iid;
  void* (*Get)(TComObject* object);
};

// A class's own rows, then its base class's table.
struct TInterfaceTable {
  std::span<const TInterfaceEntry> Entries;
  const TInterfaceTable* Parent;
};

#define ZIB_INTERFACE_ENTRY(Class, Intf)                                                       \
  TInterfaceEntry {                                                                            \
    &IID_##Intf, [](TComObject* o) -> void* { return static_cast<Intf*>(static_cast<Class*>(o)); } \
  }
// For an interface reached through one of several bases of the same type.
#define ZIB_INTERFACE_ENTRY_PATH(Class, Intf, Path)                                     \
  TInterfaceEntry {                                                                     \
    &IID_##Intf, [](TComObject* o) -> void* {                                           \
      return static_cast<Intf*>(static_cast<Path*>(static_cast<Class*>(o)));            \
    }                                                                                   \
  }

// IUnknown of a class with several interface bases: one delegating set for all.
#define ZIB_IUNKNOWN_METHODS                                                                              \
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return TComObject::QueryInterface(riid, ppv); } \
  STDMETHODIMP_(ULONG) AddRef() override { return TComObject::AddRef(); }                                \
  STDMETHODIMP_(ULONG) Release() override { return TComObject::Release(); }

#define ZIB_DECLARE_INTERFACES()                \
  static const TInterfaceTable& ClassInterfaces(); \
  const TInterfaceTable& GetInterfaceTable() const override { return ClassInterfaces(); }

// An interface implemented by a member object of a COM object, for interfaces
// whose method names collide with the object's own (IDBInitialize::Initialize).
template <class Intf>
class TDelegatedInterface : public Intf {
 public:
  explicit TDelegatedInterface(IUnknown* controller) : FControllerObject(controller) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return FControllerObject->QueryInterface(riid, ppv); }
  STDMETHODIMP_(ULONG) AddRef() override { return FControllerObject->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return FControllerObject->Release(); }
  IUnknown* ControllerObject() const { return FControllerObject; }

 private:
  IUnknown* FControllerObject;
};

// ---- COM object ---------------------------------------------------------------------
class ZIB_EXPORT TComObject : public ISupportErrorInfo {
 public:
  TComObject();
  virtual ~TComObject();
  TComObject(const TComObject&) = delete;
  TComObject& operator=(const TComObject&) = delete;

  // IUnknown: delegates to the outer unknown when aggregated; counts on the
  // owner's lifetime when shared.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // ISupportErrorInfo: S_OK for the interfaces of the class's table.
  STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override;

  // Called by the factory right after construction, before the object is handed out.
  virtual void Initialize() {}
  // Called when the last reference goes, while the object is still whole
  // (virtual calls still reach the most derived class). Must not throw.
  virtual void BeforeDestruction() noexcept {}
  // Non-delegating IUnknown; classes override ObjQueryInterface to add optional
  // interfaces and tracing.
  virtual HRESULT ObjQueryInterface(REFIID riid, void** ppv);
  ULONG ObjAddRef();
  ULONG ObjRelease();
  // Looks the IID up in the interface tables; AddRefs the answer.
  bool GetInterface(REFIID riid, void** ppv);
  bool HasInterface(REFIID riid) const;

  virtual const TInterfaceTable& GetInterfaceTable() const { return ClassInterfaces(); }
  static const TInterfaceTable& ClassInterfaces();

  // Hands out a new object that nothing holds yet: the interface asked for,
  // or nothing and the object freed.
  HRESULT HandOut(REFIID riid, void** ppv);

  // Turns an exception escaping an interface method into its HRESULT.
  virtual HRESULT SafeCallException(std::exception_ptr error) noexcept;

  // Runs an interface method body (returning nothing for S_OK, or its own
  // HRESULT); an escaping exception becomes the HRESULT.
  template <class Body>
  HRESULT SafeCall(Body&& body) noexcept {
    return RunSafeCall(body, [this](std::exception_ptr error) { return SafeCallException(error); });
  }

  IUnknown* Controller() { return FController ? FController : static_cast<IUnknown*>(this); }
  IUnknown* InnerUnknown() { return &FInner; }
  bool IsAggregated() const { return FController != nullptr; }
  TComObjectFactory* Factory() const { return FFactory; }
  LONG RefCount() const { return FRefCount.load(); }

 protected:
  // For an object kept inside another (a connection point inside its
  // container): AddRef and Release count on `owner`, which frees the object.
  void ShareLifetime(IUnknown* owner) { FLifetimeOwner = owner; }

 private:
  friend class TComObjectFactory;
  void Bind(TComObjectFactory* factory, IUnknown* outer);

  // The non-delegating unknown handed to the outer object when aggregated.
  class TInnerUnknown : public IUnknown {
   public:
    explicit TInnerUnknown(TComObject* owner) : FOwner(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return FOwner->ObjAddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return FOwner->ObjRelease(); }

   private:
    TComObject* FOwner;
  };

  TInnerUnknown FInner{this};
  IUnknown* FController = nullptr;  // the outer unknown, not counted
  IUnknown* FLifetimeOwner = nullptr;  // not counted
  TComObjectFactory* FFactory = nullptr;
  std::atomic<LONG> FRefCount{0};
};
