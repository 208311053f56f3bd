// A list of text lines that tells its holder before and after every change
// (parameter lists of databases and transactions, SQL texts).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "wtypes.h"

class ZIB_EXPORT TStringList {
 public:
  TStringList() = default;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;

  int Count() const { return static_cast<int>(FLines.size()); }
  const std::string& Strings(int index) const { return FLines.at(static_cast<size_t>(index)); }
  const std::vector<std::string>& Lines() const { return FLines; }
  // Every line followed by a carriage return and a line feed.
  std::string Text() const;

  void Add(const std::string& line);
  void Put(int index, const std::string& line);
  void Delete(int index);
  void Clear();
  // Replaces all lines; counts as one change.
  void Assign(const std::vector<std::string>& lines);

  // OnChanging may refuse the change by raising; nothing is changed then.
  std::function<void()> OnChanging;
  std::function<void()> OnChange;

 private:
  template <typename F>
  void Change(F&& apply);
  std::vector<std::string> FLines;
};
