#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The sample-analysis binary registry: what is known of the binaries seen in
// traces, by UUID. Process-wide; safe from any thread.
namespace hitchtrace {

struct BinaryInfo {
  std::optional<std::string> name;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> binaryVersion;
  std::optional<std::string> bundleVersion;
  std::optional<std::string> bundleShortVersion;
};

class BinaryRegistry {
 public:
  // Takes the decoded property list of a symbols chunk ({"binaries": [...]},
  // see TraceFormat.h); entries without a string "uuid" are skipped, and a
  // later entry for a UUID replaces an earlier one.
  static void addSymbolsFromHitchtrace(const nlohmann::json& symbols);
  static std::optional<BinaryInfo> binaryForUUID(const std::string& uuid);
  static void clear();

 private:
  static std::mutex& mutex();
  static std::map<std::string, BinaryInfo>& binaries();
};

}  // namespace hitchtrace
