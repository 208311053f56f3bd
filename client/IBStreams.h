// The runtime's streams: an abstract stream whose four operations the
// concrete streams supply, with whole-buffer reads and writes built on them,
// and a stream over a block of memory.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "IBComponent.h"

// A whole-buffer read or write that moved fewer bytes than asked.
class EStreamError : public std::runtime_error {
 public:
  explicit EStreamError(const std::string& Message) : std::runtime_error(Message) {}
};

enum TSeekOrigin : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream : public TObject {
 public:
  // In the runtime's slot order.
  virtual void SetSize(int64_t NewSize) = 0;
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  virtual int64_t Seek(int64_t Offset, int Origin) = 0;

  int64_t Position() { return Seek(0, soFromCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, soFromBeginning); }
  int64_t Size();
  // Raise EStreamError "Stream read error" / "Stream write error" when fewer
  // than Count bytes move.
  void ReadBuffer(void* Buffer, int32_t Count);
  void WriteBuffer(const void* Buffer, int32_t Count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string Bytes) : FBytes(std::move(Bytes)) {}

  void SetSize(int64_t NewSize) override;
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, int Origin) override;

  const std::string& Bytes() const { return FBytes; }

 private:
  std::string FBytes;
  int64_t FPosition = 0;
};
