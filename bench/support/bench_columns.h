// The columns of a benchmark's row buffer, and the consumer layout the
// benchmarks bind them into: one cell a column, each holding the value, then
// its length, then its status.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "oledb.h"

namespace zib::bench {

struct TColumnSpec {
  const char* Name;
  DBTYPE Type;
  ULONG Size;
  BYTE Precision, Scale;
};

// The room of one consumer cell whose value takes up to ValueRoom bytes.
constexpr size_t CellRoom(size_t ValueRoom) { return ValueRoom + sizeof(DBLENGTH) + sizeof(DBSTATUS) + 4; }

// Value, length and status of every column into its cell, each bound to its
// own type, or all to DBTYPE_WSTR of ValueRoom bytes.
inline std::vector<DBBINDING> CellBindings(std::span<const TColumnSpec> Specs, size_t ValueRoom, bool AllWstr = false) {
  std::vector<DBBINDING> bindings(Specs.size());
  for (size_t i = 0; i < Specs.size(); ++i) {
    DBBINDING& b = bindings[i];
    b = DBBINDING{};
    b.iOrdinal = i + 1;
    b.obValue = i * CellRoom(ValueRoom);
    b.obLength = b.obValue + ValueRoom;
    b.obStatus = b.obLength + sizeof(DBLENGTH);
    b.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
    b.wType = AllWstr ? DBTYPE(DBTYPE_WSTR) : Specs[i].Type;
    b.cbMaxLen = AllWstr ? ValueRoom : Specs[i].Size;
    b.bPrecision = Specs[i].Precision;
    b.bScale = Specs[i].Scale;
  }
  return bindings;
}

}  // namespace zib::bench
