#pragma once

#include <filesystem>
#include <string_view>

// Where preference domains live.
//
// Each domain is one property-list file (JSON, PropertyList.h) named after
// the domain, in the preferences directory of the effective user:
//   "/root/Library/Preferences/<domain>.plist"       for root
//   "/var/user/Library/Preferences/<domain>.plist"   for any other user
// both under the system root (LUMARO_ROOT). The global domain, last in every
// search list, is the file of the domain named kGlobalDomain there.
namespace platform::prefs {

inline constexpr std::string_view kGlobalDomain = "global";

// The preferences directory of the effective user, under the system root.
std::filesystem::path preferencesDirectory();

// A domain name is a non-empty file name: no "/", no NUL, not "." or "..".
bool isValidDomainName(std::string_view domain);

// The file of `domain` in `directory`. The name must be valid.
std::filesystem::path domainFile(const std::filesystem::path& directory, std::string_view domain);
// The file of `domain` in preferencesDirectory().
std::filesystem::path domainFile(std::string_view domain);

}  // namespace platform::prefs
