#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "services/appgenred/Categories/ZHCategories.h"

// The store's genre identifiers and device families. Immutable tables built
// once; safe from any thread.
namespace appgenred {

// Device families of store queries (a bit set).
inline constexpr uint32_t kFamilyDesktop = 1;
inline constexpr uint32_t kFamilyPhone = 2;
inline constexpr uint32_t kFamilyTablet = 4;
inline constexpr uint32_t kFamilyTelevision = 8;

inline constexpr const char* kStorePlatformLumaro = "ZHStorePlatformLumaro";
inline constexpr const char* kStorePlatformDunmere = "ZHStorePlatformDunmere";
inline constexpr const char* kStorePlatformQuintor = "ZHStorePlatformQuintor";

// Phone and tablet store genre (decimal) -> category identifier.
const std::unordered_map<std::string, std::string>& WareportIDToDHIDCategoriesMap();
// Desktop store genre -> category identifier.
const std::unordered_map<std::string, std::string>& dunboxWareportIDToDHIDCategoriesMap();

// The family a lookup platform starts with.
uint32_t deviceFamilyForPlatform(int64_t platform);

// The "entity" value and the reply's platform key of a family; nullopt when
// the family has none of the bits.
struct FamilyQuery {
  std::string entity;
  std::string platformKey;
};
std::optional<FamilyQuery> queryForFamily(uint32_t family);

}  // namespace appgenred
