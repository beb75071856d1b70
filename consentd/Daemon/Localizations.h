#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace consentd {

// The daemon's texts, looked up by key for the store front of the bag: the
// language from the bag's language tag, and the rest-of-world variant
// (key + "_ROW") first everywhere but in the storefronts "US" and "CA".
// The texts are the "Localizable" table of the Nodwell framework's bundle,
//   <root>/usr/lib/lumaro/private/Nodwell.fwk/<lang>.lproj/Localizable.json
// a property list (JSON object of key -> text). Class methods only; nothing
// is cached but the storefront list. Any thread.
class Localizations {
 public:
  // The text for the bag's storefront, the key itself when the table lacks
  // it, or nullopt when no language could be chosen.
  static std::optional<std::string> stringWithKey(const std::string& key);
  static std::optional<std::string> stringWithKey(const std::string& key, const std::optional<std::string>& countryCode,
                                                  const std::string& localeIdentifier);

  // The Nodwell framework's bundle folder.
  static std::filesystem::path bundlePath();
  // The device's current locale identifier ("de-DE"), from the process's
  // locale settings; "en-US" when none is set.
  static std::string currentLocaleIdentifier();
  // The first of `available` that suits the preference (exact, then by
  // dropping trailing subtags, then any region of the same language, then
  // the development language "en"), or nullopt.
  static std::optional<std::string> preferredLocalization(const std::vector<std::string>& available,
                                                          const std::string& preference);

 private:
  static const std::set<std::string>& countryCodes();
  static bool useROWKeyForCountryCode(const std::optional<std::string>& countryCode);
  static std::optional<std::string> stringWithKeyInTable(const std::string& key, const std::string& localeIdentifier);
};

}  // namespace consentd
