// Per-thread initialisation of the runtime. There is no marshalling here, so
// the apartment model is only remembered to refuse a change of model.
#include "com/apartment.h"
#include "com/thread_error.h"
#include "objbase.h"

namespace {

struct ThreadApartment {
  ULONG count = 0;
  bool multithreaded = false;
};

thread_local ThreadApartment t_apartment;

constexpr DWORD kKnownCoInitFlags =
    COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

}  // namespace

bool zib::com::ThreadInitialized() { return t_apartment.count > 0; }

STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved != nullptr || (dwCoInit & ~kKnownCoInitFlags) != 0) return E_INVALIDARG;
  bool multithreaded = (dwCoInit & COINIT_APARTMENTTHREADED) == 0;
  ThreadApartment& apartment = t_apartment;
  if (apartment.count > 0 && apartment.multithreaded != multithreaded) return RPC_E_CHANGED_MODE;
  apartment.multithreaded = multithreaded;
  return ++apartment.count == 1 ? S_OK : S_FALSE;
}

STDAPI CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

STDAPI_(void) CoUninitialize() {
  ThreadApartment& apartment = t_apartment;
  if (apartment.count == 0) return;
  // The last call closes the thread's use of the runtime and drops its error object.
  if (--apartment.count == 0) zib::com::ReleaseThreadErrorInfo();
}
