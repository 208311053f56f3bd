// The class factory handed out for built-in classes.
#include "com/builtin_classes.h"
#include "comobj/object.h"

namespace zib::com {

namespace {

class BuiltinClassFactory final : public TComObject, public IClassFactory {
 public:
  explicit BuiltinClassFactory(const BuiltinClass& row) : FRow(row) {}
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    HRESULT hr = SafeCall([&] { return FRow.create(pUnkOuter, riid, ppvObject); });
    if (FAILED(hr)) *ppvObject = nullptr;
    return hr;
  }

  // Built-in classes live in the runtime itself, which is never unloaded.
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  const BuiltinClass& FRow;
};

const TInterfaceTable& BuiltinClassFactory::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY(BuiltinClassFactory, IClassFactory),
  };
  static const TInterfaceTable table{entries, &TComObject::ClassInterfaces()};
  return table;
}

}  // namespace

HRESULT CreateBuiltinClassFactory(const BuiltinClass& row, REFIID riid, void** ppv) {
  return ComCall([&] { return (new BuiltinClassFactory(row))->HandOut(riid, ppv); });
}

}  // namespace zib::com
