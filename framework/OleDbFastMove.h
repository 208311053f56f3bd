// Moving a value between a row and a consumer buffer of the same type without
// the conversion library, where the value, length and status are exactly the
// library's. The hot path of every cell a consumer reads.
#pragma once

#include <array>

#include "oledb.h"

struct TMoveArgs {
  const void* Source;
  DBLENGTH SourceLength;
  void* Destination;
  DBLENGTH MaxLength;
  BYTE Precision;
  BYTE Scale;
};

// Moves the value and returns true, or returns false (nothing written) when
// the value is one the caller must convert.
using TSameTypeMover = bool (*)(const TMoveArgs& args, DBLENGTH& length, DBSTATUS& status);

// The mover of each DBTYPE below 256; null where the library must convert.
extern const std::array<TSameTypeMover, 256> SameTypeMovers;

inline TSameTypeMover SameTypeMover(DBTYPE type) { return type < SameTypeMovers.size() ? SameTypeMovers[type] : nullptr; }

// Moves the value and returns true, or returns false (nothing written) when
// the type or the value is one the caller must convert.
bool MoveSameType(DBTYPE type, const void* source, DBLENGTH sourceLength, void* destination,
                  DBLENGTH destinationMaxLength, BYTE precision, BYTE scale, DBLENGTH& length, DBSTATUS& status);
