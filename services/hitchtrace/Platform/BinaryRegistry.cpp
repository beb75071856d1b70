/*
 * Keeps one process-wide map from UUID to binary details, filled from decoded symbol chunks and
 * read by lookup. The public methods take the mutex before touching the map.
 */
#include "services/hitchtrace/Platform/BinaryRegistry.h"

namespace hitchtrace {

namespace {

// A missing key and a value of another type both give nullopt, so get() cannot throw a type error.
std::optional<std::string> stringField(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::mutex& BinaryRegistry::mutex() {
  // Never freed, so it stays usable while other statics are destroyed at exit.
  static std::mutex* m = new std::mutex();
  return *m;
}

// Does not lock; the caller must hold mutex().
std::map<std::string, BinaryInfo>& BinaryRegistry::binaries() {
  static auto* map = new std::map<std::string, BinaryInfo>();
  return *map;
}

void BinaryRegistry::addSymbolsFromHitchtrace(const nlohmann::json& symbols) {
  if (!symbols.is_object()) return;
  auto list = symbols.find("binaries");
  if (list == symbols.end() || !list->is_array()) return;
  std::lock_guard<std::mutex> lock(mutex());
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    auto uuid = stringField(entry, "uuid");
    if (!uuid) continue;
    // Replaces the whole record without merging: a field absent from the later entry becomes
    // empty.
    binaries()[*uuid] = BinaryInfo{stringField(entry, "name"), stringField(entry, "bundleIdentifier"),
                                   stringField(entry, "binaryVersion"),
                                   stringField(entry, "bundleVersion"),
                                   stringField(entry, "bundleShortVersion")};
  }
}

std::optional<BinaryInfo> BinaryRegistry::binaryForUUID(const std::string& uuid) {
  std::lock_guard<std::mutex> lock(mutex());
  auto it = binaries().find(uuid);
  if (it == binaries().end()) return std::nullopt;
  // Returns a copy, which stays valid after the lock is released and clear() runs.
  return it->second;
}

void BinaryRegistry::clear() {
  std::lock_guard<std::mutex> lock(mutex());
  binaries().clear();
}

}  // namespace hitchtrace
