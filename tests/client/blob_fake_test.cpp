// BLOB streams over the fake client library: segment sizes, the failures and
// short replies a real server cannot be made to produce, and the handles
// every path leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_client.h"
#include "IBBlobStream.h"
#include "IBDatabase.h"
#include "IBErrors.h"
#include "IBTransaction.h"

namespace {

constexpr intptr_t kOtherError = 335544569;

class BlobFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakeClient::Use(FAKE_CLIENT_FULL);
    db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName("fake.fdb");
    db->SetLoginPrompt(false);
    db->SetSQLDialect(3);
    db->Open();
    tr = new TIBTransaction(db.get());
    db->SetDefaultTransaction(tr);
    tr->StartTransaction();
  }

  ISC_QUAD Stored(const std::string& Bytes) {
    ISC_QUAD id{};
    fake.fake_put_blob(Bytes.data(), static_cast<int>(Bytes.size()), &id);
    return id;
  }

  std::string Content(const ISC_QUAD& Id) {
    std::string bytes(static_cast<size_t>(std::max(fake.fake_get_blob(&Id, nullptr, 0), 0)), '\0');
    fake.fake_get_blob(&Id, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
  }

  std::unique_ptr<TIBBlobStream> Stream(TBlobStreamMode Mode, const ISC_QUAD& Id = {}) {
    auto stream = std::make_unique<TIBBlobStream>();
    stream->SetDatabase(db.get());
    stream->SetTransaction(tr);
    stream->SetMode(Mode);
    stream->SetBlobId(Id);
    return stream;
  }

  FakeClient fake;
  std::unique_ptr<TIBDatabase> db;
  TIBTransaction* tr = nullptr;  // owned by the database
};

std::string Pattern(size_t Size) {
  std::string bytes(Size, '\0');
  for (size_t i = 0; i < Size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

TEST_F(BlobFakeTest, SegmentsOfAtMost16384BytesBothWays) {
  const std::string content = Pattern(40000);
  auto reader = Stream(bmRead, Stored(content));
  TMemoryStream copy;
  reader->SaveToStream(copy);
  EXPECT_EQ(copy.Bytes(), content);
  EXPECT_EQ(fake.SegmentLengths("get"), (std::vector<int>{16384, 16384, 7232}));
  EXPECT_EQ(reader->NumSegments(), 3);
  EXPECT_EQ(reader->MaxSegmentSize(), 16384);

  auto writer = Stream(bmWrite);
  writer->LoadFromStream(copy);
  writer->Finalize();
  EXPECT_EQ(fake.SegmentLengths("put"), (std::vector<int>{16384, 16384, 7232}));
  EXPECT_EQ(Content(writer->BlobId()), content);
  EXPECT_FALSE(writer->Modified());
  writer->Finalize();  // nothing written since: nothing sent
  EXPECT_EQ(fake.fake_call_count("isc_create_blob2"), 1);
  EXPECT_EQ(fake.fake_open_blobs(), 0);
}

TEST_F(BlobFakeTest, ALibraryThatDeliversLessThanItAnnouncedStops) {
  const std::string content = Pattern(20000);
  // Ending with isc_segstr_eof: the library's error, the BLOB closed.
  fake.fake_set_blob_shortfall(5000, false);
  auto loud = Stream(bmRead, Stored(content));
  char byte;
  EXPECT_THROW(loud->Read(&byte, 1), EIBInterBaseError);
  EXPECT_EQ(fake.fake_open_blobs(), 0);

  // Handing over no bytes without an error: the content is what arrived.
  fake.fake_set_blob_shortfall(5000, true);
  auto quiet = Stream(bmRead, Stored(content));
  TMemoryStream copy;
  quiet->SaveToStream(copy);
  EXPECT_EQ(copy.Bytes(), content);
  EXPECT_EQ(quiet->BlobSize(), 20000);
  EXPECT_EQ(fake.fake_open_blobs(), 0);
}

TEST_F(BlobFakeTest, EveryFailureClosesItsBlobHandle) {
  const ISC_QUAD id = Stored(Pattern(100));
  struct Case {
    const char* Entry;
    bool Writing;
  } cases[] = {
      {"isc_open_blob2", false},   {"isc_blob_info", false},  {"isc_get_segment", false}, {"isc_close_blob", false},
      {"isc_create_blob2", true}, {"isc_put_segment", true}, {"isc_close_blob", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Entry) + (c.Writing ? " writing" : " reading"));
    fake.FailNext(c.Entry, kOtherError, "blob refused");
    try {
      if (c.Writing) {
        auto writer = Stream(bmWrite);
        writer->WriteBuffer("abc", 3);
        try {
          writer->Finalize();
        } catch (...) {
          EXPECT_TRUE(writer->Modified());  // can be sent again
          throw;
        }
      } else {
        char bytes[10];
        Stream(bmRead, id)->Read(bytes, sizeof bytes);
      }
      ADD_FAILURE() << "no error";
    } catch (const EIBInterBaseError& e) {
      EXPECT_STREQ(e.what(), "blob refused");
    }
    EXPECT_EQ(fake.fake_open_blobs(), 0);
  }
}

TEST_F(BlobFakeTest, ModesPositionsAndTheGapAfterTheEnd) {
  auto writer = Stream(bmWrite);
  char byte = 0;
  try {
    writer->Read(&byte, 1);
    ADD_FAILURE() << "read in write mode";
  } catch (const EIBClientError& e) {
    EXPECT_EQ(e.SQLCode, ceBlobCannotBeRead);
  }
  try {
    Stream(bmRead, Stored("x"))->Write("y", 1);
    ADD_FAILURE() << "write in read mode";
  } catch (const EIBClientError& e) {
    EXPECT_EQ(e.SQLCode, ceBlobCannotBeWritten);
  }

  // Ten bytes, then four more after a seek six bytes beyond the end: the gap
  // holds zeros, never what the heap held.
  writer->WriteBuffer("0123456789", 10);
  EXPECT_EQ(writer->BlobSize(), 10);
  EXPECT_EQ(writer->Seek(6, soFromEnd), 16);
  writer->WriteBuffer("WXYZ", 4);
  // A write before the start moves nothing.
  writer->Seek(-3, soFromBeginning);
  EXPECT_EQ(writer->Write("!", 1), 0);
  writer->Finalize();
  EXPECT_EQ(Content(writer->BlobId()), std::string("0123456789") + std::string(6, '\0') + "WXYZ");

  // Reads outside the content move nothing; a long read returns the rest.
  auto reader = Stream(bmReadWrite, writer->BlobId());
  char bytes[64] = {};
  reader->Seek(-1, soFromBeginning);
  EXPECT_EQ(reader->Read(bytes, 5), 0);
  reader->Seek(25, soFromBeginning);
  EXPECT_EQ(reader->Read(bytes, 5), 0);
  reader->Seek(18, soFromBeginning);
  EXPECT_EQ(reader->Read(bytes, 64), 2);
  EXPECT_EQ(std::string(bytes, 2), "YZ");

  // A transaction that is not active stops the open before the library.
  tr->Commit();
  int opens = fake.fake_call_count("isc_open_blob2");
  try {
    Stream(bmRead, writer->BlobId())->Read(bytes, 1);
    ADD_FAILURE() << "read without a transaction";
  } catch (const EIBClientError& e) {
    EXPECT_EQ(e.SQLCode, ceNotInTransaction);
  }
  EXPECT_EQ(fake.fake_call_count("isc_open_blob2"), opens);
}

}  // namespace
