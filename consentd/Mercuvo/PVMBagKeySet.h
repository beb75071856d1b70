#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace consentd {

// The value types a bag key is registered with.
enum class PVMBagValueType : int {
  kArray = 0,
  kBoolean = 1,
  kDouble = 2,
  kInteger = 3,
  kString = 4,
  kURL = 5,
  kDictionary = 6,
};
const char* bagValueTypeName(PVMBagValueType type);

// The keys, with their value types, that a client reads from a bag profile.
// A key set registered for a profile decides which keys its bag gives.
// Plain copyable data; registration is safe from any thread.
class PVMBagKeySet {
 public:
  using Entry = std::pair<std::string, PVMBagValueType>;

  const std::vector<Entry>& entries() const { return fEntries; }
  // The registered type of the key, or nullopt.
  std::optional<PVMBagValueType> typeOfKey(std::string_view key) const;

  // Adds the key set to what is registered for the profile and version
  // (keys already there keep their type).
  static void registerBagKeySet(const PVMBagKeySet& keySet, const std::string& profile,
                                const std::string& profileVersion);
  // What is registered for the profile and version (empty when nothing).
  static PVMBagKeySet registeredKeySet(const std::string& profile, const std::string& profileVersion);

 protected:
  std::vector<Entry> fEntries;
};

// A key set that grows.
class PVMMutableBagKeySet : public PVMBagKeySet {
 public:
  // Adds the key with its type; a key already in the set keeps its type.
  void addBagKey(std::string key, PVMBagValueType valueType);
  // Adds every key of the other set, in its order.
  void unionBagKeySet(const PVMBagKeySet& other);
};

}  // namespace consentd
