#include "services/lexicond/LanguageCodes.h"
#include "services/lexicond/Ascii.h"

#include <unicode/localebuilder.h>
#include <unicode/localematcher.h>
#include <unicode/locid.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <vector>

namespace {

using lexicond::equalIgnoringCase;

// The Latin-script languages, duplicates as the list has always had them.
const std::vector<std::string_view>& latinScriptLanguages() {
  static const std::vector<std::string_view>* list = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    list = new std::vector<std::string_view>{
        "en", "fr", "de", "it", "es", "pt", "nl", "da", "sv", "nb", "nn", "af", "is", "fo", "fy", "lb",
        "ca", "eo", "gl", "ht", "la", "na", "oc", "rm", "sc", "wa", "br", "cy", "ga", "gd", "gv", "kw",
        "sq", "bs", "hr", "cs", "hu", "pl", "ro", "sr", "sk", "sl", "fi", "et", "lv", "lt", "se", "eu",
        "mt", "tr", "az", "ba", "ce", "kk", "ky", "ku", "tg", "tt", "tk", "ug", "uz", "mn", "bi", "ce",
        "fj", "ha", "hi", "hm", "id", "il", "jv", "ma", "mi", "ms", "su", "tl", "te", "tp", "to", "vi",
        "za", "aa", "ak", "bm", "ee", "ff", "ha", "ig", "kg", "ki", "kr", "lg", "ln", "lu", "mg", "mo",
        "nr", "ns", "ny", "om", "rn", "rw", "sn", "so", "st", "ss", "sw", "tn", "ts", "tz", "wo", "xh",
        "yo", "zu", "ay", "cr", "gn", "iu", "kl", "nv", "oj", "qu", "en-US", "en-GB"};
  });
  return *list;
}

struct Components {
  std::string language, country, script;
};

std::optional<std::string> canonicalIdentifier(std::string_view code) {
  std::string input(code);
  std::array<char, ULOC_FULLNAME_CAPACITY> buffer{};
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = uloc_canonicalize(input.c_str(), buffer.data(), int32_t(buffer.size()), &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0) return std::nullopt;
  return std::string(buffer.data(), size_t(length));
}

Components components(const std::string& identifier) {
  Components out;
  std::array<char, ULOC_FULLNAME_CAPACITY> buffer{};
  auto read = [&](int32_t (*get)(const char*, char*, int32_t, UErrorCode*)) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = get(identifier.c_str(), buffer.data(), int32_t(buffer.size()), &status);
    return U_SUCCESS(status) && length > 0 ? std::string(buffer.data(), size_t(length)) : std::string();
  };
  out.language = read(uloc_getLanguage);
  out.country = read(uloc_getCountry);
  out.script = read(uloc_getScript);
  return out;
}

Components adjusted(const std::string& identifier) {
  Components c = components(identifier);
  if (c.language == "zh" && c.script.empty()) {
    if (equalIgnoringCase(c.country, "CN")) c.script = "Hans";
    if (equalIgnoringCase(c.country, "TW")) c.script = "Hant";
  }
  if (c.language == "en" && !c.country.empty()) {
    if (auto preferred = CopyPreferredEnglishLanguage(identifier)) c = components(*preferred);
  }
  if (c.language == "nb" || c.language == "nn") c.language = "no";
  return c;
}

}  // namespace

bool CompareLanguageCode(std::optional<std::string_view> a, std::optional<std::string_view> b,
                         int* languageMatched) {
  if (!a || !b) return false;
  if (equalIgnoringCase(*a, *b) || *a == "*" || *b == "*") {
    if (languageMatched) *languageMatched = 1;
    return true;
  }
  if (languageMatched) *languageMatched = 0;
  auto first = canonicalIdentifier(*a), second = canonicalIdentifier(*b);
  if (!first || !second) return false;
  Components x = adjusted(*first), y = adjusted(*second);
  if (x.language.empty() || y.language.empty() || !equalIgnoringCase(x.language, y.language)) return false;
  if (languageMatched) *languageMatched = 1;
  if (!x.script.empty() && !y.script.empty()) return equalIgnoringCase(x.script, y.script);
  if (!x.script.empty() || !y.script.empty()) return false;
  if (!x.country.empty() && !y.country.empty()) return equalIgnoringCase(x.country, y.country);
  return true;
}

std::optional<std::string> CopyPreferredEnglishLanguage(std::string_view localeIdentifier) {
  // The locale ID parser takes "_" and "-" alike ("en_AU", "en-AU").
  std::string identifier(localeIdentifier);
  icu::Locale desired(identifier.c_str());
  if (desired.isBogus()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  if (std::string_view(desired.getCountry()).size() > 0) {
    icu::LocaleBuilder builder;
    builder.setLocale(desired).setLanguage("en");
    status = U_ZERO_ERROR;
    icu::Locale english = builder.build(status);
    if (U_FAILURE(status)) return std::nullopt;
    desired = english;
  }
  const icu::Locale supported[] = {icu::Locale("en", "US"), icu::Locale("en", "GB")};
  status = U_ZERO_ERROR;
  icu::LocaleMatcher matcher = icu::LocaleMatcher::Builder()
                                   .setSupportedLocales(std::begin(supported), std::end(supported))
                                   .setNoDefaultLocale()
                                   .build(status);
  if (U_FAILURE(status)) return std::nullopt;
  const icu::Locale* best = matcher.getBestMatch(desired, status);
  if (U_FAILURE(status) || !best) return std::nullopt;
  return std::string(best->getLanguage()) + "_" + best->getCountry();
}

std::optional<std::string> GetScriptForLanguage(std::string_view code) {
  static constexpr std::pair<std::string_view, std::string_view> kFixed[] = {
      {"ja", "Jpan"}, {"ko", "Kore"}, {"zh-Hans", "Hans"}, {"zh-Hant", "Hant"}};
  for (const auto& [language, script] : kFixed) {
    if (equalIgnoringCase(code, language)) return std::string(script);
  }
  if (IsLatinScriptLanguage(code)) return std::string("Latn");
  return std::nullopt;
}

bool IsLatinScriptLanguage(std::string_view code) {
  const auto& list = latinScriptLanguages();
  return std::find(list.begin(), list.end(), code) != list.end();
}
