// Names of the database and transaction parameter block items, with their
// codes from ibase.h and how a parameter line of each kind becomes bytes.
// Keys are matched case-sensitively after lower-casing, so the two DPB names
// spelled with capitals never match.
#pragma once

#include <ibase.h>

#include <string_view>

enum class TDPBItemKind {
  Unsupported,  // client error 11
  Text,         // code, length, bytes
  Byte,         // code, 1, low byte of the integer value
  Sweep,        // code, 1, 2 (value ignored)
  Int32,        // code, 4, the integer little-endian
  Zero,         // code, 1, 0 (value ignored)
};

struct TDPBName {
  int Code;
  std::string_view Name;
  TDPBItemKind Kind;
};

inline constexpr TDPBName DPBNames[] = {
    {isc_dpb_cdd_pathname, "cdd_pathname", TDPBItemKind::Unsupported},
    {isc_dpb_allocation, "allocation", TDPBItemKind::Unsupported},
    {isc_dpb_journal, "journal", TDPBItemKind::Unsupported},
    {isc_dpb_page_size, "page_size", TDPBItemKind::Unsupported},
    {isc_dpb_num_buffers, "num_buffers", TDPBItemKind::Byte},
    {isc_dpb_buffer_length, "buffer_length", TDPBItemKind::Unsupported},
    {isc_dpb_debug, "debug", TDPBItemKind::Unsupported},
    {isc_dpb_garbage_collect, "garbage_collect", TDPBItemKind::Unsupported},
    {isc_dpb_verify, "verify", TDPBItemKind::Byte},
    {isc_dpb_sweep, "sweep", TDPBItemKind::Sweep},
    {isc_dpb_enable_journal, "enable_journal", TDPBItemKind::Unsupported},
    {isc_dpb_disable_journal, "disable_journal", TDPBItemKind::Unsupported},
    {isc_dpb_dbkey_scope, "dbkey_scope", TDPBItemKind::Byte},
    {isc_dpb_number_of_users, "number_of_users", TDPBItemKind::Unsupported},
    {isc_dpb_trace, "trace", TDPBItemKind::Unsupported},
    {isc_dpb_no_garbage_collect, "no_garbage_collect", TDPBItemKind::Unsupported},
    {isc_dpb_damaged, "damaged", TDPBItemKind::Byte},
    {isc_dpb_license, "license", TDPBItemKind::Text},
    {isc_dpb_sys_user_name, "sys_user_name", TDPBItemKind::Text},
    {isc_dpb_encrypt_key, "encrypt_key", TDPBItemKind::Text},
    {isc_dpb_activate_shadow, "activate_shadow", TDPBItemKind::Zero},
    {isc_dpb_sweep_interval, "sweep_interval", TDPBItemKind::Int32},
    {isc_dpb_delete_shadow, "delete_shadow", TDPBItemKind::Zero},
    {isc_dpb_force_write, "force_write", TDPBItemKind::Byte},
    {isc_dpb_begin_log, "begin_log", TDPBItemKind::Zero},
    {isc_dpb_quit_log, "quit_log", TDPBItemKind::Zero},
    {isc_dpb_no_reserve, "no_reserve", TDPBItemKind::Byte},
    {isc_dpb_user_name, "user_name", TDPBItemKind::Text},
    {isc_dpb_password, "password", TDPBItemKind::Text},
    {isc_dpb_password_enc, "password_enc", TDPBItemKind::Text},
    {isc_dpb_sys_user_name_enc, "sys_user_name_enc", TDPBItemKind::Unsupported},
    {isc_dpb_interp, "interp", TDPBItemKind::Unsupported},
    {isc_dpb_online_dump, "online_dump", TDPBItemKind::Unsupported},
    {isc_dpb_old_file_size, "old_file_size", TDPBItemKind::Unsupported},
    {isc_dpb_old_num_files, "old_num_files", TDPBItemKind::Unsupported},
    {isc_dpb_old_file, "old_file", TDPBItemKind::Unsupported},
    {isc_dpb_old_start_page, "old_start_page", TDPBItemKind::Unsupported},
    {isc_dpb_old_start_seqno, "old_start_seqno", TDPBItemKind::Unsupported},
    {isc_dpb_old_start_file, "old_start_file", TDPBItemKind::Unsupported},
    {isc_dpb_drop_walfile, "drop_walfile", TDPBItemKind::Unsupported},
    {isc_dpb_old_dump_id, "old_dump_id", TDPBItemKind::Unsupported},
    {isc_dpb_wal_backup_dir, "wal_backup_dir", TDPBItemKind::Unsupported},
    {isc_dpb_wal_chkptlen, "wal_chkptlen", TDPBItemKind::Unsupported},
    {isc_dpb_wal_numbufs, "wal_numbufs", TDPBItemKind::Unsupported},
    {isc_dpb_wal_bufsize, "wal_bufsize", TDPBItemKind::Unsupported},
    {isc_dpb_wal_grp_cmt_wait, "wal_grp_cmt_wait", TDPBItemKind::Unsupported},
    {isc_dpb_lc_messages, "lc_messages", TDPBItemKind::Text},
    {isc_dpb_lc_ctype, "lc_ctype", TDPBItemKind::Text},
    {isc_dpb_cache_manager, "cache_manager", TDPBItemKind::Unsupported},
    {isc_dpb_shutdown, "shutdown", TDPBItemKind::Unsupported},
    {isc_dpb_online, "online", TDPBItemKind::Unsupported},
    {isc_dpb_shutdown_delay, "shutdown_delay", TDPBItemKind::Unsupported},
    {isc_dpb_reserved, "reserved", TDPBItemKind::Unsupported},
    {isc_dpb_overwrite, "overwrite", TDPBItemKind::Unsupported},
    {isc_dpb_sec_attach, "sec_attach", TDPBItemKind::Unsupported},
    {isc_dpb_disable_wal, "disable_wal", TDPBItemKind::Unsupported},
    {isc_dpb_connect_timeout, "connect_timeout", TDPBItemKind::Unsupported},
    {isc_dpb_dummy_packet_interval, "dummy_packet_interval", TDPBItemKind::Unsupported},
    {isc_dpb_gbak_attach, "gbak_attach", TDPBItemKind::Unsupported},
    {isc_dpb_sql_role_name, "sql_role_name", TDPBItemKind::Text},
    {isc_dpb_set_page_buffers, "set_page_buffers", TDPBItemKind::Unsupported},
    {isc_dpb_working_directory, "working_directory", TDPBItemKind::Unsupported},
    {isc_dpb_sql_dialect, "SQL_dialect", TDPBItemKind::Unsupported},
    {isc_dpb_set_db_readonly, "set_db_readonly", TDPBItemKind::Unsupported},
    {isc_dpb_set_db_sql_dialect, "set_db_SQL_dialect", TDPBItemKind::Unsupported},
    {isc_dpb_gfix_attach, "gfix_attach", TDPBItemKind::Unsupported},
    {isc_dpb_gstat_attach, "gstat_attach", TDPBItemKind::Unsupported},
    {isc_dpb_utf8_filename, "utf8_filename", TDPBItemKind::Zero},
};

