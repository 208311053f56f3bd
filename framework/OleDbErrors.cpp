// Framework error routines.
#include "OleDbErrors.h"

#include <cstring>

#include "OleDbMessages.h"
#include "oledb.h"

void OleDbError(HRESULT code, const std::string& message, const std::string& source, const std::string& helpFile,
                DWORD helpContext) {
  if (code == S_OK) return;
  if (message.empty()) throw EOleDbException(code);
  throw EOleException(message, code, source, helpFile, helpContext);
}

void OleDbCheck(HRESULT code) {
  if (FAILED(code)) OleDbError(code);
}

void OleDbCheckResult(HRESULT code) {
  if (code != S_OK) OleDbError(code);
}

void NotImplemented(const std::string& name) {
  throw EOleException(OleDbMessage(omNotImplemented, {name}), E_FAIL, std::string(), std::string(), 0);
}

void* OleDbTaskMemAlloc(size_t size) {
  void* block = CoTaskMemAlloc(size == 0 ? 1 : size);
  if (!block) OleDbError(E_OUTOFMEMORY);
  std::memset(block, 0, size == 0 ? 1 : size);
  return block;
}

void OleDbTaskMemFree(void*& pointer) {
  CoTaskMemFree(pointer);
  pointer = nullptr;
}

void CheckAggregation(IUnknown* outer, REFIID riid) {
  if (outer && riid != IID_IUnknown) OleDbError(DB_E_NOAGGREGATION);
}

HRESULT OleDbSafeCallException(TComObject& object, std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const EOleDbException& e) {
    SetErrorInfo(0, nullptr);
    return e.ErrorCode;
  } catch (...) {
  }
  return object.TComObject::SafeCallException(error);
}
