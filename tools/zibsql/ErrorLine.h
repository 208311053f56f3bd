// The one line an error gets on standard error:
//   zibsql: WHERE: MESSAGE (HRESULT 0x80040E14)
// Line breaks inside the message (the database's messages have several
// lines) become "; ".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "winerror.h"

namespace zibsql {

std::string OneLine(std::string_view message);
std::string FormatErrorLine(std::string_view where, std::string_view message, std::optional<HRESULT> result);

}  // namespace zibsql
