// Stream access to one BLOB. The content is read whole into memory on first
// use; a new BLOB is assembled in memory and sent in one pass by Finalize.
#pragma once

#include <ibase.h>

#include <cstdint>

#include "IBBase.h"
#include "zibstreams.h"

enum TBlobStreamMode : int { bmRead = 0, bmWrite = 1, bmReadWrite = 2 };

class TIBBlobStream : public TStream {
 public:
  TIBBlobStream();
  ~TIBBlobStream() override;
  TIBBlobStream(const TIBBlobStream&) = delete;
  TIBBlobStream& operator=(const TIBBlobStream&) = delete;

  TIBDatabase* Database() const { return FBase.Database(); }
  void SetDatabase(TIBDatabase* Value);
  TIBTransaction* Transaction() const { return FBase.Transaction(); }
  void SetTransaction(TIBTransaction* Value);
  const ISC_QUAD& BlobId() const { return FBlobId; }
  void SetBlobId(const ISC_QUAD& Value);
  TBlobStreamMode Mode() const { return FMode; }
  void SetMode(TBlobStreamMode Value);

  // Reading or writing at a position outside the content (a negative one
  // after a seek, or beyond the end for a read) moves no bytes.
  void SetSize(int64_t NewSize) override;
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, int Origin) override;
  void Truncate() { SetSize(0); }

  void LoadFromStream(TStream& Source);
  void SaveToStream(TStream& Target);
  // Sends a written BLOB to the server; BlobId then names the new BLOB.
  void Finalize();

  const char* Buffer() const { return FBuffer; }
  int32_t BlobSize() const { return FBlobSize; }
  bool Initialized() const { return FInitialized; }
  bool Modified() const { return FModified; }
  int32_t NumSegments() const { return FNumSegments; }
  int32_t MaxSegmentSize() const { return FMaxSegmentSize; }
  int16_t BlobType() const { return FBlobType; }

 private:
  void RequireReadable() const;
  void RequireWritable() const;
  void EnsureLoaded();
  void CreateBlob();
  void OpenBlob();
  void ReadBlobInfo(int32_t& TotalLength);
  void ReadSegments();

  TIBBase FBase;
  ISC_QUAD FBlobId{};
  TBlobStreamMode FMode = bmRead;
  char* FBuffer = nullptr;
  int32_t FBlobSize = 0;
  int64_t FPosition = 0;
  bool FInitialized = false;
  bool FModified = false;
  isc_blob_handle FHandle = 0;
  int32_t FNumSegments = 0;
  int32_t FMaxSegmentSize = 0;
  int16_t FBlobType = 0;
};
