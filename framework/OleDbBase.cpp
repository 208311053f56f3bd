// The object base of every provider object.
#include "OleDbBase.h"

#include "OleDbDatasource.h"
#include "OleDbProperties.h"
#include "windows.h"

TOleDbBase::TOleDbBase() = default;

TOleDbBase::~TOleDbBase() {
  if (FParent) {
    FParent->RemoveChild();
    FParent->Release();
    FParent = nullptr;
  }
  FPropertyStorage.reset();
}

const TInterfaceTable& TOleDbBase::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY_PATH(TOleDbBase, IOleDbClass, IOleDbChildClass),
      ZIB_INTERFACE_ENTRY(TOleDbBase, IOleDbChildClass),
      ZIB_INTERFACE_ENTRY(TOleDbBase, IOleDbParentClass),
  };
  static const TInterfaceTable table{entries, &TComObject::ClassInterfaces()};
  return table;
}

void TOleDbBase::Initialize() {
  TComObject::Initialize();
  CreatePropertyStorage();
  InitProperties();
  FPropertyStorage->InstallCheckHook([this](TOleDbProperty* property, const VARIANT& value, DBPROPSTATUS& status) {
    CheckPropertyValue(property, value, status);
  });
}

HRESULT TOleDbBase::SafeCallException(std::exception_ptr error) noexcept {
  return OleDbSafeCallException(*this, error);
}

HRESULT TOleDbBase::GetStoredProperties(ULONG cPropertyIDSets, const DBPROPIDSET rgPropertyIDSets[],
                                        ULONG* pcPropertySets, DBPROPSET** prgPropertySets) {
  return SafeCall([&] {
    OleDbCheckResult(
        PropertyStorage().GetProperties(cPropertyIDSets, rgPropertyIDSets, pcPropertySets, prgPropertySets));
  });
}

HRESULT TOleDbBase::SetStoredProperties(ULONG cPropertySets, DBPROPSET rgPropertySets[]) {
  return SafeCall([&] { OleDbCheckResult(PropertyStorage().SetProperties(cPropertySets, rgPropertySets, false)); });
}

void TOleDbBase::AddChild() { ++FChildCount; }

void TOleDbBase::RemoveChild() {
  if (FChildCount > 0) --FChildCount;
}

void TOleDbBase::SetParent(IOleDbParentClass* parent) {
  if (parent) parent->AddRef();
  if (FParent) {
    FParent->RemoveChild();
    FParent->Release();
  }
  FParent = parent;
  if (FParent) FParent->AddChild();
}

void TOleDbBase::CheckPropertyValue(TOleDbProperty*, const VARIANT&, DBPROPSTATUS&) {}

void TOleDbBase::CreatePropertyStorage() {
  FPropertyStorage = std::make_unique<TOleDbPropertyStorage>(std::make_unique<TOleDbPropertySets>());
}

TOleDbPropertyStorage& TOleDbBase::PropertyStorage() const {
  if (!FPropertyStorage) OleDbError(E_UNEXPECTED);
  return *FPropertyStorage;
}

TOleDbDatasource* TOleDbBase::GetDatasource() {
  for (IOleDbParentClass* ancestor = FParent; ancestor;) {
    TOleDbBase* object = ancestor->GetObject();
    if (auto* datasource = dynamic_cast<TOleDbDatasource*>(object)) return datasource;
    ancestor = object->GetParent();
  }
  return nullptr;
}

const TOleDbClassInfo* TOleDbBase::OleDbClass() const {
  if (!Factory()) return nullptr;
  return OleDbClassInfo(Factory()->ComClass());
}

void TOleDbBase::CreateObjectFromClass(TComClass comClass, IUnknown* outer, REFIID riid, void** object) {
  TComObjectFactory* factory = Factory() ? Factory()->ComServer()->FindFactory(comClass) : nullptr;
  if (!factory) OleDbError(CLASS_E_CLASSNOTAVAILABLE);
  OleDbError(factory->CreateInstance(outer, riid, object));
}

IUnknown* TOleDbBase::CreateChild(TComClass comClass, IUnknown* outer, REFIID riid) {
  CheckAggregation(outer, riid);
  IUnknown* child = nullptr;
  CreateObjectFromClass(comClass, outer, riid, reinterpret_cast<void**>(&child));
  IOleDbChildClass* childClass = nullptr;
  if (FAILED(child->QueryInterface(IID_IOleDbChildClass, reinterpret_cast<void**>(&childClass)))) {
    child->Release();
    OleDbError(E_NOINTERFACE);
  }
  childClass->SetParent(static_cast<IOleDbParentClass*>(this));
  childClass->Release();
  return child;
}

HRESULT TOleDbBase::QueryInterfaceWithOptions(REFIID riid, void** ppv, std::span<const TOptionalInterface> optional,
                                              unsigned features, const char* tracePrefix) {
  HRESULT hr = TComObject::ObjQueryInterface(riid, ppv);
  if (hr != E_NOINTERFACE) return hr;
  for (const TOptionalInterface& entry : optional) {
    if (*entry.Iid != riid) continue;
    if (!(features & entry.FeatureMask)) return E_NOINTERFACE;
    *ppv = entry.Get(this);
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
  }
  TraceInterfaceFailure(tracePrefix, riid);
  return E_NOINTERFACE;
}

void TraceInterfaceFailure(const char* prefix, REFIID riid) {
  OutputDebugStringA((std::string(prefix) + GUIDToString(riid)).c_str());
}
