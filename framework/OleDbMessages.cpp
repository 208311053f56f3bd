// The framework's messages.
#include "OleDbMessages.h"

// Fetches the code's table text and fills its %s slots from args through FormatText.
std::string OleDbMessage(TOleDbMessageCode code, std::initializer_list<TFormatArg> args) {
  return FormatText(OleDbMessageText(code), args);
}
