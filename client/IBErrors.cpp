// The client error table and the error options.
#include "IBErrors.h"

#include <windows.h>

namespace {

struct TErrorOptionSet {
  TErrorOptionSet() { InitializeCriticalSection(&Lock); }
  ~TErrorOptionSet() { DeleteCriticalSection(&Lock); }
  CRITICAL_SECTION Lock;
  TIBErrorOptions Options;
};

TErrorOptionSet& OptionSet() {
  static TErrorOptionSet set;
  return set;
}

}  // namespace

TIBErrorOptions ErrorOptions() {
  TErrorOptionSet& set = OptionSet();
  EnterCriticalSection(&set.Lock);
  TIBErrorOptions options = set.Options;
  LeaveCriticalSection(&set.Lock);
  return options;
}

void RaiseClientError(TIBClientErrorCode Code, std::initializer_list<TFormatArg> Args) {
  std::string_view format = Code >= 0 && Code < ClientErrorCount ? ClientErrorTable[Code] : std::string_view();
  throw EIBClientError(Code, FormatText(format, Args));
}
