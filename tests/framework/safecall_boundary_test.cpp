// The interface boundary: every kind of exception raised inside an interface
// method becomes its HRESULT, and the thread's error object carries its text
// (trimmed of trailing blanks and full stops) or is cleared.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "IBErrors.h"
#include "OleDbProv.h"
#include "zibtext.h"

namespace {

// A data source whose connect step raises what the test sets.
std::function<void()> RaiseOnConnect;

// Connect calls whatever the current case stored in RaiseOnConnect, so that case's exception is
// thrown from inside the interface call that runs Connect; RaiseOnConnect must hold a callable
// before then.
class TRaisingDatasource : public TOleDbDatasource {
 public:
  void Connect() override { RaiseOnConnect(); }
};
// Class info pairs the name with the NewComObject<TRaisingDatasource> creator and leaves the other
// three fields null.
const TOleDbClassInfo TRaisingDatasourceClass{
    {"TRaisingDatasource", &NewComObject<TRaisingDatasource>}, nullptr, nullptr, nullptr};
DEFINE_GUID(CLSID_RaisingDatasource, 0x5A0C1E11, 0x3D2B, 0x4F60, 0x9E, 0x71, 0x2C, 0x44, 0x10, 0x8B, 0x6D, 0x03);

// The description of the thread's error object, "<none>" when there is none.
std::string TakeErrorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "<none>";
  BSTR description = nullptr;
  info->GetDescription(&description);
  // The text is converted before the BSTR is freed, and the caller owns the copy.
  std::string text = zib::Utf16ToUtf8(description);
  SysFreeString(description);
  info->Release();
  return text;
}

TEST(SafeCallBoundaryTest, EachExceptionKindGivesItsResultAndErrorObject) {
  struct Case {
    const char* Name;
    std::function<void()> Raise;
    HRESULT Result;
    std::string Description;
  };
  // "No table." and "Bad  \r\n" come back as "No table" and "Bad" once trailing blanks and full
  // stops are trimmed; a success code passes through from OleDbError but becomes E_UNEXPECTED
  // inside EOleSysError; bad_alloc gives E_OUTOFMEMORY and a thrown int gives E_UNEXPECTED, both
  // with no error object.
  const Case cases[] = {
      {"bare framework code", [] { OleDbError(DB_E_NOTABLE); }, DB_E_NOTABLE, "<none>"},
      {"bare success code", [] { OleDbError(DB_S_ERRORSOCCURRED); }, DB_S_ERRORSOCCURRED, "<none>"},
      {"framework code with text", [] { OleDbError(DB_E_NOTABLE, "No table."); }, DB_E_NOTABLE, "No table"},
      {"OLE exception", [] { throw EOleException("Bad  \r\n", E_FAIL, "Src", "", 0); }, E_FAIL, "Bad"},
      {"OLE system error", [] { throw EOleSysError("System", E_ACCESSDENIED); }, E_ACCESSDENIED, "System"},
      {"OLE system error without text", [] { OleError(E_INVALIDARG); }, E_INVALIDARG, "<none>"},
      {"OLE system error with a success code", [] { throw EOleSysError("Odd", S_FALSE); }, E_UNEXPECTED, "Odd"},
      {"runtime exception", [] { throw Exception("Plain."); }, E_UNEXPECTED, "Plain"},
      {"conversion error", [] { throw EConvertError("'x' is not a valid integer value"); }, E_UNEXPECTED,
       "'x' is not a valid integer value"},
      {"client layer error", [] { throw EIBClientError(ceDatabaseClosed, "Cannot perform operation"); },
       E_UNEXPECTED, "Cannot perform operation"},
      {"server error", [] { throw EIBInterBaseError(-902, 335544344, "I/O error"); }, E_UNEXPECTED, "I/O error"},
      {"standard exception", [] { throw std::runtime_error("std"); }, E_UNEXPECTED, "std"},
      {"memory exhausted", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY, "<none>"},
      {"anything else", [] { throw 42; }, E_UNEXPECTED, "<none>"},
  };
  TComServer server("Test", nullptr);
  // One factory serves every case, and each case gets a fresh data source from it.
  auto* factory = new TOleDbDatasourceFactory(&server, &TRaisingDatasourceClass, CLSID_RaisingDatasource,
                                              "TRaisingDatasource", "Raising", tmApartment);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RaiseOnConnect = c.Raise;
    IDBInitialize* datasource = nullptr;
    // Creation must succeed, so the case's exception is expected to surface only from Initialize.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDBInitialize, reinterpret_cast<void**>(&datasource)), S_OK);
    // A stale error object must not survive a failure that has none.
    SetErrorInfo(0, nullptr);
    ICreateErrorInfo* stale = nullptr;
    ASSERT_EQ(CreateErrorInfo(&stale), S_OK);
    IErrorInfo* staleInfo = nullptr;
    stale->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&staleInfo));
    SetErrorInfo(0, staleInfo);
    staleInfo->Release();
    stale->Release();

    EXPECT_EQ(datasource->Initialize(), c.Result);
    EXPECT_EQ(TakeErrorDescription(), c.Description);
    datasource->Release();
  }
  // Empties the global so no case's lambda outlives the test.
  RaiseOnConnect = nullptr;
}

}  // namespace
