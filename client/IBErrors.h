// The client layer's exceptions, raised from the client error table here and
// from a failed status vector by RaiseServerError (IBStatus.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "IBErrorCodes.h"
#include "zibexceptions.h"
#include "zibformat.h"

class EIBError : public EDatabaseError {
 public:
  EIBError(int32_t SQLCode, const std::string& Message) : EDatabaseError(Message), SQLCode(SQLCode) {}
  EIBError(int32_t SQLCode, int32_t ServerErrorCode, const std::string& Message)
      : EDatabaseError(Message), SQLCode(SQLCode), ServerErrorCode(ServerErrorCode) {}
  int32_t SQLCode;
  int32_t ServerErrorCode = 0;
};

// Reported by the library or the server: SQLCode from isc_sqlcode, the
// server error code from element 1 of the status vector.
class EIBInterBaseError : public EIBError {
 public:
  using EIBError::EIBError;
};

// Detected by the client layer itself: SQLCode is the client error number.
class EIBClientError : public EIBError {
 public:
  using EIBError::EIBError;
};

[[noreturn]] void RaiseClientError(TIBClientErrorCode Code, std::initializer_list<TFormatArg> Args = {});

// Process-wide options of the error translation; nothing in this system
// changes them, so messages hold the server's messages only.
struct TIBErrorOptions {
  bool ReportSQLCode = false;
  bool ReportServerMessages = true;
};
TIBErrorOptions ErrorOptions();
