// The data source object: initialisation state, properties, sessions.
#pragma once

#include <string>

#include "OleDbBase.h"
#include "objidl.h"

class TOleDbDatasource : public TOleDbBase, public IDBProperties, public IDBCreateSession, public IPersist {
 public:
  TOleDbDatasource();
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  void Initialize() override;
  void InitProperties() override;
  HRESULT ObjQueryInterface(REFIID riid, void** ppv) override;
  // Uninitialises first, so that open children cannot refuse it.
  void BeforeDestruction() noexcept override;

  // The session class of this data source's class.
  TComClass GetSessionClass() const;
  // Initialisation states. Uninitialised: only the DBINIT set available;
  // initialised: everything read-only except the data source set.
  static constexpr LONG dsUninitialized = 0;
  static constexpr LONG dsInitialized = 1;
  virtual void SetInitState(LONG state);
  // The back end's connect and disconnect steps.
  virtual void Connect() {}
  virtual void Disconnect() {}
  LONG InitState() const { return FInitState; }

  // IDBInitialize (through a member: its Initialize is not the object's)
  HRESULT DBInitialize();
  HRESULT DBUninitialize();
  // IDBProperties
  ZIB_PROPERTIES_METHODS
  STDMETHODIMP GetPropertyInfo(ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[], ULONG* pcPropertyInfoSets,
                               DBPROPINFOSET** prgPropertyInfoSets, OLECHAR** ppDescBuffer) override;
  // IDBCreateSession
  STDMETHODIMP CreateSession(IUnknown* pUnkOuter, REFIID riid, IUnknown** ppDBSession) override;
  // IPersist
  STDMETHODIMP GetClassID(CLSID* pClassID) override;

 private:
  class TDBInitialize : public TDelegatedInterface<IDBInitialize> {
   public:
    explicit TDBInitialize(TOleDbDatasource* owner)
        : TDelegatedInterface(static_cast<ISupportErrorInfo*>(owner)), FOwner(owner) {}
    STDMETHODIMP Initialize() override { return FOwner->DBInitialize(); }
    STDMETHODIMP Uninitialize() override { return FOwner->DBUninitialize(); }

   private:
    TOleDbDatasource* FOwner;
  };

  void Uninitialize();

  TDBInitialize FDBInitialize{this};
  LONG FInitState = dsUninitialized;
};
