// The runtime's safecall handler: exceptions become HRESULTs and error objects.
#include <new>

#include "comobj.h"
#include "zibtext.h"

// Out-of-line destructors keep one type identity per class in the process.
EOleError::~EOleError() = default;
EOleSysError::~EOleSysError() = default;
EOleException::~EOleException() = default;
EOleRegistrationError::~EOleRegistrationError() = default;

namespace {

// Error descriptions end at their last printable, non-blank character that is
// not a full stop.
std::string TrimDescription(std::string text) {
  while (!text.empty()) {
    unsigned char last = static_cast<unsigned char>(text.back());
    if (last <= ' ' || last == '.') {
      text.pop_back();
    } else {
      break;
    }
  }
  return text;
}

void RegisterErrorObject(REFGUID errorIID, const std::string& source, const std::string& description,
                         const std::string& helpFile, DWORD helpContext) {
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create)) || !create) return;
  std::u16string wideSource = zib::Utf8ToUtf16(source);
  std::u16string wideDescription = zib::Utf8ToUtf16(description);
  std::u16string wideHelpFile = zib::Utf8ToUtf16(helpFile);
  create->SetGUID(errorIID);
  create->SetSource(wideSource.data());
  create->SetDescription(wideDescription.data());
  create->SetHelpFile(wideHelpFile.data());
  create->SetHelpContext(helpContext);
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
}

}  // namespace

void OleError(HRESULT errorCode) { throw EOleSysError(std::string(), errorCode); }

HRESULT ExceptionHResult(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const EOleSysError& e) {
    return e.ErrorCode < 0 ? e.ErrorCode : E_UNEXPECTED;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT HandleSafeCallException(std::exception_ptr error, REFGUID errorIID, const std::string& progID,
                                const std::string& helpFile) noexcept {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const EOleSysError& e) {
      HRESULT code = ExceptionHResult(error);
      std::string source = progID;
      std::string file = helpFile;
      if (const auto* ole = dynamic_cast<const EOleException*>(&e)) {
        if (!ole->Source.empty()) source = ole->Source;
        if (!ole->HelpFile.empty()) file = ole->HelpFile;
      }
      if (!e.Message.empty()) {
        RegisterErrorObject(errorIID, source, TrimDescription(e.Message), file, e.HelpContext);
      } else {
        SetErrorInfo(0, nullptr);
      }
      return code;
    } catch (const std::bad_alloc&) {
      SetErrorInfo(0, nullptr);
      return ExceptionHResult(error);
    } catch (const std::exception& e) {
      std::string message = e.what();
      if (!message.empty()) {
        RegisterErrorObject(errorIID, progID, TrimDescription(message), helpFile, 0);
      } else {
        SetErrorInfo(0, nullptr);
      }
      return E_UNEXPECTED;
    } catch (...) {
      SetErrorInfo(0, nullptr);
      return E_UNEXPECTED;
    }
  } catch (...) {
    return E_UNEXPECTED;
  }
}
