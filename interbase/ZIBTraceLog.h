// The module-wide trace log: text lines the back end appends, saved to the
// file "\ZIBProvi.log" when the module is unloaded.
#pragma once

#include <string>
#include <string_view>

#include "zibstringlist.h"

// "\ZIBProvi.log" lies in the root folder of the process's drive; here that is "/".
inline constexpr char TraceLogFileName[] = "/ZIBProvi.log";

// Exists from module start to unload; null outside that span.
extern TStringList* TraceLog;

void CreateTraceLog();
// Appends one line, head then text; nothing (not even the joining) when there
// is no log. Appends from several threads are serialised.
void AddTraceLine(std::string_view head, std::string_view text = {});
// Writes the lines to the file, one entry per line, replacing the file (a
// link of that name is replaced, not followed). The file is readable and
// writable by its owner only: it holds the SQL the process ran. False when
// the file cannot be written.
bool SaveTraceLog(const TStringList& log, const std::string& fileName);
// At unload: saves the log (a failure has nobody to be reported to) and frees it.
void SaveAndFreeTraceLog(const std::string& fileName);
