// The runtime's OLE exceptions and the one way an exception becomes an
// HRESULT: the safecall handler of interface methods (HRESULT and error
// object) and, for flat functions, the HRESULT alone.
#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include "oaidl.h"
#include "objbase.h"
#include "zibexceptions.h"

class ZIB_EXPORT EOleError : public Exception {
 public:
  using Exception::Exception;
  ~EOleError() override;
};

// An exception that carries an HRESULT.
class ZIB_EXPORT EOleSysError : public EOleError {
 public:
  EOleSysError(std::string message, HRESULT errorCode, DWORD helpContext = 0)
      : EOleError(std::move(message)), ErrorCode(errorCode), HelpContext(helpContext) {}
  ~EOleSysError() override;
  HRESULT ErrorCode;
  DWORD HelpContext;
};

// The runtime's OLE exception: message, code, source, help file, help context.
class ZIB_EXPORT EOleException : public EOleSysError {
 public:
  EOleException(std::string message, HRESULT errorCode, std::string source, std::string helpFile,
                DWORD helpContext)
      : EOleSysError(std::move(message), errorCode, helpContext),
        Source(std::move(source)),
        HelpFile(std::move(helpFile)) {}
  ~EOleException() override;
  std::string Source;
  std::string HelpFile;
};

// Raised when registry entries cannot be written.
class ZIB_EXPORT EOleRegistrationError : public EOleSysError {
 public:
  explicit EOleRegistrationError(std::string message) : EOleSysError(std::move(message), SELFREG_E_CLASS) {}
  ~EOleRegistrationError() override;
};

// Raises EOleSysError with the failure code and no message.
[[noreturn]] ZIB_EXPORT void OleError(HRESULT errorCode);

// The HRESULT an exception stands for: an EOleSysError's failure code,
// E_OUTOFMEMORY for memory exhaustion, E_UNEXPECTED for anything else.
ZIB_EXPORT HRESULT ExceptionHResult(std::exception_ptr error) noexcept;

// The runtime's safecall handler: the exception's HRESULT and, when it carries
// a message, one error object registered with SetErrorInfo.
ZIB_EXPORT HRESULT HandleSafeCallException(std::exception_ptr error, REFGUID errorIID, const std::string& progID,
                                           const std::string& helpFile) noexcept;

// Runs a method body that returns nothing (S_OK) or its own HRESULT; an
// escaping exception goes to `handler`, which gives the HRESULT.
template <class Body, class Handler>
HRESULT RunSafeCall(Body&& body, Handler&& handler) noexcept {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
      body();
      return S_OK;
    } else {
      return body();
    }
  } catch (...) {
    return handler(std::current_exception());
  }
}

// Interface methods of objects that belong to no class of a server.
template <class Body>
HRESULT ComSafeCall(Body&& body) noexcept {
  return RunSafeCall(body, [](std::exception_ptr error) {
    return HandleSafeCallException(error, IID_IUnknown, std::string(), std::string());
  });
}

// The runtime's flat functions, which leave the thread's error object alone.
template <class Body>
HRESULT ComCall(Body&& body) noexcept {
  return RunSafeCall(body, ExceptionHResult);
}
