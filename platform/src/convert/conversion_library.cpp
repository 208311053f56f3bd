// IDataConvert and IDCInfo over the conversion algorithms. The object keeps
// only the version a consumer set; conversions are stateless, so one object
// serves every thread.
#include "convert/conversion_library.h"

#include <atomic>

#include "com/com_failure.h"
#include "com/interface_table.h"
#include "convert/data_convert.h"
#include "convert/type_table.h"
#include "msdadc.h"
#include "objbase.h"

namespace zib {
namespace {

// The version answered before a consumer sets one.
constexpr ULONG kDefaultVersion = 0x110;

class ConversionLibrary final : public IDataConvert, public IDCInfo {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++FRefCount; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --FRefCount;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP DataConvert(DBTYPE wSrcType, DBTYPE wDstType, DBLENGTH cbSrcLength, DBLENGTH* pcbDstLength,
                           void* pSrc, void* pDst, DBLENGTH cbDstMaxLength, DBSTATUS dbsSrcStatus,
                           DBSTATUS* pdbsStatus, BYTE bPrecision, BYTE bScale, DBDATACONVERT dwFlags) override {
    return com::ComGuard([&] {
      return convert::ConvertData(wSrcType, wDstType, cbSrcLength, pcbDstLength, pSrc, pDst, cbDstMaxLength,
                                  dbsSrcStatus, pdbsStatus, bPrecision, bScale, dwFlags);
    });
  }

  STDMETHODIMP CanConvert(DBTYPE wSrcType, DBTYPE wDstType) override {
    return convert::CanConvertTypes(wSrcType, wDstType) ? S_OK : S_FALSE;
  }

  STDMETHODIMP GetConversionSize(DBTYPE wSrcType, DBTYPE wDstType, DBLENGTH* pcbSrcLength, DBLENGTH* pcbDstLength,
                                 void* pSrc) override {
    return com::ComGuard(
        [&] { return convert::ConversionSize(wSrcType, wDstType, pcbSrcLength, pcbDstLength, pSrc); });
  }

  STDMETHODIMP GetInfo(ULONG cInfo, DCINFOTYPE rgeInfoType[], DCINFO** prgInfo) override;
  STDMETHODIMP SetInfo(ULONG cInfo, DCINFO rgInfo[]) override;

 private:
  std::atomic<ULONG> FRefCount{1};
  std::atomic<ULONG> FVersion{kDefaultVersion};
};

constexpr com::InterfaceEntry<ConversionLibrary> kInterfaces[] = {
    {IID_IDataConvert, [](ConversionLibrary* o) -> IUnknown* { return static_cast<IDataConvert*>(o); }},
    {IID_IDCInfo, [](ConversionLibrary* o) -> IUnknown* { return static_cast<IDCInfo*>(o); }},
};

HRESULT ConversionLibrary::QueryInterface(REFIID riid, void** ppv) {
  return com::QueryInterfaceFromTable(this, kInterfaces, riid, ppv);
}

// Several entries succeed or fail on their own; the batch result follows.
HRESULT BatchResult(ULONG failed, ULONG count) {
  if (failed == 0) return S_OK;
  return failed == count ? DB_E_ERRORSOCCURRED : DB_S_ERRORSOCCURRED;
}

HRESULT ConversionLibrary::GetInfo(ULONG cInfo, DCINFOTYPE rgeInfoType[], DCINFO** prgInfo) {
  if (prgInfo) *prgInfo = nullptr;
  if (!prgInfo || cInfo == 0 || !rgeInfoType) return E_INVALIDARG;
  return com::ComGuard([&] {
    auto* info = static_cast<DCINFO*>(CoTaskMemAlloc(sizeof(DCINFO) * cInfo));
    if (!info) return E_OUTOFMEMORY;
    // An information type the library does not know is answered empty.
    for (ULONG i = 0; i < cInfo; ++i) {
      info[i].eInfoType = rgeInfoType[i];
      VariantInit(&info[i].vData);
      if (rgeInfoType[i] == DCINFOTYPE_VERSION) {
        info[i].vData.vt = VT_UI4;
        info[i].vData.ulVal = FVersion;
      }
    }
    *prgInfo = info;
    return S_OK;
  });
}

HRESULT ConversionLibrary::SetInfo(ULONG cInfo, DCINFO rgInfo[]) {
  if (cInfo == 0 || !rgInfo) return E_INVALIDARG;
  // An unknown information type fails its entry; a version that is not a VT_UI4
  // is refused but does not fail the call.
  ULONG failed = 0, refused = 0;
  for (ULONG i = 0; i < cInfo; ++i) {
    const VARIANT& data = rgInfo[i].vData;
    if (rgInfo[i].eInfoType != DCINFOTYPE_VERSION) ++failed;
    else if (data.vt != VT_UI4) ++refused;
    else FVersion = data.ulVal;
  }
  HRESULT hr = BatchResult(failed, cInfo);
  return hr == S_OK && refused ? DB_S_ERRORSOCCURRED : hr;
}

}  // namespace

HRESULT CreateConversionLibrary(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return com::ComGuard([&] {
    auto* library = new ConversionLibrary();
    HRESULT hr = library->QueryInterface(riid, ppv);
    library->Release();
    return hr;
  });
}

}  // namespace zib
