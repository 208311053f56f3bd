// Reading the thread's error object as a consumer does after a failed call.
#pragma once

#include <string>

#include "oleauto.h"
#include "zibtext.h"

// The description of the thread's error object, or "<none>"; the object is
// taken, so the next call finds none.
inline std::string TakeErrorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return "<none>";
  BSTR description = nullptr;
  info->GetDescription(&description);
  std::string text = zib::Utf16ToUtf8(description);
  SysFreeString(description);
  info->Release();
  return text;
}
