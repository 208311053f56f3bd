// The DBTYPE name table.
#include "OleDbTypeNames.h"

#include <cstddef>

namespace {

constexpr TDBTypeName TypeNames[] = {
    {"DBTYPE_I1", DBTYPE_I1},
    {"DBTYPE_I2", DBTYPE_I2},
    {"DBTYPE_I4", DBTYPE_I4},
    {"DBTYPE_I8", DBTYPE_I8},
    {"DBTYPE_UI1", DBTYPE_UI1},
    {"DBTYPE_UI2", DBTYPE_UI2},
    {"DBTYPE_UI4", DBTYPE_UI4},
    {"DBTYPE_UI8", DBTYPE_UI8},
    {"DBTYPE_R4", DBTYPE_R4},
    {"DBTYPE_R8", DBTYPE_R8},
    {"DBTYPE_CY", DBTYPE_CY},
    {"DBTYPE_VARNUMERIC", DBTYPE_VARNUMERIC},
    {"DBTYPE_DECIMAL", DBTYPE_DECIMAL},
    {"DBTYPE_NUMERIC", DBTYPE_NUMERIC},
    {"DBTYPE_BOOL", DBTYPE_BOOL},
    {"DBTYPE_ERROR", DBTYPE_ERROR},
    {"DBTYPE_UDT", DBTYPE_UDT},
    {"DBTYPE_VARIANT", DBTYPE_VARIANT},
    {"DBTYPE_IDISPATCH", DBTYPE_IDISPATCH},
    {"DBTYPE_IUNKNOWN", DBTYPE_IUNKNOWN},
    {"DBTYPE_GUID", DBTYPE_GUID},
    {"DBTYPE_DATE", DBTYPE_DATE},
    {"DBTYPE_DBDATE", DBTYPE_DBDATE},
    {"DBTYPE_DBTIME", DBTYPE_DBTIME},
    {"DBTYPE_DBTIMESTAMP", DBTYPE_DBTIMESTAMP},
    {"DBTYPE_BSTR", DBTYPE_BSTR},
    {"DBTYPE_CHAR", DBTYPE_STR},
    {"DBTYPE_VARCHAR", DBTYPE_STR},
    {"DBTYPE_LONGVARCHAR", DBTYPE_STR},
    {"DBTYPE_WCHAR", DBTYPE_WSTR},
    {"DBTYPE_WVARCHAR", DBTYPE_WSTR},
    {"DBTYPE_WLONGVARCHAR", DBTYPE_WSTR},
    {"DBTYPE_BINARY", DBTYPE_BYTES},
    {"DBTYPE_VARBINARY", DBTYPE_BYTES},
    {"DBTYPE_LONGVARBINARY", DBTYPE_BYTES},
    {"DBTYPE_PROPVARIANT", DBTYPE_PROPVARIANT},
};
static_assert(std::size(TypeNames) == 36);

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Equal after upper-casing the ASCII letters of the given name.
bool SameUpper(std::string_view given, std::string_view upper) {
  if (given.size() != upper.size()) return false;
  for (size_t i = 0; i < given.size(); ++i) {
    char c = given[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

}  // namespace

bool TDBTypeNameMap::Find(std::string_view name, DBTYPE& type) {
  while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
  while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
  for (const TDBTypeName& entry : TypeNames) {
    if (SameUpper(name, entry.Name)) {
      type = entry.Type;
      return true;
    }
  }
  return false;
}
