// The result of an operation over an array: DB_E_ERRORSOCCURRED when no
// element succeeded (also when there were none), DB_S_ERRORSOCCURRED when
// some failed, S_OK otherwise.
#pragma once

#include <cstddef>

#include "oledberr.h"

inline HRESULT OleDbBatchResult(size_t failed, size_t count) {
  if (failed == 0 && count > 0) return S_OK;
  return failed == count ? DB_E_ERRORSOCCURRED : DB_S_ERRORSOCCURRED;
}
