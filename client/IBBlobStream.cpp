#include "IBBlobStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "IBBuffers.h"
#include "IBClientLibrary.h"
#include "IBErrors.h"
#include "IBStatus.h"

namespace {

constexpr int32_t SegmentSize = 16384;
constexpr short BlobInfoReplySize = 100;
constexpr char BlobInfoRequest[] = {isc_info_blob_num_segments, isc_info_blob_max_segment,
                                    isc_info_blob_total_length, isc_info_blob_type};

bool IsZero(const ISC_QUAD& Id) { return Id.gds_quad_high == 0 && Id.gds_quad_low == 0; }

}  // namespace

TIBBlobStream::TIBBlobStream() : FBase(this) {}

TIBBlobStream::~TIBBlobStream() {
  // A handle is open only inside Open and Finalize; their failures close it.
  if (FHandle) {
    ISC_STATUS_ARRAY ignored = {};
    ClientLibrary().isc_close_blob(ignored, &FHandle);
  }
  GrowZeroed(FBuffer, static_cast<size_t>(FBlobSize), 0);
}

void TIBBlobStream::SetDatabase(TIBDatabase* Value) {
  FBase.SetDatabase(Value);
  FInitialized = false;
}

void TIBBlobStream::SetTransaction(TIBTransaction* Value) {
  FBase.SetTransaction(Value);
  FInitialized = false;
}

void TIBBlobStream::SetBlobId(const ISC_QUAD& Value) {
  FBlobId = Value;
  FInitialized = false;
}

void TIBBlobStream::SetMode(TBlobStreamMode Value) {
  FMode = Value;
  FInitialized = false;
}

void TIBBlobStream::RequireReadable() const {
  if (FMode == bmWrite) RaiseClientError(ceBlobCannotBeRead);
}

void TIBBlobStream::RequireWritable() const {
  if (FMode == bmRead) RaiseClientError(ceBlobCannotBeWritten);
}

void TIBBlobStream::EnsureLoaded() {
  if (FInitialized) return;
  if (FMode == bmWrite || (FMode == bmReadWrite && IsZero(FBlobId)))
    CreateBlob();
  else
    OpenBlob();
  FInitialized = true;
}

template <class TWork>
void TIBBlobStream::WorkThenClose(TWork&& Work) {
  const TIBEntryPoints& lib = ClientLibrary();
  try {
    Work();
  } catch (...) {
    ISC_STATUS_ARRAY ignored = {};
    lib.isc_close_blob(ignored, &FHandle);
    FHandle = 0;
    throw;
  }
  FBase.CheckStatus(lib.isc_close_blob(StatusVector(), &FHandle), true);
  FHandle = 0;
}

void TIBBlobStream::CreateBlob() {
  RequireWritable();
  FBlobId = {};
  Truncate();
}

void TIBBlobStream::OpenBlob() {
  RequireReadable();
  const TIBEntryPoints& lib = ClientLibrary();
  FBase.CheckStatus(lib.isc_open_blob2(StatusVector(), FBase.DatabaseHandleAddress(), FBase.TransactionHandleAddress(),
                                       &FHandle, &FBlobId, 0, nullptr),
                    true);
  WorkThenClose([this] {
    int32_t total = 0;
    ReadBlobInfo(total);
    SetSize(total);
    FPosition = 0;
    ReadSegments();
  });
}

void TIBBlobStream::ReadBlobInfo(int32_t& TotalLength) {
  char reply[BlobInfoReplySize] = {};
  if (FBase.CheckStatus(ClientLibrary().isc_blob_info(StatusVector(), &FHandle, sizeof BlobInfoRequest,
                                                      BlobInfoRequest, sizeof reply, reply),
                        false) > 0)
    RaiseServerError();
  TotalLength = 0;
  for (int at = 0; at + 3 <= BlobInfoReplySize && reply[at] != isc_info_end;) {
    char item = reply[at];
    int length = DecodeLittleEndian(reply + at + 1, 2);
    if (length < 0 || length > 4 || at + 3 + length > BlobInfoReplySize) break;
    int32_t value = DecodeLittleEndian(reply + at + 3, length);
    switch (item) {
      case isc_info_blob_num_segments: FNumSegments = value; break;
      case isc_info_blob_max_segment: FMaxSegmentSize = value; break;
      case isc_info_blob_total_length: TotalLength = std::max(value, 0); break;
      case isc_info_blob_type: FBlobType = static_cast<int16_t>(value); break;
      default: break;
    }
    at += 3 + length;
  }
}

