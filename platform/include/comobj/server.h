// The server object of a module.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "comobj/factory.h"

// One per module: the factory list behind DllGetClassObject, DllCanUnloadNow,
// DllRegisterServer and DllUnregisterServer.
class ZIB_EXPORT TComServer {
 public:
  // moduleAddress: any address inside the module, to find its file.
  TComServer(std::string serverName, const void* moduleAddress);
  ~TComServer();
  TComServer(const TComServer&) = delete;
  TComServer& operator=(const TComServer&) = delete;

  void AddFactory(TComObjectFactory* factory);
  // Called by a factory's destructor: the list never keeps a freed factory.
  void RemoveFactory(TComObjectFactory* factory);
  TComObjectFactory* FindFactory(REFCLSID classID) const;
  TComObjectFactory* FindFactory(TComClass comClass) const;
  const std::vector<TComObjectFactory*>& Factories() const { return FFactories; }

  HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
  HRESULT CanUnloadNow() const;
  HRESULT RegisterServer();
  HRESULT UnregisterServer();
  // Registers or unregisters every factory that is not internal.
  void UpdateRegistry(bool doRegister);

  const std::string& ServerName() const { return FServerName; }
  const std::string& ServerFileName() const { return FServerFileName; }
  static constexpr const char* ServerKey = "InprocServer32";

  void CountObject(bool created);
  void CountLock(bool locked);
  LONG ObjectCount() const { return FObjectCount.load(); }

 private:
  std::string FServerName;
  std::string FServerFileName;
  std::vector<TComObjectFactory*> FFactories;
  std::atomic<LONG> FObjectCount{0};
  std::atomic<LONG> FLockCount{0};
};
