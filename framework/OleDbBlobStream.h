// The ISequentialStream object through which rowset data hands out long
// column values.
#pragma once

#include <memory>

#include "OleDbErrors.h"
#include "OleDbRowsetDataModel.h"
#include "objidl.h"

class TOleDbBlobStream : public TComObject, public ISequentialStream {
 public:
  // Takes the stream over; it is freed with the last reference.
  explicit TOleDbBlobStream(std::unique_ptr<TOleDbStream> stream);
  ZIB_IUNKNOWN_METHODS
  ZIB_DECLARE_INTERFACES()
  HRESULT SafeCallException(std::exception_ptr error) noexcept override {
    return OleDbSafeCallException(*this, error);
  }

  // ISequentialStream
  STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;

 private:
  std::unique_ptr<TOleDbStream> FStream;
};
