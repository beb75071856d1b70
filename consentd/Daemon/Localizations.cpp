#include "consentd/Daemon/Localizations.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "consentd/Daemon/NodwellBag.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/core/PropertyList.h"
#include "platform/root/Root.h"

namespace consentd {
namespace {

constexpr const char* kClass = "Localizations";
constexpr const char* kROWSuffix = "_ROW";

const platform::log::Handle& log() { return KJLogConfig::sharedDaemonConfig(); }

std::string normalized(std::string text) {
  std::replace(text.begin(), text.end(), '_', '-');
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

std::filesystem::path Localizations::bundlePath() {
  return platform::rootPath("/usr/lib/lumaro/private/Nodwell.fwk");
}

const std::set<std::string>& Localizations::countryCodes() {
  static const std::set<std::string> codes{"US", "CA"};
  return codes;
}

bool Localizations::useROWKeyForCountryCode(const std::optional<std::string>& countryCode) {
  return !countryCode || !countryCodes().contains(upper(*countryCode));
}

std::string Localizations::currentLocaleIdentifier() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string text = value;
    text = text.substr(0, text.find_first_of(".@"));
    if (text.empty() || text == "C" || text == "POSIX") break;
    std::replace(text.begin(), text.end(), '_', '-');
    return text;
  }
  return "en-US";
}

std::optional<std::string> Localizations::preferredLocalization(const std::vector<std::string>& available,
                                                                const std::string& preference) {
  if (available.empty()) return std::nullopt;
  std::string wanted = normalized(preference);
  while (!wanted.empty()) {
    for (const auto& language : available)
      if (normalized(language) == wanted) return language;
    size_t dash = wanted.rfind('-');
    if (dash == std::string::npos) break;
    wanted.resize(dash);
  }
  if (!wanted.empty()) {
    for (const auto& language : available) {
      std::string candidate = normalized(language);
      if (candidate.compare(0, wanted.size() + 1, wanted + "-") == 0) return language;
    }
  }
  for (const auto& language : available)
    if (normalized(language) == "en") return language;
  return std::nullopt;
}

std::optional<std::string> Localizations::stringWithKey(const std::string& key) {
  KJError error(0, "", "");
  std::optional<std::string> countryCode = NodwellBag::countryCode().stringValueWithError(&error);
  if (!countryCode)
    log().error("%{public}s: Failed to retreive country code bag key. Error: %{public}s", kClass,
                error.description().c_str());
  std::optional<std::string> localeIdentifier = NodwellBag::localeIdentifier().stringValueWithError(&error);
  if (!localeIdentifier) {
    log().error("%{public}s: Failed to retreive language bag key. Error: %{public}s", kClass,
                error.description().c_str());
    localeIdentifier = currentLocaleIdentifier();
  }
  return stringWithKey(key, countryCode, *localeIdentifier);
}

std::optional<std::string> Localizations::stringWithKey(const std::string& key,
                                                        const std::optional<std::string>& countryCode,
                                                        const std::string& localeIdentifier) {
  std::optional<std::string> text;
  if (useROWKeyForCountryCode(countryCode)) {
    std::string rowKey = key + kROWSuffix;
    text = stringWithKeyInTable(rowKey, localeIdentifier);
    if (text && *text != rowKey && *text != key) return text;
  }
  text = stringWithKeyInTable(key, localeIdentifier);
  if (text && *text != key) return text;
  log().error("%{public}s: Failed to retreive localized string", kClass);
  return text;
}

std::optional<std::string> Localizations::stringWithKeyInTable(const std::string& key,
                                                               const std::string& localeIdentifier) {
  std::vector<std::string> languages;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(bundlePath(), ec)) {
    if (entry.path().extension() == ".lproj" && entry.is_directory(ec)) languages.push_back(entry.path().stem());
  }
  std::sort(languages.begin(), languages.end());
  std::optional<std::string> language = preferredLocalization(languages, localeIdentifier);
  if (!language) {
    log().error("%{public}s: Failed to retreive language from bundle", kClass);
    return std::nullopt;
  }
  // A missing entry gives the key; the table's default value is "".
  platform::PropertyListRead table =
      platform::readPropertyList(bundlePath() / (*language + ".lproj") / "Localizable.json");
  if (!table.ok()) return key;
  const platform::Value* text = table.value.find(key);
  if (!text) return key;
  return text->isString() ? text->stringValue() : key;
}

}  // namespace consentd
