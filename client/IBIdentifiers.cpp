#include "IBIdentifiers.h"

#include "zibtext.h"

namespace {

std::string Trim(const std::string& Text) {
  size_t first = 0, last = Text.size();
  while (first < last && static_cast<unsigned char>(Text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(Text[last - 1]) <= ' ') --last;
  return Text.substr(first, last - first);
}

}  // namespace

std::string FormatIdentifier(int Dialect, const std::string& Name) {
  std::string name = Trim(Name);
  if (Dialect == 1 || name.empty() || name[0] != '"') return zib::AsciiUpperCase(name);
  // A lone double quote has no closing one: nothing is left of it.
  std::string inner = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string();
  std::string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return out;
}
