// The BLOB stream object.
#include "OleDbBlobStream.h"

#include "winerror.h"

TOleDbBlobStream::TOleDbBlobStream(std::unique_ptr<TOleDbStream> stream) : FStream(std::move(stream)) {}

const TInterfaceTable& TOleDbBlobStream::ClassInterfaces() {
  static constexpr TInterfaceEntry entries[] = {
      ZIB_INTERFACE_ENTRY(TOleDbBlobStream, ISequentialStream),
  };
  static const TInterfaceTable table{entries, &TComObject::ClassInterfaces()};
  return table;
}

STDMETHODIMP TOleDbBlobStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  return SafeCall([&] {
    if (pcbRead) *pcbRead = 0;
    if (!pv) OleDbError(STG_E_INVALIDPOINTER);
    const ULONG read = FStream ? ULONG(FStream->Read(pv, cb)) : 0;
    if (pcbRead) *pcbRead = read;
    if (cb >= 1 && read == 0) OleDbError(S_FALSE);
  });
}

STDMETHODIMP TOleDbBlobStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
  return SafeCall([&] {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv) OleDbError(STG_E_INVALIDPOINTER);
    const ULONG written = FStream ? ULONG(FStream->Write(pv, cb)) : 0;
    if (pcbWritten) *pcbWritten = written;
    if (cb >= 1 && written == 0) OleDbError(STG_E_MEDIUMFULL);
  });
}