// A library that hands over fewer bytes than the total it announced ends the
// loop: the content is cut to the bytes received.
void TIBBlobStream::ReadSegments() {
  const TIBEntryPoints& lib = ClientLibrary();
  int32_t received = 0;
  while (received < FBlobSize) {
    unsigned short length = 0;
    auto ask = static_cast<unsigned short>(std::min(SegmentSize, FBlobSize - received));
    ISC_STATUS status = lib.isc_get_segment(StatusVector(), &FHandle, &length, ask, FBuffer + received);
    if (status != 0 && StatusVector()[1] != isc_segment) {
      FBase.CheckStatus(status, true);
      RaiseServerError();
    }
    if (length == 0 || length > ask) break;
    received += length;
  }
  if (received < FBlobSize) SetSize(received);
}

// New bytes are zeros: a write after a seek beyond the end leaves a gap that
// must not carry whatever the heap held.
void TIBBlobStream::SetSize(int64_t NewSize) {
  if (NewSize < 0 || NewSize > INT32_MAX) RaiseClientError(ceBlobCannotBeWritten);
  if (NewSize == FBlobSize) return;
  GrowZeroed(FBuffer, static_cast<size_t>(FBlobSize), static_cast<size_t>(NewSize));
  FBlobSize = static_cast<int32_t>(NewSize);
}

int32_t TIBBlobStream::Read(void* Buffer, int32_t Count) {
  RequireReadable();
  EnsureLoaded();
  if (Count <= 0 || FPosition < 0 || FPosition >= FBlobSize) return 0;
  auto n = static_cast<int32_t>(std::min<int64_t>(Count, FBlobSize - FPosition));
  std::memcpy(Buffer, FBuffer + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int32_t TIBBlobStream::Write(const void* Buffer, int32_t Count) {
  RequireWritable();
  EnsureLoaded();
  if (Count < 1) return Count;
  if (FPosition < 0) return 0;
  if (FPosition + Count > FBlobSize) SetSize(FPosition + Count);
  std::memcpy(FBuffer + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition += Count;
  FModified = true;
  return Count;
}

int64_t TIBBlobStream::Seek(int64_t Offset, int Origin) {
  EnsureLoaded();
  switch (Origin) {
    case soFromBeginning: FPosition = Offset; break;
    case soFromCurrent: FPosition += Offset; break;
    case soFromEnd: FPosition = FBlobSize + Offset; break;
    default: break;
  }
  return FPosition;
}

void TIBBlobStream::LoadFromStream(TStream& Source) {
  RequireWritable();
  EnsureLoaded();
  Source.SetPosition(0);
  SetSize(Source.Size());
  if (FBlobSize != 0) Source.ReadBuffer(FBuffer, FBlobSize);
  FModified = true;
}

void TIBBlobStream::SaveToStream(TStream& Target) {
  RequireReadable();
  EnsureLoaded();
  if (FBlobSize == 0) return;
  Seek(0, soFromBeginning);
  Target.WriteBuffer(FBuffer, FBlobSize);
}

void TIBBlobStream::Finalize() {
  if (!FInitialized || FMode == bmRead || !FModified) return;
  const TIBEntryPoints& lib = ClientLibrary();
  FBase.CheckStatus(lib.isc_create_blob2(StatusVector(), FBase.DatabaseHandleAddress(),
                                         FBase.TransactionHandleAddress(), &FHandle, &FBlobId, 0, nullptr),
                    true);
  WorkThenClose([&] {
    for (int32_t offset = 0; offset < FBlobSize;) {
      auto length = static_cast<unsigned short>(std::min(SegmentSize, FBlobSize - offset));
      if (FBase.CheckStatus(lib.isc_put_segment(StatusVector(), &FHandle, length, FBuffer + offset), false) > 0)
        RaiseServerError();
      offset += length;
    }
  });
  FModified = false;
}
