// Reading a script file whole, with the system's reason when it cannot be read.
#pragma once

#include <string>

namespace zibsql {

std::string ReadScriptFile(const std::string& path);

}  // namespace zibsql
