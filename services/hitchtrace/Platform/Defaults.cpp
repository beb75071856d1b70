#include "services/hitchtrace/Platform/Defaults.h"

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/root/Root.h"

namespace hitchtrace {

std::optional<std::string> defaultsString(const std::string& suite, const std::string& key) {
  if (suite.empty() || suite.find('/') != std::string::npos || suite[0] == '.') return std::nullopt;
  const char* dir = geteuid() == 0 ? "/var/root/Library/Preferences" : "/var/user/Library/Preferences";
  std::ifstream in(platform::rootPath(dir) / (suite + ".plist"));
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  auto json = nlohmann::json::parse(text.str(), nullptr, false);
  if (!json.is_object()) return std::nullopt;
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace hitchtrace
