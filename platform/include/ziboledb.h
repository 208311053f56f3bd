// OLE DB helpers beyond the standard names.
#pragma once

#include <cstddef>

#include "oledberr.h"

namespace zib {

// The result of an operation over several entries that succeed or fail on
// their own: S_OK when none failed, DB_S_ERRORSOCCURRED when some did, and
// DB_E_ERRORSOCCURRED when all did (or there were none).
constexpr HRESULT ErrorsOccurredResult(size_t failed, size_t total) {
  if (failed == total) return DB_E_ERRORSOCCURRED;
  return failed ? DB_S_ERRORSOCCURRED : S_OK;
}

}  // namespace zib
