// The library binding and error translation, over the fake client library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_client.h"
#include "IBDatabase.h"
#include "IBErrors.h"
#include "IBStatus.h"
#include "IBTransaction.h"

namespace {

void FillStatus(std::initializer_list<intptr_t> Words) {
  ISC_STATUS* status = StatusVector();
  std::fill(status, status + ISC_STATUS_LENGTH, 0);
  std::copy(Words.begin(), Words.end(), status);
}

TEST(ClientBindingTest, ServerErrorJoinsTheInterpretedMessages) {
  FakeClient fake = FakeClient::Use(FAKE_CLIENT_FULL);
  struct Case {
    const char* Name;
    std::vector<const char*> Texts;  // one error cluster each, nullptr = no text
    std::string Expected;
  } cases[] = {
      {"two messages, final stop removed", {"a", "b."}, "a\r\nb"},
      {"one message", {"lock conflict."}, "lock conflict"},
      {"only the last stop goes", {"a.", "b.."}, "a.\r\nb."},
      {"no break after a line feed", {"a\n", "b"}, "a\nb"},
      {"no text at all", {nullptr}, ""},
  };
  intptr_t code = 335544000;  // a fresh code for every message
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<intptr_t> words;
    for (const char* text : c.Texts) {
      ++code;
      words.insert(words.end(), {isc_arg_gds, code});
      if (text) fake.fake_set_message(code, text);
    }
    FillStatus({});
    std::copy(words.begin(), words.end(), StatusVector());
    fake.fake_set_sqlcode(-913);
    try {
      RaiseServerError();
    } catch (const EIBInterBaseError& e) {
      EXPECT_EQ(std::string(e.what()), c.Expected);
      EXPECT_EQ(e.SQLCode, -913);
      EXPECT_EQ(e.ServerErrorCode, words[1]);
      continue;
    }
    ADD_FAILURE() << "no EIBInterBaseError";
  }
}

TEST(ClientBindingTest, StatusHasCodeWalksTheClusters) {
  static const char text[] = "x";
  const intptr_t pointerWord = reinterpret_cast<intptr_t>(text);
  // A counted string's pointer sits where a code would in a two-word cluster.
  FillStatus({isc_arg_gds, 335544321, isc_arg_cstring, 1, pointerWord, isc_arg_gds, 335544336, isc_arg_number, 77,
              isc_arg_string, 335544999});
  EXPECT_TRUE(StatusHasCode({335544336}));
  EXPECT_TRUE(StatusHasCode({1, 335544321}));
  EXPECT_TRUE(StatusHasCode({77}));
  EXPECT_FALSE(StatusHasCode({pointerWord}));
  EXPECT_FALSE(StatusHasCode({1}));
  EXPECT_FALSE(StatusHasCode({335544999}));  // a string argument, not a code
  FillStatus({});
  EXPECT_FALSE(StatusHasCode({0}));
}

TEST(ClientBindingTest, ClientErrorsCarryTheirNumberAndMessage) {
  struct Case {
    TIBClientErrorCode Code;
    std::vector<TFormatArg> Args;
    const char* Message;
  } cases[] = {
      {ceLibraryNotFound, {""},
       "InterBase library gds32.dll not found in the path. Please install InterBase to use this functionality"},
      {ceIB60Feature, {"isc_rollback_retaining"},
       "isc_rollback_retaining is an InterBase 6 function. Please upgrade to InterBase 6 to use this functonality"},
      {ceDPBConstantUnknown, {0}, "DPB Constant (0) is unknown"},
      {ceUnknownSQLDataType, {-999}, "Unknown SQL Data type (-999)"},
      {ceFieldNotFound, {"NAME"}, "Field \"NAME\" not found"},
      {ceSQLParseError, {"EOF in string detected"}, "SQL Parse Error:\r\n\r\nEOF in string detected"},
      {ceSQLDialectInvalid, {}, "SQL Dialect Invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    try {
      if (c.Args.empty())
        RaiseClientError(c.Code);
      else
        RaiseClientError(c.Code, {c.Args[0]});
    } catch (const EIBClientError& e) {
      EXPECT_STREQ(e.what(), c.Message);
      EXPECT_EQ(e.SQLCode, c.Code);
      EXPECT_EQ(e.ServerErrorCode, 0);
    }
  }
  EXPECT_EQ(ClientErrorTable.size(), 98u);
  EXPECT_TRUE(ClientErrorTable[2].empty());  // reserved
}

TEST(ClientBindingTest, VersionFiveLibraryGetsSubstitutes) {
  FakeClient::Use(FAKE_CLIENT_FULL);
  EXPECT_EQ(ClientVersion(), 6);

  FakeClient fake = FakeClient::Use(FAKE_CLIENT_VERSION5);
  EXPECT_EQ(ClientVersion(), 5);
  try {
    ClientLibrary().isc_encode_timestamp(nullptr, nullptr);
    FAIL() << "substitute did not raise";
  } catch (const EIBClientError& e) {
    EXPECT_EQ(e.SQLCode, ceIB60Feature);
    EXPECT_STREQ(e.what(),
                 "isc_encode_sql_timestamp is an InterBase 6 function. Please upgrade to InterBase 6 to use this "
                 "functonality");
  }

  // Everything else works; rolling back with retained context does not.
  TIBDatabase db;
  db.SetDatabaseName("fake.fdb");
  db.SetLoginPrompt(false);
  db.Open();
  TIBTransaction tr(&db);
  db.SetDefaultTransaction(&tr);
  tr.StartTransaction();
  tr.CommitRetaining();
  try {
    tr.RollbackRetaining();
    FAIL() << "no error";
  } catch (const EIBClientError& e) {
    EXPECT_EQ(e.SQLCode, ceIB60Feature);
    EXPECT_NE(std::string(e.what()).find("isc_rollback_retaining is an InterBase 6"), std::string::npos);
  }
  EXPECT_TRUE(tr.Active());
  EXPECT_THROW(tr.SetDefaultAction(TARollbackRetaining), EIBClientError);
  EXPECT_EQ(tr.DefaultAction(), TACommit);
  tr.Commit();
  db.Close();
  EXPECT_EQ(fake.fake_open_attachments(), 0);
}

TEST(ClientBindingTest, MissingLibraryIsClientErrorOneOnEveryAttempt) {
  SetClientLibraryPath("/nonexistent/libfbclient-missing.so");
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      TIBDatabase db;
      FAIL() << "constructed without a library";
    } catch (const EIBClientError& e) {
      EXPECT_EQ(e.SQLCode, ceLibraryNotFound);
      EXPECT_STREQ(e.what(), ClientErrorTable[ceLibraryNotFound].data());
    }
    EXPECT_THROW(TIBTransaction(), EIBClientError);
    EXPECT_THROW(ClientVersion(), EIBClientError);
  }
  // A later attempt loads again.
  SetClientLibraryPath(FAKE_CLIENT_FULL);
  EXPECT_NO_THROW(TIBDatabase());
}

// The binding never keeps a half-bound table: each attempt reports the
// missing entry point again.
TEST(ClientBindingTest, MissingEntryPointIsTheSystemError) {
  SetClientLibraryPath(FAKE_CLIENT_MISSING);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      EnsureClientLibrary();
      FAIL() << "loaded without isc_attach_database";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.ErrorCode, 127u);
      EXPECT_STREQ(e.what(), "Win32 Error.  Code: 127.\nThe specified procedure could not be found");
    }
  }
  EXPECT_THROW(TIBDatabase(), EOSError);
}

}  // namespace
