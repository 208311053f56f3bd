// A descriptor area (XSQLDA) exchanged with the library: the parameters or
// the output row of one statement. The block grows and never shrinks.
#pragma once

#include <ibase.h>

#include <memory>
#include <string>
#include <vector>

#include "IBXSQLVAR.h"

class TIBSQL;

class TIBXSQLDA {
 public:
  explicit TIBXSQLDA(TIBSQL* Query);
  ~TIBXSQLDA();
  TIBXSQLDA(const TIBXSQLDA&) = delete;
  TIBXSQLDA& operator=(const TIBXSQLDA&) = delete;

  TIBSQL* Query() const { return FQuery; }
  int Count() const { return FCount; }
  void SetCount(int Value);
  int Size() const { return FSize; }
  // Raises client error 26 outside 0 to Count - 1.
  TIBXSQLVAR& Vars(int Index) const;
  // Raises client error 46 when no entry has the name.
  TIBXSQLVAR& ByName(const std::string& Name) const;
  TIBXSQLVAR* FindByName(const std::string& Name) const;
  const std::vector<std::string>& Names() const { return FNames; }
  void AddName(const std::string& Name, int Index);
  // Whether two entries answer to one name (a marker used twice); worked out
  // once after the names change.
  bool HasSharedNames() const;
  // After describing: output areas name their columns uniquely; every entry
  // gets its buffers.
  void PrepareBuffers();
  // The table all output columns come from, or empty.
  const std::string& UniqueRelationName() const { return FUniqueRelationName; }
  // The area passed to the library; none until it first has entries.
  XSQLDA* AsXSQLDA() const { return FXSQLDA; }

 private:
  void NameOutputColumns();

  TIBSQL* FQuery;
  int FCount = 0;
  int FSize = 0;
  XSQLDA* FXSQLDA = nullptr;
  std::vector<std::unique_ptr<TIBXSQLVAR>> FVars;
  std::vector<std::string> FNames;
  std::string FUniqueRelationName;
  mutable enum : char { snUnknown, snNone, snSome } FSharedNames = snUnknown;
};
