#include "IBLogin.h"

#include "zibtext.h"

namespace {

// The item name of a parameter line, as the parameter block reads it.
std::string ItemName(const std::string& Line) {
  size_t eq = Line.find('=');
  if (eq == std::string::npos) return std::string();
  std::string key = zib::AsciiLowerCase(std::string_view(Line).substr(0, eq));
  if (key.rfind("isc_dpb_", 0) == 0) key.erase(0, 8);
  return key;
}

std::string ItemValue(const std::string& Line) { return Line.substr(Line.find('=') + 1); }

}  // namespace

TLoginOutcome RunLoginStep(TIBDatabase& Database, const TIBLoginEvent& OnLogin, const std::vector<std::string>& Params,
                  std::vector<std::string>& Lines) {
  Lines.clear();
  if (!OnLogin) return TLoginOutcome::NotAsked;
  std::string userName, password;
  for (const std::string& line : Params) {
    std::string name = ItemName(line);
    if (name == "user_name") userName = ItemValue(line);
    if (name == "password") password = ItemValue(line);
  }
  if (!OnLogin(Database, userName, password)) return TLoginOutcome::Refused;
  bool userGiven = false;
  for (const std::string& line : Params) {
    std::string name = ItemName(line);
    if (name == "password") continue;
    if (name == "user_name") {
      if (!userGiven) Lines.push_back("user_name=" + userName);
      userGiven = true;
      continue;
    }
    Lines.push_back(line);
  }
  if (!userGiven && !userName.empty()) Lines.push_back("user_name=" + userName);
  Lines.push_back("password=" + password);
  return TLoginOutcome::Accepted;
}
