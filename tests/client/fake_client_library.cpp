// A stand-in for the database client library, built by the tests so that
// failures the real server cannot be made to produce can be scripted: each
// entry point can be told to fail its next call with a given status vector,
// and the messages of the error codes are set by the test. Successful calls
// hand out handles and record what they were given (parameter blocks, the
// transaction existence block) for the tests to inspect.
//
// Built three ways: complete; without the version-6 entry points
// (FAKE_VERSION5); and without isc_attach_database (FAKE_MISSING_ENTRY).
#include <ibase.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_client_control.h"

namespace {

// One output column as isc_dsql_describe reports it: its SQL type code, with the low bit masked
// off when its length is chosen, and the alias and table names copied into the XSQLVAR.
struct TFakeColumn {
  short Type;
  std::string Alias;
  std::string Relation;
};

// fake_reset replaces this state wholesale with a default-constructed one, so these defaults are
// what a test sees right after FakeClient::Use.
struct TFakeState {
  // Queued status vectors per entry name. Each call of that entry consumes the front one, so two
  // FailNext calls on one entry fail its next two calls in order.
  std::map<std::string, std::deque<std::vector<intptr_t>>> Failures;
  std::map<intptr_t, std::string> Messages;
  std::map<std::string, int> Calls;
  // Reported by isc_sqlcode for any status vector, failed or not.
  int SQLCode = -901;
  int Dialect = 3;
  // Attachment, transaction, statement and BLOB handles share this counter and take it
  // pre-incremented, so the first handle is 101 and none is ever 0, the value the successful
  // closing calls write back.
  unsigned NextHandle = 100;
  // Handles currently open. The open-count controls report these sizes, and a failed end or detach
  // leaves its handle here.
  std::set<unsigned> Attachments;
  std::set<unsigned> Transactions;
  // Copies of the last attach's DPB and the last start's TPB, recorded even when that call is
  // scripted to fail.
  std::string LastDPB;
  std::string LastTPB;
  // The handle values that the entries of the last existence block pointed at, in entry order.
  std::vector<unsigned> LastTEBDatabases;
  std::map<int, std::string> SQLInfo;
  std::vector<TFakeColumn> Columns;
  int Rows = 0;
  // Rows already handed out by isc_dsql_fetch. Only fake_reset sets it back, so every statement's
  // fetches share one count.
  int Fetched = 0;
  std::set<unsigned> Statements;
  // BLOBs by identifier, and the open BLOB handles: the BLOB each reads or
  // the content each writes, and the read position.
  std::map<uint64_t, std::string> Blobs;
  // Identifiers start at 1 and are drawn by both fake_put_blob and isc_create_blob2.
  uint64_t NextBlobId = 1;
  // A reader holds a copy of the content taken at open, so later changes to the same identifier do
  // not alter what it reads.
  struct TOpenBlob {
    uint64_t Id;
    bool Writing;
    std::string Content;
    size_t Position = 0;
  };
  std::map<unsigned, TOpenBlob> OpenBlobs;
  // Bytes that isc_blob_info announces beyond the real content; Quiet makes reads past the end
  // succeed with zero bytes instead of returning isc_segstr_eof.
  int BlobShortfall = 0;
  bool BlobShortfallQuiet = false;
  // The length argument of each isc_get_segment and isc_put_segment call, in call order, for
  // fake_segment_lengths.
  std::vector<int> GetLengths;
  std::vector<int> PutLengths;
};

// A function-local static, so the state exists before any entry point runs, whatever order the
// library's globals are initialised in.
TFakeState& State() {
  static TFakeState state;
  return state;
}

// Counts the call and fills the status vector: the scripted failure when one
// is queued for this entry (returning its primary code), else success.
ISC_STATUS Enter(const char* Entry, ISC_STATUS* Status) {
  TFakeState& s = State();
  ++s.Calls[Entry];
  auto it = s.Failures.find(Entry);
  if (it != s.Failures.end() && !it->second.empty()) {
    // Copied before pop_front, since popping destroys the queued vector.
    std::vector<intptr_t> words = it->second.front();
    it->second.pop_front();
    // Zeroing first means a short scripted vector is followed by zeros, which read as isc_arg_end;
    // words beyond ISC_STATUS_LENGTH are dropped.
    std::memset(Status, 0, sizeof(ISC_STATUS) * ISC_STATUS_LENGTH);
    for (size_t i = 0; i < words.size() && i < ISC_STATUS_LENGTH; ++i) Status[i] = words[i];
    // The second word becomes the return value, so a scripted vector whose code is 0 reads as
    // success to the entry points below, which only branch on a nonzero return.
    return Status[1];
  }
  // Success writes only the first three words: the gds marker, a zero code and the end marker.
  Status[0] = isc_arg_gds;
  Status[1] = 0;
  Status[2] = isc_arg_end;
  return 0;
}

}  // namespace

