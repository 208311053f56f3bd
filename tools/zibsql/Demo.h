// --demo: a small sample database in a fresh folder under the user's cache
// (or the temporary) directory, a few queries, a procedure call and a
// catalogue listing on it through the same paths as any other run.
#pragma once

#include <ostream>

#include "Options.h"

namespace zibsql {

// Returns the exit status.
int RunDemo(const Options& options, OutputFormat format, std::ostream& out, std::ostream& err);

}  // namespace zibsql
