// The runtime's streams: an abstract stream whose four operations the
// concrete streams supply, with whole-buffer reads and writes built on them,
// and a stream over a block of memory.
#pragma once

#include <cstdint>
#include <string>

#include "wtypes.h"
#include "zibcomponents.h"
#include "zibexceptions.h"

// A whole-buffer read or write that moved fewer bytes than asked.
class ZIB_EXPORT EStreamError : public Exception {
 public:
  using Exception::Exception;
  ~EStreamError() override;
};

enum TSeekOrigin : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class ZIB_EXPORT TStream : public TObject {
 public:
  // In the runtime's slot order.
  virtual void SetSize(int64_t newSize) = 0;
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  virtual int64_t Seek(int64_t offset, int origin) = 0;

  int64_t Position() { return Seek(0, soFromCurrent); }
  void SetPosition(int64_t value) { Seek(value, soFromBeginning); }
  int64_t Size();
  // Raise EStreamError "Stream read error" / "Stream write error" when fewer
  // than count bytes move.
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);
};

class ZIB_EXPORT TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : FBytes(std::move(bytes)) {}

  void SetSize(int64_t newSize) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, int origin) override;

  const std::string& Bytes() const { return FBytes; }

 private:
  std::string FBytes;
  int64_t FPosition = 0;
};