enum class TTPBItemKind {
  Unsupported,  // client error 13
  Flag,         // the code byte
  Table,        // code, length, table name
};

struct TTPBName {
  int Code;
  std::string_view Name;
  TTPBItemKind Kind;
};

inline constexpr TTPBName TPBNames[] = {
    {isc_tpb_consistency, "consistency", TTPBItemKind::Flag},
    {isc_tpb_concurrency, "concurrency", TTPBItemKind::Flag},
    {isc_tpb_shared, "shared", TTPBItemKind::Flag},
    {isc_tpb_protected, "protected", TTPBItemKind::Flag},
    {isc_tpb_exclusive, "exclusive", TTPBItemKind::Flag},
    {isc_tpb_wait, "wait", TTPBItemKind::Flag},
    {isc_tpb_nowait, "nowait", TTPBItemKind::Flag},
    {isc_tpb_read, "read", TTPBItemKind::Flag},
    {isc_tpb_write, "write", TTPBItemKind::Flag},
    {isc_tpb_lock_read, "lock_read", TTPBItemKind::Table},
    {isc_tpb_lock_write, "lock_write", TTPBItemKind::Table},
    {isc_tpb_verb_time, "verb_time", TTPBItemKind::Unsupported},
    {isc_tpb_commit_time, "commit_time", TTPBItemKind::Unsupported},
    {isc_tpb_ignore_limbo, "ignore_limbo", TTPBItemKind::Flag},
    {isc_tpb_read_committed, "read_committed", TTPBItemKind::Flag},
    {isc_tpb_autocommit, "autocommit", TTPBItemKind::Unsupported},
    {isc_tpb_rec_version, "rec_version", TTPBItemKind::Flag},
    {isc_tpb_no_rec_version, "no_rec_version", TTPBItemKind::Flag},
    {isc_tpb_restart_requests, "restart_requests", TTPBItemKind::Unsupported},
    {isc_tpb_no_auto_undo, "no_auto_undo", TTPBItemKind::Unsupported},
};
