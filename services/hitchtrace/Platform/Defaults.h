#pragma once

#include <optional>
#include <string>

// Reads one string value of a defaults suite of the effective user: the
// preference file "/var/root/Library/Preferences/<suite>.plist" (root) or
// "/var/user/Library/Preferences/<suite>.plist" under the system root, a JSON
// object. Nothing when the suite, the key or a string value is absent.
namespace hitchtrace {

std::optional<std::string> defaultsString(const std::string& suite, const std::string& key);

}  // namespace hitchtrace
