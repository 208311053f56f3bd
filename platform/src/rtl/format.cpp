// Message formatting: %s, %d and %%.
#include "zibformat.h"

std::string FormatText(std::string_view format, std::initializer_list<TFormatArg> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    char directive = format[++i];
    if (directive == '%') {
      out += '%';
      continue;
    }
    if (directive != 's' && directive != 'd') {
      out += '%';
      out += directive;
      continue;
    }
    // A missing argument formats as nothing; a mismatched one as its own text.
    if (next == args.end()) continue;
    const TFormatArg& arg = *next++;
    if (arg.IsText)
      out += arg.Text;
    else
      out += std::to_string(arg.Number);
  }
  return out;
}
