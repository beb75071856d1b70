#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/apprecords/ApplicationProxy.h"
#include "platform/core/Value.h"

// The categories framework's constants and its category value, as this
// system's stand-in. Immutable data; safe from any thread.
namespace zh {

inline constexpr const char* ZHCategoryIdentifierProductivity = "com.orvane.categories.productivity";
inline constexpr const char* ZHCategoryIdentifierReadingAndReference = "com.orvane.categories.reading-and-reference";
inline constexpr const char* ZHCategoryIdentifierUtilities = "com.orvane.categories.utilities";
inline constexpr const char* ZHCategoryIdentifierTravel = "com.orvane.categories.travel";
inline constexpr const char* ZHCategoryIdentifierEntertainment = "com.orvane.categories.entertainment";
inline constexpr const char* ZHCategoryIdentifierSocialNetworking = "com.orvane.categories.social-networking";
inline constexpr const char* ZHCategoryIdentifierCreativity = "com.orvane.categories.creativity";
inline constexpr const char* ZHCategoryIdentifierOther = "com.orvane.categories.other";
inline constexpr const char* ZHCategoryIdentifierHealthAndFitness = "com.orvane.categories.health-and-fitness";
inline constexpr const char* ZHCategoryIdentifierGames = "com.orvane.categories.games";
inline constexpr const char* ZHCategoryIdentifierEducation = "com.orvane.categories.education";
inline constexpr const char* ZHCategoryIdentifierShoppingAndFood = "com.orvane.categories.shopping-and-food";

// Operating-system platforms of a store lookup.
enum ZHOSPlatform : int64_t {
  ZHOSPlatformUnknown = 0,
  ZHOSPlatformLumaro = 1,
  ZHOSPlatformDunmere = 2,
  ZHOSPlatformBandora = 3,
  ZHOSPlatformQuintor = 4,
};

// The Info.plist key of an app that belongs to another (a companion or an
// extension's app).
inline constexpr const char* kParentApplicationIdentifierKey = "ZBParentApplicationIdentifier";

inline constexpr const char* ZHErrorDomain = "ZHErrorDomain";
inline constexpr const char* ZHErrorKeyHTTPResponseData = "ZHErrorKeyHTTPResponseData";

// An error of the framework's domain (or a transfer error of another).
struct ZHError {
  std::string domain = ZHErrorDomain;
  int64_t code = 0;
  std::string description;
  platform::Dictionary userInfo;
};

// One app category. Archived with archive() and read back with unarchive()
// (a binary property list naming the class, refused when it names another).
class ZHCategory {
 public:
  explicit ZHCategory(std::string identifier) : fIdentifier(std::move(identifier)) {}

  const std::string& identifier() const { return fIdentifier; }
  // A stable hash of the category (FNV-1a of the identifier).
  uint64_t hash() const;
  bool operator==(const ZHCategory& other) const = default;

  // nullopt when the category cannot be archived.
  std::optional<platform::Bytes> archive() const;
  static std::optional<ZHCategory> unarchive(const platform::Bytes& bytes);

  // The installed app that an app record names as its parent in its
  // Info.plist (kParentApplicationIdentifierKey), or nullopt.
  static std::optional<std::string> parentAppBundleIdentifierForAppRecord(const platform::apps::ApplicationProxy& record);

 private:
  std::string fIdentifier;
};

}  // namespace zh
