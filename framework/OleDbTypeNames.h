// The DBTYPE name table: names of types as commands and consumers spell them.
#pragma once

#include <string_view>

#include "oledb.h"

struct TDBTypeName {
  std::string_view Name;
  DBTYPE Type;
};

class TDBTypeNameMap {
 public:
  // The type of a name, matched after trimming blanks and upper-casing; false
  // when the name is not in the table.
  static bool Find(std::string_view name, DBTYPE& type);
};
