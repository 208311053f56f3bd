// CreateErrorInfo: the standard error object, written through
// ICreateErrorInfo and read through IErrorInfo.
#include <optional>
#include <string>

#include "comobj/object.h"
#include "objbase.h"

namespace {

class ErrorObject final : public TComObject, public IErrorInfo, public ICreateErrorInfo {
 public:
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  // IErrorInfo
  STDMETHODIMP GetGUID(GUID* pGUID) override {
    return SafeCall([&] {
      if (pGUID == nullptr) OleError(E_INVALIDARG);
      *pGUID = FGuid;
    });
  }
  STDMETHODIMP GetSource(BSTR* pBstrSource) override { return Get(FSource, pBstrSource); }
  STDMETHODIMP GetDescription(BSTR* pBstrDescription) override { return Get(FDescription, pBstrDescription); }
  STDMETHODIMP GetHelpFile(BSTR* pBstrHelpFile) override { return Get(FHelpFile, pBstrHelpFile); }
  STDMETHODIMP GetHelpContext(DWORD* pdwHelpContext) override {
    return SafeCall([&] {
      if (pdwHelpContext == nullptr) OleError(E_INVALIDARG);
      *pdwHelpContext = FHelpContext;
    });
  }

  // ICreateErrorInfo
  STDMETHODIMP SetGUID(REFGUID rguid) override {
    FGuid = rguid;
    return S_OK;
  }
  STDMETHODIMP SetSource(LPOLESTR szSource) override { return Set(FSource, szSource); }
  STDMETHODIMP SetDescription(LPOLESTR szDescription) override { return Set(FDescription, szDescription); }
  STDMETHODIMP SetHelpFile(LPOLESTR szHelpFile) override { return Set(FHelpFile, szHelpFile); }
  STDMETHODIMP SetHelpContext(DWORD dwHelpContext) override {
    FHelpContext = dwHelpContext;
    return S_OK;
  }

 private:
  using Text = std::optional<std::u16string>;

  // A text never set reads as a null BSTR.
  HRESULT Get(const Text& text, BSTR* out) {
    return SafeCall([&] {
      if (out == nullptr) OleError(E_INVALIDARG);
      *out = nullptr;
      if (!text) return;
      *out = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
      if (*out == nullptr) OleError(E_OUTOFMEMORY);
    });
  }

  HRESULT Set(Text& text, LPCOLESTR value) {
    return SafeCall([&] {
      if (value == nullptr)
        text.reset();
      else
        text = std::u16string(value);
    });
  }

  GUID FGuid = GUID_NULL;
  Text FSource;
  Text FDescription;
  Text FHelpFile;
  DWORD FHelpContext = 0;
};

const TInterfaceTable& ErrorObject::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY(ErrorObject, IErrorInfo),
      ZIB_INTERFACE_ENTRY(ErrorObject, ICreateErrorInfo),
  };
  static const TInterfaceTable table{entries, &TComObject::ClassInterfaces()};
  return table;
}

}  // namespace

STDAPI CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  if (pperrinfo == nullptr) return E_INVALIDARG;
  *pperrinfo = nullptr;
  return ComCall([&] { return (new ErrorObject)->HandOut(IID_ICreateErrorInfo, reinterpret_cast<void**>(pperrinfo)); });
}
