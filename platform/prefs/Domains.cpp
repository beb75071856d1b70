/*
 * Builds each path on the one before it, from the effective user's home to the preferences
 * directory to the domain's file; domainFile joins the name as given, so isValidDomainName has to
 * be asked first.
 */
#include "platform/prefs/Domains.h"

#include <unistd.h>

#include <string>

#include "platform/root/Root.h"

namespace platform::prefs {

std::filesystem::path homeDirectory() { return rootPath(::geteuid() == 0 ? "/root" : "/var/user"); }

std::filesystem::path preferencesDirectory() { return homeDirectory() / "lumaro" / "preferences"; }

bool isValidDomainName(std::string_view domain) {
  // The explicit length 2 keeps the NUL in the searched set; without it the view would end at "/".
  return !domain.empty() && domain != "." && domain != ".." &&
         domain.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::filesystem::path domainFile(const std::filesystem::path& directory, std::string_view domain) {
  return directory / (std::string(domain) + ".plist");
}

std::filesystem::path domainFile(std::string_view domain) { return domainFile(preferencesDirectory(), domain); }

}  // namespace platform::prefs
