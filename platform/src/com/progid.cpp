// Programmatic identifiers: HKCR\<ProgID>\CLSID and HKCR\CLSID\{...}\ProgID.
#include <algorithm>

#include "com/class_registration.h"
#include "comobj/errors.h"
#include "com/guid_text.h"
#include "objbase.h"

using namespace zib::com;

STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (lpszProgID == nullptr || lpclsid == nullptr) return E_INVALIDARG;
  *lpclsid = GUID_NULL;
  return ComCall([&] {
    std::u16string_view progId(lpszProgID);
    // A backslash would reach into another key.
    if (progId.empty() || progId.find(u'\\') != std::u16string_view::npos) OleError(CO_E_CLASSSTRING);
    auto text = ReadClassesRootString(std::u16string(progId) + u"\\CLSID");
    GUID clsid{};
    if (!text || !TextToGuid(*text, clsid)) OleError(CO_E_CLASSSTRING);
    *lpclsid = clsid;
    return S_OK;
  });
}

STDAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
  if (lplpszProgID == nullptr) return E_INVALIDARG;
  *lplpszProgID = nullptr;
  return ComCall([&] {
    auto progId = ReadClassesRootString(ClassKeyName(clsid) + u"\\ProgID");
    if (!progId || progId->empty()) OleError(REGDB_E_CLASSNOTREG);
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((progId->size() + 1) * sizeof(OLECHAR)));
    if (out == nullptr) OleError(E_OUTOFMEMORY);
    std::copy(progId->begin(), progId->end(), out);
    out[progId->size()] = u'\0';
    *lplpszProgID = out;
    return S_OK;
  });
}
