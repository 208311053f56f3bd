// Names of the database and transaction parameter block items, with their
// published codes and how a parameter line of each kind becomes bytes.
// Keys are matched case-sensitively after lower-casing, so the two DPB names
// spelled with capitals never match.
#pragma once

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
    {1, "cdd_pathname", TDPBItemKind::Unsupported},
    {2, "allocation", TDPBItemKind::Unsupported},
    {3, "journal", TDPBItemKind::Unsupported},
    {4, "page_size", TDPBItemKind::Unsupported},
    {5, "num_buffers", TDPBItemKind::Byte},
    {6, "buffer_length", TDPBItemKind::Unsupported},
    {7, "debug", TDPBItemKind::Unsupported},
    {8, "garbage_collect", TDPBItemKind::Unsupported},
    {9, "verify", TDPBItemKind::Byte},
    {10, "sweep", TDPBItemKind::Sweep},
    {11, "enable_journal", TDPBItemKind::Unsupported},
    {12, "disable_journal", TDPBItemKind::Unsupported},
    {13, "dbkey_scope", TDPBItemKind::Byte},
    {14, "number_of_users", TDPBItemKind::Unsupported},
    {15, "trace", TDPBItemKind::Unsupported},
    {16, "no_garbage_collect", TDPBItemKind::Unsupported},
    {17, "damaged", TDPBItemKind::Byte},
    {18, "license", TDPBItemKind::Text},
    {19, "sys_user_name", TDPBItemKind::Text},
    {20, "encrypt_key", TDPBItemKind::Text},
    {21, "activate_shadow", TDPBItemKind::Zero},
    {22, "sweep_interval", TDPBItemKind::Int32},
    {23, "delete_shadow", TDPBItemKind::Zero},
    {24, "force_write", TDPBItemKind::Byte},
    {25, "begin_log", TDPBItemKind::Zero},
    {26, "quit_log", TDPBItemKind::Zero},
    {27, "no_reserve", TDPBItemKind::Byte},
    {28, "user_name", TDPBItemKind::Text},
    {29, "password", TDPBItemKind::Text},
    {30, "password_enc", TDPBItemKind::Text},
    {31, "sys_user_name_enc", TDPBItemKind::Unsupported},
    {32, "interp", TDPBItemKind::Unsupported},
    {33, "online_dump", TDPBItemKind::Unsupported},
    {34, "old_file_size", TDPBItemKind::Unsupported},
    {35, "old_num_files", TDPBItemKind::Unsupported},
    {36, "old_file", TDPBItemKind::Unsupported},
    {37, "old_start_page", TDPBItemKind::Unsupported},
    {38, "old_start_seqno", TDPBItemKind::Unsupported},
    {39, "old_start_file", TDPBItemKind::Unsupported},
    {40, "drop_walfile", TDPBItemKind::Unsupported},
    {41, "old_dump_id", TDPBItemKind::Unsupported},
    {42, "wal_backup_dir", TDPBItemKind::Unsupported},
    {43, "wal_chkptlen", TDPBItemKind::Unsupported},
    {44, "wal_numbufs", TDPBItemKind::Unsupported},
    {45, "wal_bufsize", TDPBItemKind::Unsupported},
    {46, "wal_grp_cmt_wait", TDPBItemKind::Unsupported},
    {47, "lc_messages", TDPBItemKind::Text},
    {48, "lc_ctype", TDPBItemKind::Text},
    {49, "cache_manager", TDPBItemKind::Unsupported},
    {50, "shutdown", TDPBItemKind::Unsupported},
    {51, "online", TDPBItemKind::Unsupported},
    {52, "shutdown_delay", TDPBItemKind::Unsupported},
    {53, "reserved", TDPBItemKind::Unsupported},
    {54, "overwrite", TDPBItemKind::Unsupported},
    {55, "sec_attach", TDPBItemKind::Unsupported},
    {56, "disable_wal", TDPBItemKind::Unsupported},
    {57, "connect_timeout", TDPBItemKind::Unsupported},
    {58, "dummy_packet_interval", TDPBItemKind::Unsupported},
    {59, "gbak_attach", TDPBItemKind::Unsupported},
    {60, "sql_role_name", TDPBItemKind::Text},
    {61, "set_page_buffers", TDPBItemKind::Unsupported},
    {62, "working_directory", TDPBItemKind::Unsupported},
    {63, "SQL_dialect", TDPBItemKind::Unsupported},
    {64, "set_db_readonly", TDPBItemKind::Unsupported},
    {65, "set_db_SQL_dialect", TDPBItemKind::Unsupported},
    {66, "gfix_attach", TDPBItemKind::Unsupported},
    {67, "gstat_attach", TDPBItemKind::Unsupported},
    {77, "utf8_filename", TDPBItemKind::Zero},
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
    {1, "consistency", TTPBItemKind::Flag},
    {2, "concurrency", TTPBItemKind::Flag},
    {3, "shared", TTPBItemKind::Flag},
    {4, "protected", TTPBItemKind::Flag},
    {5, "exclusive", TTPBItemKind::Flag},
    {6, "wait", TTPBItemKind::Flag},
    {7, "nowait", TTPBItemKind::Flag},
    {8, "read", TTPBItemKind::Flag},
    {9, "write", TTPBItemKind::Flag},
    {10, "lock_read", TTPBItemKind::Table},
    {11, "lock_write", TTPBItemKind::Table},
    {12, "verb_time", TTPBItemKind::Unsupported},
    {13, "commit_time", TTPBItemKind::Unsupported},
    {14, "ignore_limbo", TTPBItemKind::Flag},
    {15, "read_committed", TTPBItemKind::Flag},
    {16, "autocommit", TTPBItemKind::Unsupported},
    {17, "rec_version", TTPBItemKind::Flag},
    {18, "no_rec_version", TTPBItemKind::Flag},
    {19, "restart_requests", TTPBItemKind::Unsupported},
    {20, "no_auto_undo", TTPBItemKind::Unsupported},
};
