/*
 * Turns a failed HRESULT into a ToolError whose message is the action, a colon and a description.
 * The description comes from the thread's COM error object when that has non-empty text, else from
 * the ResultNames table, else the word "failed". Check throws only for failure codes.
 */
#include "ToolError.h"

#include "oaidl.h"
#include "oleauto.h"
#include "oledberr.h"
#include "zibtext.h"

namespace zibsql {

namespace {

struct ResultName {
  HRESULT Result;
  std::string_view Text;
};

// What a failure says when the provider left no error object.
constexpr ResultName ResultNames[] = {
    {E_FAIL, "unspecified failure"},
    {E_NOINTERFACE, "interface not supported"},
    {E_INVALIDARG, "invalid argument"},
    {E_OUTOFMEMORY, "out of memory"},
    {E_UNEXPECTED, "unexpected failure"},
    {REGDB_E_CLASSNOTREG, "class not registered"},
    {CO_E_NOTINITIALIZED, "COM is not initialised"},
    {DB_E_ERRORSINCOMMAND, "errors in the command"},
    {DB_E_NOTABLE, "no such table"},
    {DB_E_PARAMUNAVAILABLE, "parameter information unavailable"},
    {DB_E_ERRORSOCCURRED, "errors occurred"},
    {DB_E_BADACCESSORHANDLE, "bad accessor handle"},
    {DB_E_NOCOMMAND, "no command text"},
};

std::string ErrorDescription(HRESULT result) {
  IErrorInfo* info = nullptr;
  std::string text;
  // GetErrorInfo hands over the thread's error object and clears it, so its description can be
  // read only once per failure.
  if (GetErrorInfo(0, &info) == S_OK && info) {
    BSTR description = nullptr;
    if (SUCCEEDED(info->GetDescription(&description))) text = zib::Utf16ToUtf8(description);
    SysFreeString(description);
    info->Release();
  }
  if (!text.empty()) return text;
  for (const ResultName& name : ResultNames)
    if (name.Result == result) return std::string(name.Text);
  return "failed";
}

}  // namespace

void ThrowProviderError(HRESULT result, std::string_view action) {
  // An empty action leaves the message without a prefix.
  std::string prefix = action.empty() ? std::string() : std::string(action) + ": ";
  throw ToolError(prefix + ErrorDescription(result), result);
}

void Check(HRESULT result, std::string_view action) {
  if (FAILED(result)) ThrowProviderError(result, action);
}

}  // namespace zibsql
