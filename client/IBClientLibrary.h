// The binding to the database client library, loaded at run time by name
// ("libfbclient.so.2" on this platform) and called only through the
// entry-point table below. Types and constants come from the library's own
// header; no function of it is linked.
#pragma once

#include <ibase.h>

#include <string>

// The entry points, each written once: required on every load, in the order
// they are resolved; then those of version-6 libraries only, with the name
// their substitute reports (client error 3) when the library lacks them.
#define ZIB_IB_REQUIRED_ENTRIES(X) \
  X(BLOB_get) \
  X(BLOB_put) \
  X(isc_sqlcode) \
  X(isc_sql_interprete) \
  X(isc_interprete) \
  X(isc_vax_integer) \
  X(isc_blob_info) \
  X(isc_open_blob2) \
  X(isc_close_blob) \
  X(isc_get_segment) \
  X(isc_put_segment) \
  X(isc_create_blob2) \
  X(isc_decode_date) \
  X(isc_encode_date) \
  X(isc_dsql_free_statement) \
  X(isc_dsql_execute2) \
  X(isc_dsql_execute) \
  X(isc_dsql_set_cursor_name) \
  X(isc_dsql_fetch) \
  X(isc_dsql_sql_info) \
  X(isc_dsql_alloc_statement2) \
  X(isc_dsql_prepare) \
  X(isc_dsql_describe_bind) \
  X(isc_dsql_describe) \
  X(isc_dsql_execute_immediate) \
  X(isc_drop_database) \
  X(isc_detach_database) \
  X(isc_attach_database) \
  X(isc_database_info) \
  X(isc_start_multiple) \
  X(isc_commit_transaction) \
  X(isc_commit_retaining) \
  X(isc_rollback_transaction) \
  X(isc_cancel_events) \
  X(isc_que_events) \
  X(isc_event_counts) \
  X(isc_event_block) \
  X(isc_free) \
  X(isc_add_user) \
  X(isc_delete_user) \
  X(isc_modify_user)
#define ZIB_IB_VERSION6_ENTRIES(X) \
  X(isc_rollback_retaining, "isc_rollback_retaining") \
  X(isc_service_attach, "isc_service_attach") \
  X(isc_service_detach, "isc_service_detach") \
  X(isc_service_query, "isc_service_query") \
  X(isc_service_start, "isc_service_start") \
  X(isc_decode_sql_date, "isc_decode_sql_date") \
  X(isc_decode_sql_time, "isc_decode_sql_time") \
  X(isc_decode_timestamp, "isc_decode_timestamp") \
  X(isc_encode_sql_date, "isc_encode_sql_date") \
  X(isc_encode_sql_time, "isc_encode_sql_time") \
  X(isc_encode_timestamp, "isc_encode_sql_timestamp")

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define ZIB_IB_ENTRY_FIELD(name, ...) decltype(&::name) name = nullptr;
struct TIBEntryPoints {
  ZIB_IB_REQUIRED_ENTRIES(ZIB_IB_ENTRY_FIELD)
  ZIB_IB_VERSION6_ENTRIES(ZIB_IB_ENTRY_FIELD)
};
#undef ZIB_IB_ENTRY_FIELD
#pragma GCC diagnostic pop

// Loads the library if it is not loaded; raises client error 1 when it
// cannot be, or EOSError when a required entry point is missing.
void EnsureClientLibrary();

// 6 when the library exports isc_rollback_retaining, otherwise 5.
int ClientVersion();

// The entry points of the loaded library (loading it first if needed).
const TIBEntryPoints& ClientLibrary();

// Internal, for tests: unloads the library and makes the next load take the
// file at Path (empty: the default name).
void SetClientLibraryPath(const std::string& Path);

// Unloads the library; run when the module is unloaded.
void FreeClientLibrary();
