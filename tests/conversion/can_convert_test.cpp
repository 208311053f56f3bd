// CanConvert answers the published conversion tables, modifiers included.
#include <set>
#include <sstream>

#include "conversion_fixture.h"

namespace {

// Pairs the name written in kMatrix rows with its type code. TypeOf searches this table, so a row
// name spelled differently from every entry here fails the test.
struct TypeName {
  const char* Name;
  DBTYPE Type;
};

// Holds one entry for each of the 31 types the matrix covers. AnswersTheWholeMatrix checks each
// source against each entry here, so a type added to this table also needs its own kMatrix row.
constexpr TypeName kTypeNames[] = {
    {"EMPTY", DBTYPE_EMPTY}, {"NULL", DBTYPE_NULL}, {"I1", DBTYPE_I1}, {"I2", DBTYPE_I2}, {"I4", DBTYPE_I4},
    {"I8", DBTYPE_I8}, {"UI1", DBTYPE_UI1}, {"UI2", DBTYPE_UI2}, {"UI4", DBTYPE_UI4}, {"UI8", DBTYPE_UI8},
    {"R4", DBTYPE_R4}, {"R8", DBTYPE_R8}, {"CY", DBTYPE_CY}, {"DECIMAL", DBTYPE_DECIMAL},
    {"NUMERIC", DBTYPE_NUMERIC}, {"VARNUMERIC", DBTYPE_VARNUMERIC}, {"BOOL", DBTYPE_BOOL}, {"DATE", DBTYPE_DATE},
    {"DBDATE", DBTYPE_DBDATE}, {"DBTIME", DBTYPE_DBTIME}, {"DBTIMESTAMP", DBTYPE_DBTIMESTAMP},
    {"FILETIME", DBTYPE_FILETIME}, {"STR", DBTYPE_STR}, {"WSTR", DBTYPE_WSTR}, {"BSTR", DBTYPE_BSTR},
    {"BYTES", DBTYPE_BYTES}, {"GUID", DBTYPE_GUID}, {"VARIANT", DBTYPE_VARIANT}, {"ERROR", DBTYPE_ERROR},
    {"IUNKNOWN", DBTYPE_IUNKNOWN}, {"IDISPATCH", DBTYPE_IDISPATCH},
};

// Each list ends in a blank so that adjacent literals join into blank-separated names. For
// example, COMMON "BYTES" yields "... NULL BYTES"; without the blank, NULL and BYTES would glue
// into one unknown word.
#define NUMBERS "I1 I2 I4 I8 UI1 UI2 UI4 UI8 R4 R8 CY DECIMAL NUMERIC VARNUMERIC "
#define STRINGS "STR WSTR BSTR "
#define DATES "DATE DBDATE DBTIME DBTIMESTAMP "
#define COMMON NUMBERS "BOOL " STRINGS DATES "VARIANT EMPTY NULL "
// ALL has no trailing blank, so it can only close a row.
#define ALL "EMPTY NULL " NUMBERS "BOOL " DATES "FILETIME " STRINGS "BYTES GUID VARIANT ERROR IUNKNOWN IDISPATCH"

// Destinations of each source, as the library tables list them (every type
// also converts to itself; any value may be bound as EMPTY or NULL).
struct Row {
  // From is one type name. To is the blank-separated list of its destinations, read word by word
  // in AnswersTheWholeMatrix; the source itself is left out.
  const char* From;
  const char* To;
};
constexpr Row kMatrix[] = {
    {"EMPTY", NUMBERS "BOOL " STRINGS "DATE DBTIMESTAMP FILETIME BYTES GUID VARIANT EMPTY NULL"},
    {"NULL", "VARIANT"},
    {"I1", COMMON}, {"I2", COMMON}, {"I4", COMMON "BYTES"}, {"I8", COMMON "BYTES FILETIME"},
    {"UI1", COMMON}, {"UI2", COMMON}, {"UI4", COMMON "BYTES"}, {"UI8", COMMON "BYTES FILETIME"},
    {"R4", COMMON}, {"R8", COMMON}, {"CY", COMMON}, {"DECIMAL", COMMON}, {"NUMERIC", COMMON},
    {"VARNUMERIC", COMMON},
    {"BOOL", NUMBERS "BOOL " STRINGS "DATE VARIANT EMPTY NULL"},
    {"DATE", COMMON "FILETIME"},
    {"DBDATE", DATES "FILETIME " STRINGS "VARIANT EMPTY NULL"},
    {"DBTIME", DATES "FILETIME " STRINGS "VARIANT EMPTY NULL"},
    {"DBTIMESTAMP", DATES "FILETIME " STRINGS "VARIANT EMPTY NULL"},
    {"FILETIME", DATES "FILETIME I8 UI8 " STRINGS "VARIANT EMPTY NULL"},
    {"STR", COMMON "FILETIME BYTES GUID"}, {"WSTR", COMMON "FILETIME BYTES GUID"},
    {"BSTR", COMMON "FILETIME BYTES GUID"},
    {"BYTES", "BYTES I4 UI4 I8 UI8 " STRINGS "GUID VARIANT EMPTY NULL"},
    {"GUID", "GUID BYTES " STRINGS "VARIANT EMPTY NULL"},
    {"VARIANT", ALL},
    {"ERROR", "ERROR BSTR WSTR VARIANT EMPTY NULL"},
    {"IUNKNOWN", "IUNKNOWN IDISPATCH VARIANT EMPTY NULL"},
    {"IDISPATCH", "IUNKNOWN IDISPATCH VARIANT EMPTY NULL"},
};

// Does a linear search of kTypeNames. On an unknown name it records a nonfatal failure and still
// returns a code, so the calling loop keeps running.
DBTYPE TypeOf(const std::string& name) {
  for (const TypeName& entry : kTypeNames)
    if (name == entry.Name) return entry.Type;
  ADD_FAILURE() << "unknown type name " << name;
  return 0xFFFF;
}

class CanConvertTest : public ConversionTest {};

TEST_F(CanConvertTest, AnswersTheWholeMatrix) {
  // Equal counts together with the per-row loop make every listed type appear as a source,
  // provided no row repeats a source.
  ASSERT_EQ(std::size(kMatrix), std::size(kTypeNames));
  for (const Row& row : kMatrix) {
    // The set is seeded with the source itself, which the row text leaves implicit.
    std::set<DBTYPE> targets{TypeOf(row.From)};
    std::istringstream names(row.To);
    // operator>> splits on whitespace, so the trailing blank of a macro never yields an empty
    // name.
    for (std::string name; names >> name;) targets.insert(TypeOf(name));
    for (const TypeName& to : kTypeNames) {
      SCOPED_TRACE(std::string(row.From) + " -> " + to.Name);
      // Any pair outside the row expects S_FALSE. For the NULL row the set is {NULL, VARIANT}, so
      // NULL -> I4 expects S_FALSE.
      HRESULT expected = targets.count(to.Type) ? S_OK : S_FALSE;
      EXPECT_EQ(expected, converter->CanConvert(TypeOf(row.From), to.Type));
    }
  }
}

// The cases expect the following. BYREF on an I4 or BSTR source follows the plain pair. BYREF on a
// destination is accepted only for STR, WSTR, BYTES and VARNUMERIC. An array reaches only the same
// array or VARIANT. VECTOR, the reserved bit and unlisted codes are always refused.
TEST_F(CanConvertTest, Modifiers) {
  struct Case {
    const char* Name;
    DBTYPE From, To;
    HRESULT Expected;
  } cases[] = {
      {"by-reference source", DBTYPE_I4 | DBTYPE_BYREF, DBTYPE_WSTR, S_OK},
      {"by-reference BSTR source", DBTYPE_BSTR | DBTYPE_BYREF, DBTYPE_I4, S_OK},
      {"by-reference source, unsupported pair", DBTYPE_I4 | DBTYPE_BYREF, DBTYPE_GUID, S_FALSE},
      {"by-reference empty source", DBTYPE_EMPTY | DBTYPE_BYREF, DBTYPE_I4, S_FALSE},
      {"by-reference STR destination", DBTYPE_I4, DBTYPE_STR | DBTYPE_BYREF, S_OK},
      {"by-reference WSTR destination", DBTYPE_WSTR, DBTYPE_WSTR | DBTYPE_BYREF, S_OK},
      {"by-reference BYTES destination", DBTYPE_BYTES, DBTYPE_BYTES | DBTYPE_BYREF, S_OK},
      {"by-reference VARNUMERIC destination", DBTYPE_I4, DBTYPE_VARNUMERIC | DBTYPE_BYREF, S_OK},
      {"by-reference fixed destination", DBTYPE_I4, DBTYPE_I4 | DBTYPE_BYREF, S_FALSE},
      {"by-reference BSTR destination", DBTYPE_WSTR, DBTYPE_BSTR | DBTYPE_BYREF, S_FALSE},
      {"array to the same array", DBTYPE_ARRAY | DBTYPE_I4, DBTYPE_ARRAY | DBTYPE_I4, S_OK},
      {"array to another array", DBTYPE_ARRAY | DBTYPE_I4, DBTYPE_ARRAY | DBTYPE_I2, S_FALSE},
      {"array to variant", DBTYPE_ARRAY | DBTYPE_BSTR, DBTYPE_VARIANT, S_OK},
      {"variant to array", DBTYPE_VARIANT, DBTYPE_ARRAY | DBTYPE_VARIANT, S_OK},
      {"array to scalar", DBTYPE_ARRAY | DBTYPE_I4, DBTYPE_I4, S_FALSE},
      {"array of strings", DBTYPE_ARRAY | DBTYPE_STR, DBTYPE_VARIANT, S_FALSE},
      {"array by reference", DBTYPE_ARRAY | DBTYPE_BYREF | DBTYPE_I4, DBTYPE_VARIANT, S_FALSE},
      {"vector source", DBTYPE_VECTOR | DBTYPE_I4, DBTYPE_VECTOR | DBTYPE_I4, S_FALSE},
      {"vector destination", DBTYPE_VARIANT, DBTYPE_VECTOR | DBTYPE_I4, S_FALSE},
      {"reserved bit", DBTYPE_RESERVED | DBTYPE_I4, DBTYPE_I4, S_FALSE},
      {"unknown type code", 200, DBTYPE_I4, S_FALSE},
      {"unknown destination code", DBTYPE_I4, 0x3FFF, S_FALSE},
      {"property variant", DBTYPE_PROPVARIANT, DBTYPE_I4, S_FALSE},
  };
  // SCOPED_TRACE puts the case name into each failure message, since the loop gives no other clue.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Expected, converter->CanConvert(c.From, c.To));
  }
}

}  // namespace
