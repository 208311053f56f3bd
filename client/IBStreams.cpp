#include "IBStreams.h"

#include <algorithm>
#include <cstring>

int64_t TStream::Size() {
  int64_t position = Seek(0, soFromCurrent);
  int64_t size = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return size;
}

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EStreamError("Stream write error");
}

void TMemoryStream::SetSize(int64_t NewSize) {
  FBytes.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
  FPosition = std::min<int64_t>(FPosition, static_cast<int64_t>(FBytes.size()));
}

int32_t TMemoryStream::Read(void* Buffer, int32_t Count) {
  auto size = static_cast<int64_t>(FBytes.size());
  if (Count <= 0 || FPosition < 0 || FPosition >= size) return 0;
  auto n = static_cast<int32_t>(std::min<int64_t>(Count, size - FPosition));
  std::memcpy(Buffer, FBytes.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0 || FPosition < 0) return 0;
  auto end = static_cast<size_t>(FPosition + Count);
  if (end > FBytes.size()) FBytes.resize(end);  // a gap reads as zeros
  std::memcpy(FBytes.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition += Count;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, int Origin) {
  switch (Origin) {
    case soFromBeginning: FPosition = Offset; break;
    case soFromCurrent: FPosition += Offset; break;
    default: FPosition = static_cast<int64_t>(FBytes.size()) + Offset; break;
  }
  return FPosition;
}
