// The interactive prompt: line editing and history through libedit,
// statements over several lines, \q to leave.
#pragma once

#include "ScriptRunner.h"

namespace zibsql {

void RunInteractive(ScriptRunner& runner);

}  // namespace zibsql
