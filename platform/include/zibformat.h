// Message formatting and number reading of the runtime: format strings where
// %s takes text, %d a signed integer and %% is a percent sign (the arguments
// are checked, never trusted), and StrToInt.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "wtypes.h"

struct TFormatArg {
  TFormatArg(std::string_view text) : IsText(true), Text(text) {}
  TFormatArg(const char* text) : IsText(true), Text(text ? text : "") {}
  TFormatArg(const std::string& text) : IsText(true), Text(text) {}
  TFormatArg(int64_t number) : IsText(false), Number(number) {}
  TFormatArg(int number) : IsText(false), Number(number) {}
  bool IsText;
  std::string_view Text;
  int64_t Number = 0;
};

ZIB_EXPORT std::string FormatText(std::string_view format, std::initializer_list<TFormatArg> args);

// Optional leading blanks and sign, then decimal digits (or hexadecimal after
// "$" or "0x"), within 32 bits; anything else raises EConvertError
// "'<text>' is not a valid integer value".
ZIB_EXPORT int32_t StrToInt(const std::string& text);
