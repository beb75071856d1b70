#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "consentd/Mercuvo/PVMBagValue.h"
#include "consentd/Nodwell/KJError.h"
#include "platform/core/Value.h"

namespace consentd {

// The store's server configuration for one profile and version: a JSON
// object of key -> value in the file
//   <root>/var/db/mercuvo/bags/<profile>-<version>.json
// which must pass the configuration trust check (it says where credentials
// go). Only keys registered for the profile (PVMBagKeySet) are given, and
// only with their registered type. The file is read at each resolution, so
// a new bag takes effect at once.
//
// The encoder's key "trustedDomains" (an array of hosts, ".domain" for a
// domain and its hosts) and the hosts of the profile's URL values are the
// hosts that may receive credentials.
//
// Threads: every member may be called from any thread.
class PVMBag : public std::enable_shared_from_this<PVMBag> {
 public:
  // The bag of the profile and version, one object per pair for the process.
  static std::shared_ptr<PVMBag> bagForProfile(const std::string& profile, const std::string& profileVersion);

  const std::string& profile() const { return fProfile; }
  const std::string& profileVersion() const { return fVersion; }
  std::filesystem::path documentPath() const;

  // Value objects that resolve the key later (no file access here).
  PVMBagValue stringForKey(const std::string& key) const;
  PVMBagValue URLForKey(const std::string& key) const;
  PVMBagValue arrayForKey(const std::string& key) const;

  // Reads the key from the document now, checked against its registration
  // and the type asked for.
  std::optional<platform::Value> resolve(const std::string& key, PVMBagValueType type, KJError* error) const;

  // The host patterns that may receive credentials (see above), or nullopt
  // with the error when the document cannot be read.
  std::optional<std::vector<std::string>> credentialHostPatterns(KJError* error) const;

  PVMBag(std::string profile, std::string profileVersion);

 private:
  std::optional<platform::Value> readDocument(KJError* error) const;

  std::string fProfile;
  std::string fVersion;
};

}  // namespace consentd
