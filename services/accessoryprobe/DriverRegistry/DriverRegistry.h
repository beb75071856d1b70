#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// The driver registry (the kernel's tree of driver services), as this
// system's stand-in: entries with a registry name, a class name, properties
// and a parent, in one plane. Tests fill the shared registry; lookups are
// safe from any thread.
namespace drv {

using Service = uint32_t;  // 0 names no service
inline constexpr Service kNoService = 0;
inline constexpr const char* kDefaultPlane = "DrvDeviceTree";

// Matching-dictionary keys: by class, by registry name, and the property
// match (a dictionary of property -> value that a service must hold).
inline constexpr const char* kClassMatchKey = "DrvClassMatch";
inline constexpr const char* kNameMatchKey = "DrvEntryNameMatch";
inline constexpr const char* kPropertyMatchKey = "DrvNameMatch";

struct Entry {
  std::string name;
  std::string className;
  platform::Dictionary properties;
  Service parent = kNoService;
};

class Registry {
 public:
  static Registry& shared();

  Service add(Entry entry);
  void clear();

  // Services matching the dictionary, in registry order.
  std::vector<Service> matching(const platform::Dictionary& match) const;
  // A property of a service; the registry name answers "name" when the
  // service has no such property. nullopt when missing.
  std::optional<platform::Value> property(Service service, const std::string& key) const;
  // All services of a plane below its root, depth first.
  std::vector<Service> walk(const std::string& plane) const;
  bool knownPlane(const std::string& plane) const;

 private:
  mutable std::mutex fMutex;
  std::vector<Entry> fEntries;  // service n is fEntries[n - 1]
};

// Matching dictionaries (nullopt for an empty name, as the platform gives
// none then).
std::optional<platform::Dictionary> serviceMatching(const std::string& className);
std::optional<platform::Dictionary> serviceNameMatching(const std::string& name);

}  // namespace drv
