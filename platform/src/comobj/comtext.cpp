// GUID text for the runtime object framework: the runtime's own registry form in UTF-8.
#include "objbase.h"
#include "comobj.h"
#include "zibtext.h"

std::string GUIDToString(REFGUID guid) {
  OLECHAR text[CHARS_IN_GUID];
  StringFromGUID2(guid, text, CHARS_IN_GUID);
  return zib::Utf16ToUtf8(text);
}
