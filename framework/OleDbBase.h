// The object base of every provider object: place in the parent/child tree,
// property storage, the safecall wrapper and interface-request tracing.
#pragma once

#include <memory>
#include <span>

#include "OleDbErrors.h"
#include "comobj.h"
#include "oledb.h"

class TOleDbBase;
class TOleDbDatasource;
class TOleDbProperty;
class TOleDbPropertyStorage;

// Framework-internal interfaces; their identifiers never leave the process.
DEFINE_GUID(IID_IOleDbClass, 0x036B801C, 0x14E4, 0x4C64, 0x93, 0x92, 0x9A, 0x1D, 0x2E, 0x0F, 0xB7, 0x6F);
DEFINE_GUID(IID_IOleDbChildClass, 0x1DEF6103, 0xA102, 0x46B4, 0xB6, 0x5B, 0xE7, 0x9E, 0xE6, 0xB7, 0x31, 0xE4);
DEFINE_GUID(IID_IOleDbParentClass, 0xF80A8CE8, 0x625A, 0x4058, 0xBA, 0x37, 0x79, 0x17, 0xC3, 0xFF, 0x09, 0x6C);

struct IOleDbClass : IUnknown {
  virtual TOleDbBase* GetObject() = 0;
};

struct IOleDbParentClass;

struct IOleDbChildClass : IOleDbClass {
  virtual void SetParent(IOleDbParentClass* parent) = 0;
  virtual IOleDbParentClass* GetParent() = 0;
};

struct IOleDbParentClass : IOleDbClass {
  virtual void AddChild() = 0;
  virtual void RemoveChild() = 0;
};

// Class references of provider classes, with their class-level operations.
struct TOleDbClassInfo : TComClassInfo {
  TComClass (*SessionClass)();  // data source classes: the class of their sessions
  TComClass (*RowsetClass)();   // session and command classes: the class of their rowsets
  TComClass (*CommandClass)();  // session classes: the class of their commands (none: no commands)
};

inline const TOleDbClassInfo* OleDbClassInfo(TComClass comClass) {
  return static_cast<const TOleDbClassInfo*>(comClass);
}

// A standard interface answered only while a feature bit of the object is set.
struct TOptionalInterface {
  const IID* Iid;
  unsigned FeatureMask;
  void* (*Get)(TComObject* object);
};

#define ZIB_OPTIONAL_INTERFACE(Class, Intf, Mask)                                                  \
  TOptionalInterface {                                                                             \
    &IID_##Intf, Mask, [](TComObject* o) -> void* { return static_cast<Intf*>(static_cast<Class*>(o)); } \
  }

// IDBProperties' and ISessionProperties' GetProperties and SetProperties,
// answered from the object's property storage.
#define ZIB_PROPERTIES_METHODS                                                                                \
  STDMETHODIMP GetProperties(ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[], ULONG* pcPropertySets, \
                             DBPROPSET** prgPropertySets) override {                                           \
    return GetStoredProperties(cPropertyIDSets, rgPropertyIDSets, pcPropertySets, prgPropertySets);           \
  }                                                                                                           \
  STDMETHODIMP SetProperties(ULONG cPropertySets, DBPROPSET rgPropertySets[]) override {                      \
    return SetStoredProperties(cPropertySets, rgPropertySets);                                                \
  }

class TOleDbBase : public TComObject, public IOleDbChildClass, public IOleDbParentClass {
 public:
  TOleDbBase();
  ~TOleDbBase() override;

  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  // Property storage, properties, value-check hooks.
  void Initialize() override;
  // EOleDbException gives its code and no error object; the rest goes to the runtime.
  HRESULT SafeCallException(std::exception_ptr error) noexcept override;

  // IOleDbClass, IOleDbChildClass, IOleDbParentClass
  TOleDbBase* GetObject() override { return this; }
  void AddChild() override;
  void RemoveChild() override;
  void SetParent(IOleDbParentClass* parent) override;
  IOleDbParentClass* GetParent() override { return FParent; }

  // Called before a new property value is stored; a non-zero status vetoes it.
  virtual void CheckPropertyValue(TOleDbProperty* property, const VARIANT& newValue, DBPROPSTATUS& status);
  virtual void CreatePropertyStorage();
  virtual void InitProperties() {}
  virtual bool HasChildren() const { return FChildCount > 0; }

  LONG ChildCount() const { return FChildCount; }
  void SetChildCount(LONG count) { FChildCount = count; }
  TOleDbPropertyStorage& PropertyStorage() const;
  bool HasPropertyStorage() const { return FPropertyStorage != nullptr; }
  // The data source up the parent chain; none when the chain ends.
  TOleDbDatasource* GetDatasource();
  // The class reference of this object (from the factory that made it).
  const TOleDbClassInfo* OleDbClass() const;

  // Creates an object of a provider class through its registered factory.
  void CreateObjectFromClass(TComClass comClass, IUnknown* outer, REFIID riid, void** object);
  // Makes a child of this object: aggregation check, creation, SetParent.
  IUnknown* CreateChild(TComClass comClass, IUnknown* outer, REFIID riid);

 protected:
  HRESULT GetStoredProperties(ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[], ULONG* pcPropertySets,
                              DBPROPSET** prgPropertySets);
  HRESULT SetStoredProperties(ULONG cPropertySets, DBPROPSET rgPropertySets[]);
  // The query-interface step of concrete classes: the table, then optional
  // interfaces by feature bit, then one debugger line for anything else.
  HRESULT QueryInterfaceWithOptions(REFIID riid, void** ppv, std::span<const TOptionalInterface> optional,
                                    unsigned features, const char* tracePrefix);

 private:
  IOleDbParentClass* FParent = nullptr;
  LONG FChildCount = 0;
  std::unique_ptr<TOleDbPropertyStorage> FPropertyStorage;
};

// "Prefix" followed by the IID in registry text form, to the debugger output.
void TraceInterfaceFailure(const char* prefix, REFIID riid);
