// Moving a value between a row and a consumer buffer of the same type, or into
// text, without the conversion library, where the value, length and status are
// exactly the library's. The hot path of every cell a consumer reads.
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

// The mover of each DBTYPE below 256 into DBTYPE_WSTR, with exactly the
// library's text; null where the library must convert.
extern const std::array<TSameTypeMover, 256> WideTextMovers;

inline TSameTypeMover WideTextMover(DBTYPE type) { return type < WideTextMovers.size() ? WideTextMovers[type] : nullptr; }

// Moves the value and returns true, or returns false (nothing written) when
// the type or the value is one the caller must convert.
bool MoveSameType(DBTYPE type, const void* source, DBLENGTH sourceLength, void* destination,
                  DBLENGTH destinationMaxLength, BYTE precision, BYTE scale, DBLENGTH& length, DBSTATUS& status);
