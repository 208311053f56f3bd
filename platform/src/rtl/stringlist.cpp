// Text line lists with change events.
#include "zibstringlist.h"

#include "zibexceptions.h"

template <typename F>
void TStringList::Change(F&& apply) {
  if (OnChanging) OnChanging();
  apply();
  if (OnChange) OnChange();
}

std::string TStringList::Text() const {
  std::string text;
  for (const auto& line : FLines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStringList::Add(const std::string& line) {
  Change([&] { FLines.push_back(line); });
}

void TStringList::Put(int index, const std::string& line) {
  if (index < 0 || index >= Count()) throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  Change([&] { FLines[static_cast<size_t>(index)] = line; });
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  Change([&] { FLines.erase(FLines.begin() + index); });
}

void TStringList::Clear() {
  Change([&] { FLines.clear(); });
}

void TStringList::Assign(const std::vector<std::string>& lines) {
  Change([&] { FLines = lines; });
}