extern "C" {

// ---- control --------------------------------------------------------------

void fake_reset() { State() = TFakeState(); }

// Appends rather than replaces, so failures for one entry queue up. FailNext passes three words
// here, which Enter later copies into the status vector before returning the middle one.
void fake_fail_next(const char* Entry, const intptr_t* Words, int Count) {
  State().Failures[Entry].emplace_back(Words, Words + Count);
}

void fake_set_message(intptr_t Code, const char* Text) { State().Messages[Code] = Text; }
void fake_set_sqlcode(int SQLCode) { State().SQLCode = SQLCode; }
void fake_set_dialect(int Dialect) { State().Dialect = Dialect; }
// Uses operator[], so asking about an entry that was never called inserts it with a count of 0.
int fake_call_count(const char* Entry) { return State().Calls[Entry]; }
int fake_open_attachments() { return static_cast<int>(State().Attachments.size()); }
int fake_open_transactions() { return static_cast<int>(State().Transactions.size()); }

int fake_last_block(const char* Which, char* Out, int Max) {
  // Any name other than "dpb" selects the TPB.
  const std::string& block = std::string(Which) == "dpb" ? State().LastDPB : State().LastTPB;
  // Copies min(length, Max) bytes but always returns the full length, so a null buffer with Max 0
  // asks for the size, as FakeClient::LastBlock does before its second call.
  int n = static_cast<int>(block.size()) < Max ? static_cast<int>(block.size()) : Max;
  if (n > 0) std::memcpy(Out, block.data(), static_cast<size_t>(n));
  return static_cast<int>(block.size());
}

int fake_last_teb_count() { return static_cast<int>(State().LastTEBDatabases.size()); }
// at throws std::out_of_range for an index past the last block's entry count.
unsigned fake_last_teb_database(int Index) { return State().LastTEBDatabases.at(static_cast<size_t>(Index)); }

void fake_set_sql_info(int Item, const char* Reply, int Length) {
  // Keyed by item; the reply is stored byte for byte, embedded zeros included.
  State().SQLInfo[Item].assign(Reply, static_cast<size_t>(Length));
}

void fake_set_columns(int Count, const short* Types, const char* const* Aliases, const char* const* Relations) {
  State().Columns.clear();
  // Replaces the whole column list; each of the three arrays must hold at least Count elements.
  for (int i = 0; i < Count; ++i) State().Columns.push_back({Types[i], Aliases[i], Relations[i]});
}

void fake_set_rows(int Rows) { State().Rows = Rows; }
int fake_open_statements() { return static_cast<int>(State().Statements.size()); }

void fake_put_blob(const char* Bytes, int Length, ISC_QUAD* Id) {
  TFakeState& s = State();
  // The 64-bit counter is copied bytewise into the 8-byte ISC_QUAD; fake_get_blob and
  // isc_open_blob2 copy it back the same way to look the BLOB up.
  uint64_t id = s.NextBlobId++;
  s.Blobs[id].assign(Bytes, static_cast<size_t>(Length));
  std::memcpy(Id, &id, sizeof id);
}

int fake_get_blob(const ISC_QUAD* Id, char* Out, int Max) {
  uint64_t id;
  std::memcpy(&id, Id, sizeof id);
  auto it = State().Blobs.find(id);
  // An identifier never stored gives -1 rather than a length.
  if (it == State().Blobs.end()) return -1;
  // Same size-query convention as fake_last_block: partial copy, full length returned.
  int n = std::min(static_cast<int>(it->second.size()), Max);
  if (n > 0) std::memcpy(Out, it->second.data(), static_cast<size_t>(n));
  return static_cast<int>(it->second.size());
}

void fake_set_blob_shortfall(int Bytes, int Quiet) {
  State().BlobShortfall = Bytes;
  State().BlobShortfallQuiet = Quiet != 0;
}

int fake_open_blobs() { return static_cast<int>(State().OpenBlobs.size()); }

int fake_segment_lengths(const char* Which, int* Out, int Max) {
  // Any name other than "get" selects the put lengths.
  const std::vector<int>& lengths = std::string(Which) == "get" ? State().GetLengths : State().PutLengths;
  int n = std::min(static_cast<int>(lengths.size()), Max);
  for (int i = 0; i < n; ++i) Out[i] = lengths[static_cast<size_t>(i)];
  return static_cast<int>(lengths.size());
}

// ---- entry points used by the connection and transaction components --------

ISC_LONG ISC_EXPORT isc_sqlcode(const ISC_STATUS*) { return State().SQLCode; }

// One message per error cluster; a code without a message gives no text.
ISC_LONG ISC_EXPORT isc_interprete(ISC_SCHAR* Buffer, ISC_STATUS** Cursor) {
  ISC_STATUS* p = *Cursor;
  // Only a cluster that starts with the gds marker is read; anything else returns 0 and leaves the
  // cursor where it was.
  if (p[0] != isc_arg_gds) return 0;
  ISC_STATUS code = p[1];
  // Steps past the marker and the code, then skips arguments up to the next cluster or the end. A
  // counted string takes three words (marker, length, pointer); every other argument takes two.
  p += 2;
  while (*p != isc_arg_end && *p != isc_arg_gds) p += *p == isc_arg_cstring ? 3 : 2;
  *Cursor = p;
  // The cursor has already moved on, so a code without a message returns 0 but still advances past
  // its cluster.
  auto it = State().Messages.find(code);
  if (it == State().Messages.end()) return 0;
  // Copies with no bound, so the caller's buffer must hold the text and its terminator.
  std::strcpy(Buffer, it->second.c_str());
  return static_cast<ISC_LONG>(it->second.size());
}

// Decodes Length bytes little-endian and sign-extends results of 1 to 3 bytes. Example: FF 7F with
// Length 2 gives 0x7FFF = 32767, while FE FF gives 0xFFFE, whose bit 15 is set, so it becomes -2.
ISC_LONG ISC_EXPORT isc_vax_integer(const ISC_SCHAR* Bytes, short Length) {
  uint32_t value = 0;
  for (int i = 0; i < Length; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(Bytes[i])) << (8 * i);
  if (Length > 0 && Length < 4 && (value & (1u << (8 * Length - 1)))) value |= ~0u << (8 * Length);
  return static_cast<ISC_LONG>(value);
}

#ifndef FAKE_MISSING_ENTRY
// The DPB is recorded before Enter, so even a scripted failure leaves LastDPB holding what was
// sent; a null DPB records an empty block.
ISC_STATUS ISC_EXPORT isc_attach_database(ISC_STATUS* Status, short NameLength, const ISC_SCHAR*,
                                          isc_db_handle* Handle, short DPBLength, const ISC_SCHAR* DPB) {
  TFakeState& s = State();
  s.LastDPB.assign(DPB ? DPB : "", DPB ? static_cast<size_t>(DPBLength) : 0);
  (void)NameLength;
  if (ISC_STATUS failed = Enter("isc_attach_database", Status)) return failed;
  *Handle = ++s.NextHandle;
  s.Attachments.insert(*Handle);
  return 0;
}
#endif

// On failure the handle stays in Attachments and *Handle is untouched, so the attachment still
// counts as open.
ISC_STATUS ISC_EXPORT isc_detach_database(ISC_STATUS* Status, isc_db_handle* Handle) {
  if (ISC_STATUS failed = Enter("isc_detach_database", Status)) return failed;
  State().Attachments.erase(*Handle);
  *Handle = 0;
  return 0;
}

// Ignores the items asked for and answers only with the dialect item, or only the end marker when
// the dialect is 0.
ISC_STATUS ISC_EXPORT isc_database_info(ISC_STATUS* Status, isc_db_handle*, short, const ISC_SCHAR*, short Length,
                                        ISC_SCHAR* Reply) {
  if (ISC_STATUS failed = Enter("isc_database_info", Status)) return failed;
  std::memset(Reply, 0, static_cast<size_t>(Length));
  if (State().Dialect == 0) {
    // This reply has no dialect item; the dialect test expects the component to read it as dialect
    // 1.
    Reply[0] = isc_info_end;
  } else {
    // Item byte, a two-byte little-endian length of 1, the single value byte, then the end marker:
    // five bytes in all, so Length must be at least 5.
    Reply[0] = isc_info_db_sql_dialect;
    Reply[1] = 1;
    Reply[2] = 0;
    Reply[3] = static_cast<char>(State().Dialect);
    Reply[4] = isc_info_end;
  }
  return 0;
}

// The existence block as this platform lays it out: 24 bytes per entry.
struct TFakeTEB {
  // A handle pointer, an int length and a TPB pointer. With 64-bit pointers this is 8 + 4 + 4
  // bytes of padding + 8 = 24 bytes per entry.
  isc_db_handle* Database;
  int TPBLength;
  const char* TPB;
};

ISC_STATUS ISC_EXPORT isc_start_multiple(ISC_STATUS* Status, isc_tr_handle* Handle, short Count, void* Vector) {
  TFakeState& s = State();
  // Vector is read as Count consecutive entries.
  const TFakeTEB* teb = static_cast<const TFakeTEB*>(Vector);
  s.LastTEBDatabases.clear();
  // Stores the handle values, not the pointers, so tests can compare them with the components'
  // Handle().
  for (int i = 0; i < Count; ++i) s.LastTEBDatabases.push_back(*teb[i].Database);
  // Only the first entry's TPB is recorded; a non-positive length records an empty block even when
  // a pointer is given.
  s.LastTPB.assign(Count > 0 && teb[0].TPBLength > 0 ? teb[0].TPB : "",
                   Count > 0 && teb[0].TPBLength > 0 ? static_cast<size_t>(teb[0].TPBLength) : 0);
  // All recording happens before Enter, so a failed start still shows what was sent.
  if (ISC_STATUS failed = Enter("isc_start_multiple", Status)) return failed;
  *Handle = ++s.NextHandle;
  s.Transactions.insert(*Handle);
  return 0;
}

// Shared by commit and rollback. Only success removes and zeroes the handle, so after a failure
// the transaction still counts as open.
static ISC_STATUS EndTransaction(const char* Entry, ISC_STATUS* Status, isc_tr_handle* Handle) {
  if (ISC_STATUS failed = Enter(Entry, Status)) return failed;
  State().Transactions.erase(*Handle);
  *Handle = 0;
  return 0;
}

ISC_STATUS ISC_EXPORT isc_commit_transaction(ISC_STATUS* Status, isc_tr_handle* Handle) {
  return EndTransaction("isc_commit_transaction", Status, Handle);
}

ISC_STATUS ISC_EXPORT isc_rollback_transaction(ISC_STATUS* Status, isc_tr_handle* Handle) {
  return EndTransaction("isc_rollback_transaction", Status, Handle);
}

// Commit retaining never touches Transactions: the transaction stays counted as open.
ISC_STATUS ISC_EXPORT isc_commit_retaining(ISC_STATUS* Status, isc_tr_handle*) {
  return Enter("isc_commit_retaining", Status);
}

// An entry point that only counts its call and reports success or the
// scripted failure.
#define FAKE_STATUS_ENTRY(name, ...)                        \
  ISC_STATUS ISC_EXPORT name(ISC_STATUS* Status, __VA_ARGS__) { \
    return Enter(#name, Status);                            \
  }

// ---- entry points used by statements ---------------------------------------

ISC_STATUS ISC_EXPORT isc_dsql_alloc_statement2(ISC_STATUS* Status, isc_db_handle*, isc_stmt_handle* Handle) {
  // Statements draw from the same handle counter as attachments and transactions.
  if (ISC_STATUS failed = Enter("isc_dsql_alloc_statement2", Status)) return failed;
  *Handle = ++State().NextHandle;
  State().Statements.insert(*Handle);
  return 0;
}

ISC_STATUS ISC_EXPORT isc_dsql_free_statement(ISC_STATUS* Status, isc_stmt_handle* Handle, unsigned short Option) {
  if (ISC_STATUS failed = Enter("isc_dsql_free_statement", Status)) return failed;
  // Only DSQL_drop releases the handle; any other option, such as closing a cursor, keeps it
  // counted by fake_open_statements.
  if (Option == DSQL_drop) {
    State().Statements.erase(*Handle);
    *Handle = 0;
  }
  return 0;
}

// These only count the call and report the scripted result, leaving every area passed to them
// untouched.
FAKE_STATUS_ENTRY(isc_dsql_prepare, isc_tr_handle*, isc_stmt_handle*, unsigned short, const ISC_SCHAR*,
                  unsigned short, XSQLDA*)
FAKE_STATUS_ENTRY(isc_dsql_execute2, isc_tr_handle*, isc_stmt_handle*, unsigned short, const XSQLDA*, const XSQLDA*)
FAKE_STATUS_ENTRY(isc_dsql_execute, isc_tr_handle*, isc_stmt_handle*, unsigned short, const XSQLDA*)
FAKE_STATUS_ENTRY(isc_dsql_set_cursor_name, isc_stmt_handle*, const ISC_SCHAR*, unsigned short)
FAKE_STATUS_ENTRY(isc_dsql_describe_bind, isc_stmt_handle*, unsigned short, XSQLDA*)

// The reply set for the first requested item; zeros when none is set.
ISC_STATUS ISC_EXPORT isc_dsql_sql_info(ISC_STATUS* Status, isc_stmt_handle*, short, const ISC_SCHAR* Items,
                                        short Length, ISC_SCHAR* Reply) {
  if (ISC_STATUS failed = Enter("isc_dsql_sql_info", Status)) return failed;
  std::memset(Reply, 0, static_cast<size_t>(Length));
  // Only the first requested item selects the reply; later items in the request are ignored.
  auto it = State().SQLInfo.find(Items[0]);
  // The stored reply is cut to the caller's buffer length.
  if (it != State().SQLInfo.end())
    std::memcpy(Reply, it->second.data(), std::min(it->second.size(), static_cast<size_t>(Length)));
  return 0;
}

// The columns set by the test, 4 bytes each, as many as the area has room for.
ISC_STATUS ISC_EXPORT isc_dsql_describe(ISC_STATUS* Status, isc_stmt_handle*, unsigned short, XSQLDA* Area) {
  if (ISC_STATUS failed = Enter("isc_dsql_describe", Status)) return failed;
  const auto& columns = State().Columns;
  // sqld always gets the full column count even when sqln is smaller, while only the first sqln
  // entries are filled.
  Area->sqld = static_cast<ISC_SHORT>(columns.size());
  for (size_t i = 0; i < columns.size() && static_cast<int>(i) < Area->sqln; ++i) {
    XSQLVAR& v = Area->sqlvar[i];
    v.sqltype = columns[i].Type;
    v.sqlscale = 0;
    // The low bit is the nullable flag and is masked off before choosing the length. Example:
    // SQL_LONG + 1 falls to the default of 4, and SQL_INT64 gives 8.
    switch (columns[i].Type & ~1) {
      case SQL_SHORT: v.sqllen = 2; break;
      case SQL_DOUBLE:
      case SQL_D_FLOAT:
      case SQL_TIMESTAMP:
      case SQL_INT64:
      case SQL_BLOB:
      case SQL_ARRAY:
      case SQL_QUAD: v.sqllen = 8; break;
      default: v.sqllen = 4; break;
    }
    // Names are zero-filled first, because copy writes no terminator; it truncates at the field
    // size and returns the count used as the length.
    std::memset(v.aliasname, 0, sizeof v.aliasname);
    std::memset(v.relname, 0, sizeof v.relname);
    v.aliasname_length = static_cast<ISC_SHORT>(columns[i].Alias.copy(v.aliasname, sizeof v.aliasname));
    v.relname_length = static_cast<ISC_SHORT>(columns[i].Relation.copy(v.relname, sizeof v.relname));
  }
  return 0;
}

// Rows 1 to Rows, each SQL_LONG column holding the row number (the other
// columns keep their zeros); then 100.
ISC_STATUS ISC_EXPORT isc_dsql_fetch(ISC_STATUS* Status, isc_stmt_handle*, unsigned short, const XSQLDA* Area) {
  if (ISC_STATUS failed = Enter("isc_dsql_fetch", Status)) return failed;
  TFakeState& s = State();
  // Once Rows rows are out, every further fetch returns 100 until fake_reset.
  if (s.Fetched >= s.Rows) return 100;
  ++s.Fetched;
  // Writes the row number into the data buffer of each SQL_LONG column, which must already be
  // allocated. A null Area only counts the row. Example: with Rows 2, fetches give 1, then 2, then
  // 100.
  for (int i = 0; Area && i < Area->sqld; ++i)
    if ((Area->sqlvar[i].sqltype & ~1) == SQL_LONG) std::memcpy(Area->sqlvar[i].sqldata, &s.Fetched, sizeof(int));
  return 0;
}

// ---- BLOBs -----------------------------------------------------------------

ISC_STATUS ISC_EXPORT isc_open_blob2(ISC_STATUS* Status, isc_db_handle*, isc_tr_handle*, isc_blob_handle* Handle,
                                     ISC_QUAD* Id, ISC_USHORT, const ISC_UCHAR*) {
  if (ISC_STATUS failed = Enter("isc_open_blob2", Status)) return failed;
  TFakeState& s = State();
  uint64_t id;
  std::memcpy(&id, Id, sizeof id);
  // An unknown identifier fails with isc_bad_segstr_id, but only after Enter has counted the call
  // and checked the queued failures.
  if (!s.Blobs.count(id)) {
    Status[0] = isc_arg_gds;
    Status[1] = isc_bad_segstr_id;
    Status[2] = isc_arg_end;
    return Status[1];
  }
  *Handle = ++s.NextHandle;
  s.OpenBlobs[*Handle] = {id, false, s.Blobs[id]};
  return 0;
}

ISC_STATUS ISC_EXPORT isc_create_blob2(ISC_STATUS* Status, isc_db_handle*, isc_tr_handle*, isc_blob_handle* Handle,
                                       ISC_QUAD* Id, short, const ISC_SCHAR*) {
  if (ISC_STATUS failed = Enter("isc_create_blob2", Status)) return failed;
  TFakeState& s = State();
  // The identifier is handed out here, but the BLOB joins Blobs only when isc_close_blob stores
  // its content.
  uint64_t id = s.NextBlobId++;
  std::memcpy(Id, &id, sizeof id);
  *Handle = ++s.NextHandle;
  s.OpenBlobs[*Handle] = {id, true, {}};
  return 0;
}

// Closing a written BLOB keeps it; every close forgets the handle, also a
// failing one.
ISC_STATUS ISC_EXPORT isc_close_blob(ISC_STATUS* Status, isc_blob_handle* Handle) {
  // Content is stored and the handle forgotten before Enter. A scripted close failure therefore
  // still keeps the BLOB and drops the handle, while *Handle keeps its value.
  TFakeState& s = State();
  auto it = s.OpenBlobs.find(*Handle);
  if (it != s.OpenBlobs.end()) {
    if (it->second.Writing) s.Blobs[it->second.Id] = it->second.Content;
    s.OpenBlobs.erase(it);
  }
  if (ISC_STATUS failed = Enter("isc_close_blob", Status)) return failed;
  *Handle = 0;
  return 0;
}

// Items 4 to 7 with 4-byte values; the total length announces the content
// plus the scripted shortfall.
ISC_STATUS ISC_EXPORT isc_blob_info(ISC_STATUS* Status, isc_blob_handle* Handle, short, const ISC_SCHAR*,
                                    short Length, ISC_SCHAR* Reply) {
  if (ISC_STATUS failed = Enter("isc_blob_info", Status)) return failed;
  TFakeState& s = State();
  const auto& blob = s.OpenBlobs.at(*Handle);
  // Example: 20000 bytes and no shortfall give 2 segments ((20000 + 16383) / 16384), a maximum
  // segment of 16384 and a total of 20000.
  const int total = static_cast<int>(blob.Content.size()) + s.BlobShortfall;
  const int values[][2] = {{isc_info_blob_num_segments, (total + 16383) / 16384},
                           {isc_info_blob_max_segment, std::min(total, 16384)},
                           {isc_info_blob_total_length, total},
                           {isc_info_blob_type, 0}};
  std::memset(Reply, 0, static_cast<size_t>(Length));
  int at = 0;
  for (const auto& v : values) {
    // Each item takes 7 bytes: the item byte, length bytes 4 and 0, then the 4 value bytes in host
    // byte order. With the end marker the reply needs 29 bytes.
    Reply[at] = static_cast<char>(v[0]);
    Reply[at + 1] = 4;
    std::memcpy(Reply + at + 3, &v[1], 4);
    at += 7;
  }
  Reply[at] = isc_info_end;
  return 0;
}

// Up to the buffer's length from the content; at its end isc_segstr_eof, or
// with a quiet shortfall no bytes and success.
ISC_STATUS ISC_EXPORT isc_get_segment(ISC_STATUS* Status, isc_blob_handle* Handle, unsigned short* Read,
                                      unsigned short Length, ISC_SCHAR* Buffer) {
  if (ISC_STATUS failed = Enter("isc_get_segment", Status)) return failed;
  TFakeState& s = State();
  auto& blob = s.OpenBlobs.at(*Handle);
  // Recorded before reading, so the lengths include the final empty call at the end.
  s.GetLengths.push_back(Length);
  // Position never passes the content size, so the subtraction cannot wrap. The announced
  // shortfall is never delivered: reads stop at the real content.
  size_t n = std::min<size_t>(Length, blob.Content.size() - blob.Position);
  std::memcpy(Buffer, blob.Content.data() + blob.Position, n);
  blob.Position += n;
  *Read = static_cast<unsigned short>(n);
  // At the end only Status[1] is changed to isc_segstr_eof and returned; with a quiet shortfall
  // the call succeeds with *Read set to 0.
  if (n == 0 && !s.BlobShortfallQuiet) {
    Status[1] = isc_segstr_eof;
    return Status[1];
  }
  return 0;
}

ISC_STATUS ISC_EXPORT isc_put_segment(ISC_STATUS* Status, isc_blob_handle* Handle, unsigned short Length,
                                      const ISC_SCHAR* Buffer) {
  if (ISC_STATUS failed = Enter("isc_put_segment", Status)) return failed;
  TFakeState& s = State();
  // Appends to the open handle's content; at throws for a handle that is not open.
  s.PutLengths.push_back(Length);
  s.OpenBlobs.at(*Handle).Content.append(Buffer, Length);
  return 0;
}

// ---- the rest of the published interface: present, succeeding, unused ------

int ISC_EXPORT BLOB_get(FB_BLOB_STREAM) { return 0; }
int ISC_EXPORT BLOB_put(ISC_SCHAR, FB_BLOB_STREAM) { return 0; }
// Writes empty text for any SQL code.
void ISC_EXPORT isc_sql_interprete(short, ISC_SCHAR* Buffer, short) { Buffer[0] = 0; }
// The date conversions write nothing to their outputs.
void ISC_EXPORT isc_decode_date(const ISC_QUAD*, void*) {}
void ISC_EXPORT isc_encode_date(const void*, ISC_QUAD*) {}
FAKE_STATUS_ENTRY(isc_dsql_execute_immediate, isc_db_handle*, isc_tr_handle*, unsigned short, const ISC_SCHAR*,
                  unsigned short, const XSQLDA*)
FAKE_STATUS_ENTRY(isc_drop_database, isc_db_handle*)
FAKE_STATUS_ENTRY(isc_cancel_events, isc_db_handle*, ISC_LONG*)
FAKE_STATUS_ENTRY(isc_que_events, isc_db_handle*, ISC_LONG*, short, const ISC_UCHAR*, ISC_EVENT_CALLBACK, void*)
void ISC_EXPORT isc_event_counts(ISC_ULONG*, short, ISC_UCHAR*, const ISC_UCHAR*) {}
ISC_LONG ISC_EXPORT_VARARG isc_event_block(ISC_UCHAR**, ISC_UCHAR**, ISC_USHORT, ...) { return 0; }
ISC_LONG ISC_EXPORT isc_free(ISC_SCHAR*) { return 0; }
// User maintenance calls only count and report the scripted result.
FAKE_STATUS_ENTRY(isc_add_user, const USER_SEC_DATA*)
FAKE_STATUS_ENTRY(isc_delete_user, const USER_SEC_DATA*)
FAKE_STATUS_ENTRY(isc_modify_user, const USER_SEC_DATA*)

#ifndef FAKE_VERSION5
FAKE_STATUS_ENTRY(isc_rollback_retaining, isc_tr_handle*)
FAKE_STATUS_ENTRY(isc_service_attach, unsigned short, const ISC_SCHAR*, isc_svc_handle*, unsigned short,
                  const ISC_SCHAR*)
FAKE_STATUS_ENTRY(isc_service_detach, isc_svc_handle*)
FAKE_STATUS_ENTRY(isc_service_query, isc_svc_handle*, isc_resv_handle*, unsigned short, const ISC_SCHAR*,
                  unsigned short, const ISC_SCHAR*, unsigned short, ISC_SCHAR*)
FAKE_STATUS_ENTRY(isc_service_start, isc_svc_handle*, isc_resv_handle*, unsigned short, const ISC_SCHAR*)
void ISC_EXPORT isc_decode_sql_date(const ISC_DATE*, void*) {}
// Like the date calls above, these leave their outputs untouched.
void ISC_EXPORT isc_decode_sql_time(const ISC_TIME*, void*) {}
void ISC_EXPORT isc_decode_timestamp(const ISC_TIMESTAMP*, void*) {}
void ISC_EXPORT isc_encode_sql_date(const void*, ISC_DATE*) {}
void ISC_EXPORT isc_encode_sql_time(const void*, ISC_TIME*) {}
void ISC_EXPORT isc_encode_timestamp(const void*, ISC_TIMESTAMP*) {}
#endif

}  // extern "C"
