// The runtime's exception classes: Exception is the root of every exception
// the system raises; each carries its message in UTF-8.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "wtypes.h"

class ZIB_EXPORT Exception : public std::exception {
 public:
  explicit Exception(std::string message = {}) : Message(std::move(message)) {}
  ~Exception() override;
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

// Base of database errors.
class ZIB_EXPORT EDatabaseError : public Exception {
 public:
  using Exception::Exception;
  ~EDatabaseError() override;
};

// Text that does not read as the number asked for.
class ZIB_EXPORT EConvertError : public Exception {
 public:
  using Exception::Exception;
  ~EConvertError() override;
};

// An index outside a string list: "List index out of bounds (<index>)".
class ZIB_EXPORT EStringListError : public Exception {
 public:
  using Exception::Exception;
  ~EStringListError() override;
};

// A failed operating-system call: "Win32 Error.  Code: %d.\n%s".
class ZIB_EXPORT EOSError : public Exception {
 public:
  EOSError(uint32_t errorCode, std::string message) : Exception(std::move(message)), ErrorCode(errorCode) {}
  ~EOSError() override;
  uint32_t ErrorCode;
};
