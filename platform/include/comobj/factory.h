// Class factories of a server's classes: instancing, threading model, the
// registry entries of a class.
#pragma once

#include <string>

#include "comobj/object.h"

class TComServer;

enum TClassInstancing { ciInternal, ciSingleInstance, ciMultiInstance };
enum TThreadingModel { tmSingle, tmApartment, tmFree, tmBoth, tmNeutral };

class ZIB_EXPORT TComObjectFactory : public IClassFactory {
 public:
  // Adds itself to the server's factory list; the server owns it from then on.
  TComObjectFactory(TComServer* comServer, TComClass comClass, REFCLSID classID, std::string className,
                    std::string description, TClassInstancing instancing, TThreadingModel threadingModel = tmSingle);
  virtual ~TComObjectFactory();

  // The factory lives as long as its server and keeps no reference count;
  // only LockServer keeps the module loaded.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
  STDMETHODIMP LockServer(BOOL fLock) override;

  // Writes (true) or removes (false) the class's registry entries.
  virtual void UpdateRegistry(bool doRegister);

  TComServer* ComServer() const { return FComServer; }
  TComClass ComClass() const { return FComClass; }
  const CLSID& ClassID() const { return FClassID; }
  const std::string& ClassName() const { return FClassName; }
  const std::string& Description() const { return FDescription; }
  TClassInstancing Instancing() const { return FInstancing; }
  TThreadingModel ThreadingModel() const { return FThreadingModel; }
  const IID& ErrorIID() const { return FErrorIID; }
  // Server name, ".", class name.
  std::string ProgID() const;

 protected:
  void SetErrorIID(REFIID iid) { FErrorIID = iid; }

 private:
  TComServer* FComServer;
  TComClass FComClass;
  CLSID FClassID;
  std::string FClassName;
  std::string FDescription;
  TClassInstancing FInstancing;
  TThreadingModel FThreadingModel;
  IID FErrorIID = IID_IUnknown;
};
