// Framework error routines: a bare HRESULT exception, raising helpers, consumer
// memory and aggregation checks.
#pragma once

#include <string>

#include "comobj.h"

// A bare result code without text; becomes the method's HRESULT and no error object.
class EOleDbException : public Exception {
 public:
  explicit EOleDbException(HRESULT errorCode) : ErrorCode(errorCode) {}
  HRESULT ErrorCode;
};

// Nothing for 0; EOleDbException without a message; the OLE exception with one.
void OleDbError(HRESULT code, const std::string& message = std::string(), const std::string& source = std::string(),
                const std::string& helpFile = std::string(), DWORD helpContext = 0);
// Raises failure codes only.
void OleDbCheck(HRESULT code);
// Raises every code but S_OK, so success codes reach the consumer too.
void OleDbCheckResult(HRESULT code);
// E_FAIL with "Esta operação não está implementada*\r" and the operation's name.
[[noreturn]] void NotImplemented(const std::string& name);

// CoTaskMemAlloc, raising E_OUTOFMEMORY; the block is zero-filled.
void* OleDbTaskMemAlloc(size_t size);
template <class T>
T* OleDbTaskMemAllocArray(size_t count) {
  return static_cast<T*>(OleDbTaskMemAlloc(count * sizeof(T)));
}
void OleDbTaskMemFree(void*& pointer);
template <class T>
void OleDbTaskMemFree(T*& pointer) {
  CoTaskMemFree(const_cast<void*>(static_cast<const void*>(pointer)));
  pointer = nullptr;
}

// DB_E_NOAGGREGATION when an outer unknown comes with an IID other than IUnknown.
void CheckAggregation(IUnknown* outer, REFIID riid);

// The safecall handling of framework objects: EOleDbException gives its code
// and no error object; the rest goes to the runtime's handling of the object.
HRESULT OleDbSafeCallException(TComObject& object, std::exception_ptr error) noexcept;
