// Reads a rowset through IColumnsInfo, IAccessor and IRowset into a result
// writer. Values are bound as text (the provider converts them), booleans as
// DBTYPE_BOOL, short binary values as bytes, and long values (BLOBs) as
// ISequentialStream objects read one at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ResultWriter.h"
#include "objbase.h"

namespace zibsql {

struct ReadOptions {
  // Only these columns, in this order, where the rowset has them; empty: all.
  std::vector<std::string_view> Columns;
  // Only rows whose FilterColumn equals FilterValue (blanks at the end and
  // letter case aside); no filter when FilterValue is empty.
  std::string_view FilterColumn;
  std::string FilterValue;
  bool TrimText = false;  // drop trailing blanks of text (the catalogue pads its names)
  std::function<void(uint64_t rows)> Progress;
  std::function<bool()> Interrupted;
};

struct ReadResult {
  bool HasColumns = false;  // a rowset without columns is no result set
  uint64_t Rows = 0;
};

ReadResult ReadRowset(IUnknown* rowset, ResultWriter& writer, const ReadOptions& options);

}  // namespace zibsql
