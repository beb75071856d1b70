/*
 * Holds the fixed tables that turn store genres into category identifiers, and the two steps that
 * shape a store query. A platform first becomes a set of family bits, and the set then becomes the
 * entity and platform key of a single query. A set with several families yields only the first
 * match in a fixed order, so a caller reaches the others by clearing the bits already served and
 * asking again.
 */
#include "services/appgenred/WareportGenres.h"

namespace appgenred {

using namespace zh;

// Keys are decimal text, so a numeric genre has to be turned into a string before the lookup.
// Several genres share one category (6003 and 6010 are both travel), so the map can't be inverted.
// There are gaps, such as 6019: callers must be ready for a missing key.
const std::unordered_map<std::string, std::string>& WareportIDToDHIDCategoriesMap() {
  static const std::unordered_map<std::string, std::string> map = {
      {"6000", ZHCategoryIdentifierProductivity},       {"6001", ZHCategoryIdentifierReadingAndReference},
      {"6002", ZHCategoryIdentifierUtilities},          {"6003", ZHCategoryIdentifierTravel},
      {"6004", ZHCategoryIdentifierEntertainment},      {"6005", ZHCategoryIdentifierSocialNetworking},
      {"6006", ZHCategoryIdentifierReadingAndReference}, {"6007", ZHCategoryIdentifierProductivity},
      {"6008", ZHCategoryIdentifierCreativity},         {"6009", ZHCategoryIdentifierReadingAndReference},
      {"6010", ZHCategoryIdentifierTravel},             {"6011", ZHCategoryIdentifierEntertainment},
      {"6012", ZHCategoryIdentifierOther},              {"6013", ZHCategoryIdentifierHealthAndFitness},
      {"6014", ZHCategoryIdentifierGames},              {"6015", ZHCategoryIdentifierProductivity},
      {"6016", ZHCategoryIdentifierEntertainment},      {"6017", ZHCategoryIdentifierEducation},
      {"6018", ZHCategoryIdentifierReadingAndReference}, {"6020", ZHCategoryIdentifierHealthAndFitness},
      {"6021", ZHCategoryIdentifierReadingAndReference}, {"6022", ZHCategoryIdentifierReadingAndReference},
      {"6023", ZHCategoryIdentifierShoppingAndFood},    {"6024", ZHCategoryIdentifierShoppingAndFood},
      {"6025", ZHCategoryIdentifierGames},              {"6026", ZHCategoryIdentifierProductivity},
      {"6027", ZHCategoryIdentifierCreativity},
  };
  return map;
}

// These keys don't overlap those of the phone and tablet table, so a genre looked up in the wrong
// table is not found and can't give a wrong category. Games, for instance, is 12006 here and 6014
// there. 12009 has no entry.
const std::unordered_map<std::string, std::string>& dunboxWareportIDToDHIDCategoriesMap() {
  static const std::unordered_map<std::string, std::string> map = {
      {"12001", ZHCategoryIdentifierProductivity},       {"12002", ZHCategoryIdentifierProductivity},
      {"12003", ZHCategoryIdentifierEducation},          {"12004", ZHCategoryIdentifierEntertainment},
      {"12005", ZHCategoryIdentifierProductivity},       {"12006", ZHCategoryIdentifierGames},
      {"12007", ZHCategoryIdentifierHealthAndFitness},   {"12008", ZHCategoryIdentifierOther},
      {"12010", ZHCategoryIdentifierHealthAndFitness},   {"12011", ZHCategoryIdentifierEntertainment},
      {"12012", ZHCategoryIdentifierReadingAndReference}, {"12013", ZHCategoryIdentifierCreativity},
      {"12014", ZHCategoryIdentifierProductivity},       {"12015", ZHCategoryIdentifierReadingAndReference},
      {"12016", ZHCategoryIdentifierSocialNetworking},   {"12017", ZHCategoryIdentifierEntertainment},
      {"12018", ZHCategoryIdentifierTravel},             {"12019", ZHCategoryIdentifierUtilities},
      {"12020", ZHCategoryIdentifierCreativity},         {"12021", ZHCategoryIdentifierReadingAndReference},
      {"12022", ZHCategoryIdentifierCreativity},
  };
  return map;
}

// The result is a starting set from which queries are drawn: Lumaro and Bandora both give 2 | 4 =
// 6, one combined phone and tablet query.
uint32_t deviceFamilyForPlatform(int64_t platform) {
  switch (platform) {
    case ZHOSPlatformDunmere: return kFamilyDesktop;
    case ZHOSPlatformLumaro:
    case ZHOSPlatformBandora: return kFamilyPhone | kFamilyTablet;
    case ZHOSPlatformQuintor: return kFamilyTelevision;
    // Any other value, unknown ones included, starts with all four families: 1 | 2 | 4 | 8 = 15.
    default: return kFamilyDesktop | kFamilyPhone | kFamilyTablet | kFamilyTelevision;
  }
}

// Traced from 15: the phone and tablet query comes first; clearing 6 leaves 9, which gives
// desktop; clearing 1 leaves 8, which gives television; clearing 8 leaves 0, which gives nullopt
// and can end a loop.
std::optional<FamilyQuery> queryForFamily(uint32_t family) {
  const bool phone = family & kFamilyPhone, tablet = family & kFamilyTablet;
  // This has to come before the single-bit tests, or a set of 6 would match phone alone and the
  // tablet entity would be left out.
  if (phone && tablet) return FamilyQuery{"software,tavloSoftware", kStorePlatformLumaro};
  if (phone) return FamilyQuery{"software", kStorePlatformLumaro};
  if (tablet) return FamilyQuery{"tavloSoftware", kStorePlatformLumaro};
  if (family & kFamilyDesktop) return FamilyQuery{"dunboxSoftware", kStorePlatformDunmere};
  if (family & kFamilyTelevision) return FamilyQuery{"tvSoftware", kStorePlatformQuintor};
  return std::nullopt;
}

}  // namespace appgenred
