// Database and transaction parameter blocks built from parameter lines.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "IBErrors.h"
#include "IBParamBlocks.h"

namespace {

using Lines = std::vector<std::string>;

// Each int becomes one char, so a list of byte values can be joined with text and compared with a
// built block, zero bytes included.
std::string Bytes(std::initializer_list<int> Values) {
  std::string out;
  for (int v : Values) out += static_cast<char>(v);
  return out;
}

// A case is expected to fail when ClientError is set and to build otherwise; Expected is then
// unused, and a null Message leaves the error text unchecked.
struct BlockCase {
  const char* Name;
  Lines Params;
  std::string Expected;            // when it builds
  std::optional<int> ClientError;  // when it raises a client error
  const char* Message;
};

BlockCase Builds(const char* Name, Lines Params, std::string Expected) {
  return {Name, std::move(Params), std::move(Expected), std::nullopt, nullptr};
}

BlockCase Fails(const char* Name, Lines Params, int ClientError, const char* Message = nullptr) {
  return {Name, std::move(Params), "", ClientError, Message};
}

// BuildBlock takes the lines and returns the block's bytes; an exception other than EIBClientError
// is not caught here, so it ends the whole test rather than one case.
template <typename Build>
void RunCases(const std::vector<BlockCase>& Cases, Build BuildBlock) {
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    if (c.ClientError) {
      try {
        BuildBlock(c.Params);
        ADD_FAILURE() << "no error";
      } catch (const EIBClientError& e) {
        EXPECT_EQ(e.SQLCode, *c.ClientError);
        // A server error code of 0 shows the error came from the client layer itself, not from a
        // server reply.
        EXPECT_EQ(e.ServerErrorCode, 0);
        if (c.Message) {
          EXPECT_STREQ(e.what(), c.Message);
        }
      }
    } else {
      std::vector<char> block = BuildBlock(c.Params);
      EXPECT_EQ(std::string(block.begin(), block.end()), c.Expected);
    }
  }
}

TEST(ParamBlocksTest, DatabaseParameterBlock) {
  const std::string sysdba = "SYSDBA";
  // Each expected DPB starts with one leading byte, then per item a key byte, a length byte and
  // the value: "user_name=SYSDBA" adds its key, 6 and the six letters. Number items are encoded as
  // shown: 300 keeps only 300 mod 256 = 44, and 20000 = 0x4E20 is written low byte first as 0x20,
  // 0x4E, 0, 0. Names lose case and a prefix, but "user_name " is not trimmed and is reported as
  // constant 0.
  RunCases(
      {
          Builds("user and password", {"user_name=SYSDBA", "password=quillstem"},
           Bytes({1, 28, 6}) + sysdba + Bytes({29, 9}) + "quillstem"),
          Builds("prefixed key", {"isc_dpb_user_name=SYSDBA"}, Bytes({1, 28, 6}) + sysdba),
          Builds("upper-case key", {"USER_NAME=SYSDBA"}, Bytes({1, 28, 6}) + sysdba),
          Builds("value kept as given", {"lc_ctype= UTF8 "}, Bytes({1, 48, 6}) + " UTF8 "),
          Builds("role", {"sql_role_name=R1"}, Bytes({1, 60, 2}) + "R1"),
          Builds("line without = skipped", {"just text", "lc_ctype=UTF8"}, Bytes({1, 48, 4}) + "UTF8"),
          Builds("blank name skipped", {"  =value"}, Bytes({1})),
          Builds("no lines", {}, Bytes({1})),
          Builds("byte item keeps the low byte", {"num_buffers=300"}, Bytes({1, 5, 1, 44})),
          Builds("sweep ignores its value", {"sweep=whatever"}, Bytes({1, 10, 1, 2})),
          Builds("sweep interval little-endian", {"sweep_interval=20000"}, Bytes({1, 22, 4, 0x20, 0x4E, 0, 0})),
          Builds("shadow item sends 0", {"activate_shadow=9"}, Bytes({1, 21, 1, 0})),
          Builds("UTF-8 names flag", {"utf8_filename="}, Bytes({1, 77, 1, 0})),
          Fails("blank before = is another key", {"user_name =SYSDBA"}, 12, "DPB Constant (0) is unknown"),
          Fails("sql_dialect is spelled with capitals", {"sql_dialect=3"}, 12, "DPB Constant (0) is unknown"),
          Fails("page_size unsupported", {"page_size=4096"}, 11, "DPB Constant (isc_dpb_page_size) is unsupported"),
          Fails("unknown key", {"user=SYSDBA"}, 12),
      },
      BuildDPB);
}

// A value that is not a number raises EConvertError rather than a client error, which RunCases
// would not catch, so it is checked on its own.
TEST(ParamBlocksTest, DatabaseItemNotANumber) {
  try {
    BuildDPB({"num_buffers=many"});
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'many' is not a valid integer value");
  }
}

// A value longer than one length byte can count is refused: cut short, a
// password or a path would be a different one. 255 bytes still fit.
TEST(ParamBlocksTest, OverlongValueIsRefused) {
  std::string longest(255, 'x');
  std::vector<char> dpb = BuildDPB({"user_name=" + longest, "password=p"});
  // One leading byte, key and length byte for the user name, its 255 bytes, key and length byte
  // for the password and its one byte: 1 + 2 + 255 + 2 + 1 = 260.
  ASSERT_EQ(dpb.size(), 1u + 2 + 255 + 2 + 1);
  // dpb[2] is the user name's length byte, read as unsigned since 255 in a signed char is
  // negative.
  EXPECT_EQ(static_cast<unsigned char>(dpb[2]), 255);

  struct Case {
    const char* Name;
    std::function<std::vector<char>()> Build;
    const char* Message;
  } cases[] = {
      {"password", [&] { return BuildDPB({"user_name=u", "password=" + longest + "y"}); },
       "Parameter block value of password is longer than 255 bytes"},
      {"role", [&] { return BuildDPB({"sql_role_name=" + std::string(300, 'r')}); },
       "Parameter block value of sql_role_name is longer than 255 bytes"},
      {"table lock", [&] { return BuildTPB({"lock_write=" + std::string(256, 't')}); },
       "Parameter block value of lock_write is longer than 255 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Build();
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

// A TPB with no lines is empty, yet one with only blank lines still gets its leading byte. Each
// flag is written once per line, repeats included, and a value after = is dropped; a table lock
// writes key, length and table name. Keys lose case and a prefix but not a trailing blank.
TEST(ParamBlocksTest, TransactionParameterBlock) {
  RunCases(
      {
          Builds("no lines", {}, ""),
          Builds("repeated flags", {"read_committed", "read_committed", "nowait"}, Bytes({3, 15, 15, 7})),
          Builds("prefix and case", {"isc_tpb_concurrency", "WAIT"}, Bytes({3, 2, 6})),
          Builds("value of a flag ignored", {"read_committed=yes"}, Bytes({3, 15})),
          Builds("blank line skipped", {"", "  ", "read"}, Bytes({3, 8})),
          Builds("only blank lines", {" "}, Bytes({3})),
          Builds("table lock", {"lock_write=TABLE1"}, Bytes({3, 11, 6}) + "TABLE1"),
          Builds("table lock read", {"lock_read=T"}, Bytes({3, 10, 1}) + "T"),
          Fails("unsupported", {"autocommit"}, 13, "TPB Constant (isc_tpb_autocommit) is unsupported"),
          Fails("unknown", {"bogus"}, 14, "TPB Constant (0) is unknown"),
          Fails("key is not trimmed", {"nowait "}, 14),
      },
      BuildTPB);
}

}  // namespace
