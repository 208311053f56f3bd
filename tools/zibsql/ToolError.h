// The failures the tool reports: what it was doing, the provider's message
// (from the thread's error object) and the HRESULT.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "winerror.h"

namespace zibsql {

class ToolError : public std::runtime_error {
 public:
  ToolError(std::string message, std::optional<HRESULT> result = std::nullopt)
      : std::runtime_error(std::move(message)), result_(result) {}
  std::optional<HRESULT> Result() const { return result_; }

 private:
  std::optional<HRESULT> result_;
};

// Throws when `result` is a failure: "ACTION: <provider's message>".
void Check(HRESULT result, std::string_view action);
[[noreturn]] void ThrowProviderError(HRESULT result, std::string_view action);

}  // namespace zibsql
