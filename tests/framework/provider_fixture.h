// What every provider test starts from: a private registry file with the
// provider registered through its own DllRegisterServer, COM initialised on
// the test thread, and small helpers a consumer would write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comobj.h"
#include "objbase.h"
#include "oledb.h"
#include "windows.h"

// A counted interface pointer that releases what it holds.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(const Ptr&) = delete;
  Ptr& operator=(const Ptr&) = delete;
  ~Ptr() { Reset(); }
  T* operator->() const { return FPointer; }
  T* Get() const { return FPointer; }
  explicit operator bool() const { return FPointer != nullptr; }
  // For out-parameters: releases what is held first.
  T** Out() {
    Reset();
    return &FPointer;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  IUnknown** OutUnknown() { return reinterpret_cast<IUnknown**>(Out()); }
  void Reset() {
    if (FPointer) FPointer->Release();
    FPointer = nullptr;
  }

 private:
  T* FPointer = nullptr;
};

// A VARIANT that clears itself.
struct Variant : VARIANT {
  Variant() { VariantInit(this); }
  ~Variant() { VariantClear(this); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  static void I2(VARIANT* v, SHORT value) { v->vt = VT_I2, v->iVal = value; }
  static void I4(VARIANT* v, LONG value) { v->vt = VT_I4, v->lVal = value; }
  static void Bool(VARIANT* v, bool value) { v->vt = VT_BOOL, v->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; }
  static void Text(VARIANT* v, const char16_t* value) { v->vt = VT_BSTR, v->bstrVal = SysAllocString(value); }
};

std::string Utf8(const OLECHAR* text);

class ProviderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static std::string ModulePath();
  static HRESULT CallModule(const char* entryPoint);
  static CLSID ProviderClassID();

  // A new data source through CoCreateInstance with the programmatic identifier.
  void CreateDatasource(Ptr<IDBInitialize>& datasource);
  // The same, initialised: connected to an embedded database of the suite.
  void CreateInitialized(Ptr<IDBInitialize>& datasource);
  // The suite's embedded database, created on first use, for Data Source.
  static std::u16string DatabasePath();
  void CreateSession(IDBInitialize* datasource, Ptr<IOpenRowset>& session);
};

// One property read: the call's result, the status and value of the property.
struct PropertyRead {
  HRESULT Result;
  DBPROPSTATUS Status;
  Variant Value;
};
void ReadProperty(IUnknown* object, REFGUID set, DBPROPID id, PropertyRead& read);
// One property written: the call's result and the status of the property.
struct PropertyWrite {
  HRESULT Result;
  DBPROPSTATUS Status;
};
// Takes over the value (a BSTR inside is freed here).
PropertyWrite WriteProperty(IUnknown* object, REFGUID set, DBPROPID id, VARIANT value,
                            DBPROPOPTIONS options = DBPROPOPTIONS_REQUIRED);
void FreeConsumerPropertySets(ULONG count, DBPROPSET* sets);
void FreePropertyInfoSets(ULONG count, DBPROPINFOSET* sets);
// The description of the thread's error object, or "<none>".
std::string TakeErrorDescription();
