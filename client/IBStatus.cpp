// The status vector of each thread and the exception made from it.
#include "IBStatus.h"

#include <string>

#include "IBClientLibrary.h"
#include "IBErrors.h"

namespace {

thread_local ISC_STATUS_ARRAY ThreadStatus = {};

constexpr int InterpretBufferSize = 20480;

}  // namespace

ISC_STATUS* StatusVector() { return ThreadStatus; }

bool StatusHasCode(std::initializer_list<ISC_STATUS> Codes) {
  const ISC_STATUS* p = ThreadStatus;
  const ISC_STATUS* end = ThreadStatus + ISC_STATUS_LENGTH;
  while (p < end && *p != isc_arg_end) {
    switch (*p) {
      case isc_arg_cstring:  // type, length, text pointer
        p += 3;
        break;
      case isc_arg_gds:
      case isc_arg_number:
        if (p + 1 < end)
          for (ISC_STATUS code : Codes)
            if (p[1] == code) return true;
        p += 2;
        break;
      default:
        p += 2;
        break;
    }
  }
  return false;
}

void RaiseServerError() {
  const TIBEntryPoints& lib = ClientLibrary();
  ISC_STATUS* status = StatusVector();
  int32_t serverErrorCode = static_cast<int32_t>(status[1]);
  TIBErrorOptions options = ErrorOptions();
  int32_t sqlCode = lib.isc_sqlcode(status);

  std::string message;
  if (options.ReportSQLCode) message = "SQLCODE: " + std::to_string(sqlCode);
  if (options.ReportServerMessages) {
    std::string text(InterpretBufferSize, '\0');
    ISC_STATUS* cursor = status;
    while (lib.isc_interprete(text.data(), &cursor) > 0) {
      if (!message.empty() && message.back() != '\n') message += "\r\n";
      message += text.c_str();
    }
  }
  if (!message.empty() && message.back() == '.') message.pop_back();
  throw EIBInterBaseError(sqlCode, serverErrorCode, message);
}
