#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// Application records of installed apps (the home-screen shell's records,
// as this system's stand-in).
//
// The app registry is the folder "/var/containers/Bundle/Application" under
// the system root. Each installed app is a bundle folder "<Name>.app" in it,
// directly or one level down ("<container>/<Name>.app"), holding an
// "Info.plist" property list (JSON or binary form) whose
// "ZBBundleIdentifier" names the app. Lookups read the folder afresh.
// Safe to call from any thread.
namespace platform::apps {

inline constexpr const char* kZBBundleIdentifierKey = "ZBBundleIdentifier";
inline constexpr const char* kZBBundleURLTypesKey = "ZBBundleURLTypes";
inline constexpr const char* kZBBundleURLNameKey = "ZBBundleURLName";
inline constexpr const char* kZBBundleURLSchemesKey = "ZBBundleURLSchemes";

class ApplicationProxy {
 public:
  // The installed app with that bundle identifier, or nullopt.
  static std::optional<ApplicationProxy> applicationProxyForIdentifier(const std::string& bundleIdentifier);
  // Every installed app, in registry order.
  static std::vector<ApplicationProxy> allApplications();
  static std::string registryDirectory();

  const std::string& bundleIdentifier() const { return fBundleIdentifier; }
  // The bundle folder (absolute path).
  const std::string& bundleURL() const { return fBundleURL; }
  // "Info.plist" read now; nullopt when missing, unreadable or not a
  // dictionary.
  std::optional<Dictionary> infoDictionary() const;

 private:
  std::string fBundleIdentifier;
  std::string fBundleURL;
};

}  // namespace platform::apps
