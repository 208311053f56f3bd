// The control calls of the tests' fake client library (fake_client_library.cpp)
// and a handle on them for the tests, which reach the loaded fake by name.
#pragma once

#include <ibase.h>

#include <cstdint>

extern "C" {
void fake_reset();
// The next call of Entry fails with these status words.
void fake_fail_next(const char* Entry, const intptr_t* Words, int Count);
// isc_interprete's text for an error code.
void fake_set_message(intptr_t Code, const char* Text);
void fake_set_sqlcode(int SQLCode);
// The dialect isc_database_info reports; 0 leaves the item out of the reply.
void fake_set_dialect(int Dialect);
int fake_call_count(const char* Entry);
int fake_open_attachments();
int fake_open_transactions();
// "dpb": the block of the last attach; "tpb": that of the last start. Copies
// at most Max bytes and returns the block's full length.
int fake_last_block(const char* Which, char* Out, int Max);
int fake_last_teb_count();
unsigned fake_last_teb_database(int Index);
// The reply isc_dsql_sql_info gives when Item is the first requested item.
void fake_set_sql_info(int Item, const char* Reply, int Length);
// The output columns isc_dsql_describe reports (aliases and table names).
void fake_set_columns(int Count, const short* Types, const char* const* Aliases, const char* const* Relations);
// The number of rows isc_dsql_fetch returns before 100.
void fake_set_rows(int Rows);
int fake_open_statements();
// A BLOB in the fake's store, and the content of one; -1 for an unknown one.
void fake_put_blob(const char* Bytes, int Length, ISC_QUAD* Id);
int fake_get_blob(const ISC_QUAD* Id, char* Out, int Max);
// From now on isc_blob_info announces Bytes more than each BLOB holds; the
// reads then end with isc_segstr_eof, or quietly with no bytes.
void fake_set_blob_shortfall(int Bytes, int Quiet);
int fake_open_blobs();
// "get" or "put": the lengths asked for by each segment call.
int fake_segment_lengths(const char* Which, int* Out, int Max);
}
