#pragma once

#include <filesystem>
#include <string_view>

// Where preference domains live.
//
// Each domain is one property-list file (JSON, PropertyList.h) named after
// the domain, in the preferences directory of the effective user, a folder of
// the system's own in that user's home directory:
//   "/root/lumaro/preferences/<domain>.plist"       for root
//   "/var/user/lumaro/preferences/<domain>.plist"   for any other user
// both under the system root (LUMARO_ROOT). The global domain, last in every
// search list, is the file of the domain named kGlobalDomain there.
namespace platform::prefs {

inline constexpr std::string_view kGlobalDomain = "global";

// The home directory of the effective user ("/root" for root, "/var/user"
// for any other user), under the system root.
std::filesystem::path homeDirectory();

// The preferences directory of the effective user, under the system root.
std::filesystem::path preferencesDirectory();

// A domain name is a non-empty file name: no "/", no NUL, not "." or "..".
bool isValidDomainName(std::string_view domain);

// The file of `domain` in `directory`. The name must be valid.
std::filesystem::path domainFile(const std::filesystem::path& directory, std::string_view domain);
// The file of `domain` in preferencesDirectory().
std::filesystem::path domainFile(std::string_view domain);

}  // namespace platform::prefs
