// IDataConvert and IDCInfo over the conversion algorithms. The object keeps
// only the version a consumer set; conversions are stateless, so one object
// serves every thread.
#include "convert/conversion_library.h"

#include <atomic>

#include "comobj/object.h"
#include "convert/data_convert.h"
#include "convert/type_table.h"
#include "msdadc.h"
#include "objbase.h"
#include "ziboledb.h"

namespace zib {
namespace {

// The version answered before a consumer sets one.
constexpr ULONG kDefaultVersion = 0x110;

class ConversionLibrary final : public TComObject, public IDataConvert, public IDCInfo {
 public:
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()

  STDMETHODIMP DataConvert(DBTYPE wSrcType, DBTYPE wDstType, DBLENGTH cbSrcLength, DBLENGTH* pcbDstLength,
                           void* pSrc, void* pDst, DBLENGTH cbDstMaxLength, DBSTATUS dbsSrcStatus,
                           DBSTATUS* pdbsStatus, BYTE bPrecision, BYTE bScale, DBDATACONVERT dwFlags) override {
    return SafeCall([&] {
      return convert::ConvertData(wSrcType, wDstType, cbSrcLength, pcbDstLength, pSrc, pDst, cbDstMaxLength,
                                  dbsSrcStatus, pdbsStatus, bPrecision, bScale, dwFlags);
    });
  }

  STDMETHODIMP CanConvert(DBTYPE wSrcType, DBTYPE wDstType) override {
    return convert::CanConvertTypes(wSrcType, wDstType) ? S_OK : S_FALSE;
  }

  STDMETHODIMP GetConversionSize(DBTYPE wSrcType, DBTYPE wDstType, DBLENGTH* pcbSrcLength, DBLENGTH* pcbDstLength,
                                 void* pSrc) override {
    return SafeCall(
        [&] { return convert::ConversionSize(wSrcType, wDstType, pcbSrcLength, pcbDstLength, pSrc); });
  }

  STDMETHODIMP GetInfo(ULONG cInfo, DCINFOTYPE rgeInfoType[], DCINFO** prgInfo) override;
  STDMETHODIMP SetInfo(ULONG cInfo, DCINFO rgInfo[]) override;

 private:
  std::atomic<ULONG> FVersion{kDefaultVersion};
};

const TInterfaceTable& ConversionLibrary::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY(ConversionLibrary, IDataConvert),
      ZIB_INTERFACE_ENTRY(ConversionLibrary, IDCInfo),
  };
  static const TInterfaceTable table{entries, &TComObject::ClassInterfaces()};
  return table;
}

HRESULT ConversionLibrary::GetInfo(ULONG cInfo, DCINFOTYPE rgeInfoType[], DCINFO** prgInfo) {
  if (prgInfo) *prgInfo = nullptr;
  if (!prgInfo || cInfo == 0 || !rgeInfoType) return E_INVALIDARG;
  return SafeCall([&] {
    auto* info = static_cast<DCINFO*>(CoTaskMemAlloc(sizeof(DCINFO) * cInfo));
    if (!info) OleError(E_OUTOFMEMORY);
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
  HRESULT hr = ErrorsOccurredResult(failed, cInfo);
  return hr == S_OK && refused ? DB_S_ERRORSOCCURRED : hr;
}

}  // namespace

HRESULT CreateConversionLibrary(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return ComCall([&] { return (new ConversionLibrary())->HandOut(riid, ppv); });
}

}  // namespace zib
