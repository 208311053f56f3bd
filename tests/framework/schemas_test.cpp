// Schema records: restriction support masks and schema indexes.
#include <gtest/gtest.h>

#include "OleDbSchemas.h"

namespace {

// Every character '0' clears the bit at its position, starting from bit 0: "0010" on the 0xF
// tables mask clears bits 0, 1 and 3 and leaves 0x4, while extra '1's beyond a schema's
// restrictions change nothing.
TEST(SchemaTest, RestrictionSupportClearsBitsMarkedZero) {
  struct Case {
    GUID Schema;
    std::string Support;
    ULONG Mask;
  };
  const Case cases[] = {
      {DBSCHEMA_TABLES, "", 0xF},
      {DBSCHEMA_TABLES, "0010", 0x4},
      {DBSCHEMA_TABLES, "0", 0xE},
      {DBSCHEMA_PROVIDER_TYPES, "111111", 0x3},
      {DBSCHEMA_SQL_LANGUAGES, "", 0x0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Support);
    EXPECT_EQ(TOleDbSchema(c.Schema, c.Support).RestrictionMask(), c.Mask);
  }
  // GUID_NULL gets index 0.
  EXPECT_EQ(TOleDbSchema(DBSCHEMA_INDEXES).Index, 29);
  EXPECT_EQ(TOleDbSchema(GUID_NULL).Index, 0);
}

}  // namespace
