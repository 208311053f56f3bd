// One column of a benchmark's row buffer: its name, type, size and, for
// NUMERIC, precision and scale.
#pragma once

#include "oledb.h"

namespace zib::bench {

struct TColumnSpec {
  const char* Name;
  DBTYPE Type;
  ULONG Size;
  BYTE Precision, Scale;
};

}  // namespace zib::bench
