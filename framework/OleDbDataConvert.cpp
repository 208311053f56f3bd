// The process-wide data conversion service.
#include "OleDbDataConvert.h"

#include <atomic>
#include <mutex>

#include "objbase.h"

namespace {

constexpr ULONG ConversionLibraryVersion = 0x200;

std::atomic<IDataConvert*> Converter{nullptr};
std::mutex ConverterLock;

IDataConvert* CreateConverter() {
  IDataConvert* converter = nullptr;
  if (FAILED(CoCreateInstance(CLSID_OLEDB_CONVERSIONLIBRARY, nullptr, CLSCTX_INPROC_SERVER, IID_IDataConvert,
                              reinterpret_cast<void**>(&converter))) ||
      !converter)
    return nullptr;
  IDCInfo* info = nullptr;
  if (SUCCEEDED(converter->QueryInterface(IID_IDCInfo, reinterpret_cast<void**>(&info))) && info) {
    DCINFO version{};
    version.eInfoType = DCINFOTYPE_VERSION;
    version.vData.vt = VT_UI4;
    version.vData.ulVal = ConversionLibraryVersion;
    info->SetInfo(1, &version);
    info->Release();
  }
  return converter;
}

}  // namespace

IDataConvert* OleDbDataConvert() {
  if (IDataConvert* converter = Converter.load(std::memory_order_acquire)) return converter;
  std::lock_guard<std::mutex> guard(ConverterLock);
  IDataConvert* converter = Converter.load(std::memory_order_relaxed);
  if (!converter) {
    converter = CreateConverter();
    Converter.store(converter, std::memory_order_release);
  }
  return converter;
}

void ReleaseOleDbDataConvert() {
  std::lock_guard<std::mutex> guard(ConverterLock);
  if (IDataConvert* converter = Converter.exchange(nullptr)) converter->Release();
}
