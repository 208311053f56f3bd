// BLOB values of descriptor entries, moved whole through BLOB streams on the
// statement's database and transaction.
#include "IBBlobStream.h"
#include "IBSQL.h"
#include "IBXSQLVAR.h"

namespace {

void Attach(TIBBlobStream& Stream, const TIBSQL* Query, TBlobStreamMode Mode) {
  Stream.SetMode(Mode);
  Stream.SetDatabase(Query ? Query->Database() : nullptr);
  Stream.SetTransaction(Query ? Query->Transaction() : nullptr);
}

}  // namespace

void TIBXSQLVAR::SaveBlob(TStream& Target) const {
  TIBBlobStream stream;
  Attach(stream, FQuery, bmRead);
  stream.SetBlobId(AsBlobId());
  stream.SaveToStream(Target);
}

void TIBXSQLVAR::LoadBlob(TStream& Source) {
  TIBBlobStream stream;
  Attach(stream, FQuery, bmWrite);
  Source.SetPosition(0);
  stream.LoadFromStream(Source);
  stream.Finalize();
  SetAsBlobId(stream.BlobId());
}

std::string TIBXSQLVAR::BlobText() const {
  TMemoryStream text;
  SaveBlob(text);
  return text.Bytes();
}

// An empty text makes an empty BLOB, not a missing one.
void TIBXSQLVAR::SetBlobText(const std::string& Value) {
  TMemoryStream source(Value);
  LoadBlob(source);
}
