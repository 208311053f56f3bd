#include "com/class_registration.h"

#include <cstdlib>
#include <vector>

#include "comobj/errors.h"
#include "com/guid_text.h"
#include "winreg.h"
#include "zibtext.h"

namespace zib::com {

namespace {

class KeyHandle {
 public:
  ~KeyHandle() {
    if (FKey != nullptr) RegCloseKey(FKey);
  }
  HKEY* out() { return &FKey; }
  HKEY get() const { return FKey; }

 private:
  HKEY FKey = nullptr;
};

[[noreturn]] void ThrowUnreadable() { OleError(REGDB_E_READREGDB); }

// %NAME% becomes the environment variable's value; unknown names stay as written.
std::u16string ExpandEnvironment(const std::u16string& text) {
  std::u16string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find(u'%', pos);
    size_t close = open == std::u16string::npos ? open : text.find(u'%', open + 1);
    if (close == std::u16string::npos) break;
    out.append(text, pos, open - pos);
    std::string name = zib::Utf16ToUtf8(std::u16string_view(text).substr(open + 1, close - open - 1));
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    auto expanded = value == nullptr ? std::nullopt : zib::Utf8ToUtf16Exact(value);
    if (expanded)
      out += *expanded;
    else
      out.append(text, open, close - open + 1);
    pos = close + 1;
  }
  out.append(text, pos, std::u16string::npos);
  return out;
}

}  // namespace

std::optional<std::u16string> ReadClassesRootString(std::u16string_view subKey, const char16_t* valueName) {
  std::u16string keyName(subKey);
  KeyHandle key;
  LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_QUERY_VALUE, key.out());
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_INVALID_PARAMETER) return std::nullopt;
  if (status != ERROR_SUCCESS) ThrowUnreadable();
  std::vector<BYTE> data;
  DWORD type = REG_NONE;
  while (true) {
    DWORD size = static_cast<DWORD>(data.size());
    status = RegQueryValueExW(key.get(), valueName, nullptr, &type, data.empty() ? nullptr : data.data(), &size);
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && data.empty() && size > 0)) {
      data.resize(size);
      continue;
    }
    if (status != ERROR_SUCCESS) ThrowUnreadable();
    data.resize(size);
    break;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  std::u16string text(data.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return type == REG_EXPAND_SZ ? ExpandEnvironment(text) : text;
}

std::u16string ClassKeyName(REFCLSID clsid) { return u"CLSID\\" + GuidToText(clsid); }

std::u16string InprocServerPath(REFCLSID clsid) {
  auto path = ReadClassesRootString(ClassKeyName(clsid) + u"\\InprocServer32");
  if (!path || path->empty()) OleError(REGDB_E_CLASSNOTREG);
  return *path;
}

}  // namespace zib::com
