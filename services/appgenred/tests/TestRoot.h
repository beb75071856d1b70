/*
 * Gives a test its own directory tree by pointing LUMARO_ROOT at a new temporary directory, then
 * fills it with settings and app bundles as property lists. The variable belongs to the whole
 * process and the destructor clears it, so only one root should be alive at a time.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/PropertyList.h"
#include "platform/prefs/Domains.h"
#include "services/appgenred/AppgenredSettings.h"

namespace appgenred::testing {

// A temporary system root whose appgenred settings point at a store URL.
class TestRoot {
 public:
  TestRoot() {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/appgenred-XXXXXX";
    fPath = mkdtemp(pattern);
    setenv("LUMARO_ROOT", fPath.c_str(), 1);
  }
  ~TestRoot() {
    unsetenv("LUMARO_ROOT");
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(fPath, ec);
  }
  const std::filesystem::path& path() const { return fPath; }

  void setStore(const std::string& baseURL, const std::string& reachabilityURL = "http://127.0.0.1/") {
    auto file = platform::prefs::domainFile(kPreferencesDomain);
    std::filesystem::create_directories(file.parent_path());
    platform::writePropertyList(
        file, platform::Dictionary{{kLookupBaseURLKey, baseURL}, {kReachabilityTargetURLKey, reachabilityURL}});
  }

  // An installed app "<name>.app" (inside `container` when given).
  std::filesystem::path installApp(const std::string& name, const platform::Dictionary& info,
                                   std::optional<uint64_t> genre, const std::string& container = "") {
    auto dir = fPath / "var/containers/Bundle/Application";
    if (!container.empty()) dir /= container;
    dir /= name + ".app";
    std::filesystem::create_directories(dir);
    platform::writePropertyList(dir / "Info.plist", info);
    // Without a genre no metadata file is written at all.
    if (genre) platform::writePropertyList(dir / "SondrelMetadata.plist", platform::Dictionary{{"genreId", *genre}});
    return dir;
  }

 private:
  std::filesystem::path fPath;
};

}  // namespace appgenred::testing
