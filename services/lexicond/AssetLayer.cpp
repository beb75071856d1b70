#include "services/lexicond/AssetLayer.h"
#include "services/lexicond/Ascii.h"

#include <algorithm>
#include <cctype>

#include "services/lexicond/LanguageCodes.h"
#include "services/lexicond/LinguisticAssertions.h"
#include "services/lexicond/SharedPreferences.h"

namespace {

using lexicond::equalIgnoringCase;

constexpr int64_t kCompatibilityVersion = 11;
constexpr int64_t kVersionBeforeHistory = 5;  // assumed when none was ever stored

const std::string* stringAt(const platform::Value& dictionary, std::string_view key) {
  const platform::Value* value = dictionary.find(key);
  return value && value->isString() ? &value->stringValue() : nullptr;
}

// The string entries of an array value; nullopt when it is no array.
std::optional<StringList> stringsOf(const platform::Value* value) {
  if (!value || !value->isArray()) return std::nullopt;
  StringList out;
  for (const auto& entry : value->arrayValue()) {
    if (entry.isString()) out.push_back(entry.stringValue());
  }
  return out;
}

bool matches(std::string_view a, std::string_view b) { return CompareLanguageCode(a, b, nullptr); }

// A stored number of the platform's index type; nullopt for anything else
// and for negative numbers, which no version can be.
std::optional<int64_t> storedVersion(const std::optional<platform::Value>& value) {
  if (!value) return std::nullopt;
  int64_t version = 0;
  if (value->isInt()) {
    version = value->int64Value();
  } else if (value->isUInt()) {
    if (value->uint64Value() > uint64_t(INT64_MAX)) return INT64_MAX;
    version = int64_t(value->uint64Value());
  } else if (value->isDouble()) {
    double d = value->doubleValue();
    if (!(d >= 0) || d != double(int64_t(d))) return std::nullopt;
    version = int64_t(d);
  } else {
    return std::nullopt;
  }
  if (version < 0) return std::nullopt;
  return version;
}

}  // namespace

int64_t NXVJYGetDictionaryAssetCompatibilityVersion() { return kCompatibilityVersion; }
std::string NXVJYGetDictionaryAssetType() { return "com.orvane.Parcelbay.Wordhoard.dictionary2"; }
int NXVJYPrepareParcelbayQuery(const platform::Value&) { return 1; }
std::optional<std::vector<DictionaryAssetRecord>> NXVJYCreateDictionaryAssets(const platform::Value&) {
  return std::nullopt;
}
int _SetOrGetForceTransparentDownloadFlag(bool, int) { return 1; }
int NXVJYTransparentDownloadAllowed() { return 1; }
void NXVJYForceTransparentDownload(int) {}
void NXVJYDownloadDictionaryAsset(const ParcelbayAssetRef&, int) {}
void NXVJYPurgeDictionaryAsset(const ParcelbayAssetRef&) {}
void NXVJYSortAssetArrayByPriority(std::vector<DictionaryAssetRecord>&, const StringList&) {}
void NXVJYPrepareDefaultDictionaryAssets(const std::optional<StringList>&, const std::optional<StringList>&) {}
void NXVJYDictionaryAssetDonwloaded(const ParcelbayAssetRef&) {}
int64_t NXVJYGetAssetState(const ParcelbayAssetRef&) { return 1; }
std::optional<std::string> NXVJYCreateAssetInstalledURL(const ParcelbayAssetRef&) { return std::nullopt; }
std::optional<std::vector<DictionaryAssetRecord>> NXVJYCopyDictionaryAssetsList(const platform::Value&, bool) {
  return std::nullopt;
}
std::optional<std::vector<DictionaryAssetRecord>> NXVJYCreateLocalDictionaryAssets_ZYPHLINK() {
  return std::nullopt;
}
void NXVJYCreateDictionaryAssetsAsync_ZYPHLINK(const platform::Value&) {}
void NXVJYDownloadDictionaryAsset_ZYPHLINK(std::string_view, bool) {}
void NXVJYPurgeDictionaryAsset_ZYPHLINK(std::string_view) {}
void NXVJYPrepareDefaultDictionaryAssets_ZYPHLINK(const std::optional<StringList>&,
                                                  const std::optional<StringList>&) {}
std::optional<std::string> NXVJYCreateAssetInstalledURL_ZYPHLINK(std::string_view) { return std::nullopt; }
int64_t NXVJYGetAssetState_ZYPHLINK(std::string_view) { return 1; }
bool NXVCreateUserDictionariesDirectory_ZYPHLINK() { return false; }

const platform::Value* NXVJYGetAssetAttributes(const DictionaryAssetRecord* record) {
  if (!record || !record->attributes.isDictionary()) return nullptr;
  return &record->attributes;
}

ParcelbayAssetRef NXVJYGetAssetObj(const DictionaryAssetRecord* record) { return record ? record->asset : nullptr; }

bool NXVJYIsInstalledAsset(const DictionaryAssetRecord* record) {
  auto asset = NXVJYGetAssetObj(record);
  return asset && asset->wasLocal();
}

bool NXVJYIsDeletableAsset(const DictionaryAssetRecord* record) {
  auto asset = NXVJYGetAssetObj(record);
  return asset && asset->wasPurgeable();
}

std::optional<std::string> NXVJYGetAssetLanguage(const DictionaryAssetRecord* record) {
  const platform::Value* attributes = NXVJYGetAssetAttributes(record);
  if (!attributes) return std::nullopt;
  const std::string* language = stringAt(*attributes, "Language");
  if (!language) return std::nullopt;
  if (!equalIgnoringCase(*language, "en")) return *language;
  auto countries = stringsOf(attributes->find("Countries"));
  if (!countries) return std::string("en");
  if (std::find(countries->begin(), countries->end(), "US") != countries->end()) return std::string("en_US");
  return std::string("en_GB");
}

bool NXVJYIsLanguageDictionaryAsset(const DictionaryAssetRecord* record) {
  if (NXVJYGetAssetLanguage(record)) return true;
  const platform::Value* attributes = NXVJYGetAssetAttributes(record);
  if (!attributes) return false;
  const platform::Value* index = attributes->find("IndexLanguages");
  if (!index || !index->isArray() || index->size() < 2) return false;
  return std::none_of(index->arrayValue().begin(), index->arrayValue().end(),
                      [](const platform::Value& entry) { return entry.isString() && entry.stringValue() == "*"; });
}

int64_t NXVJYPreferredOrderOfDictionaryAssetAttributesForLanguages(const platform::Value* attributes,
                                                                  const StringList* preferredLanguages) {
  if (!attributes || !attributes->isDictionary() || !preferredLanguages || preferredLanguages->empty()) return -1;
  const DictionaryAssetRecord record{*attributes, nullptr};
  if (!NXVJYIsLanguageDictionaryAsset(&record)) {
    const std::string* identifier = stringAt(*attributes, "DictionaryIdentifier");
    return identifier && *identifier == kNXVOrvaneDictionaryIdentifier ? 1000 : -1;
  }
  const StringList& preferred = *preferredLanguages;
  if (auto language = NXVJYGetAssetLanguage(&record)) {
    std::optional<int64_t> base;
    for (size_t i = 0; i < preferred.size() && !base; ++i) {
      if (matches(preferred[i], *language)) {
        base = int64_t(20 * i);
      } else if (i == 0 && matches(preferred[0], "hi") && matches(*language, "en_GB")) {
        base = 10;
      }
    }
    if (!base) return -1;
    const std::string* type = stringAt(*attributes, "DictionaryType");
    if (type && equalIgnoringCase(*type, "Monolingual")) return *base;
    if (type && equalIgnoringCase(*type, "Bilingual")) return *base + 2;
    if (type && equalIgnoringCase(*type, "Thesaurus")) return *base | 1;
    return *base + 4;
  }
  auto index = stringsOf(attributes->find("IndexLanguages"));
  if (!index || index->empty()) return -1;
  auto matchesIndex = [&](const std::string& language) {
    return std::any_of(index->begin(), index->end(), [&](const std::string& entry) { return matches(language, entry); });
  };
  if (!matchesIndex(preferred[0]) || preferred.size() == 1) return -1;
  size_t count = 1;
  for (size_t i = 1; i < preferred.size(); ++i) {
    if (matchesIndex(preferred[i]) && ++count == index->size()) return 3;
  }
  return -1;
}

std::optional<std::vector<int64_t>> NXVJYCopyAndUpdateDictionaryCompatibilityVersionHistory() {
  auto stored = NXVCopySharedPreferenceValue(kNXVJYLastUsedCompatibilityVersionPrefKey, 0, nullptr);
  int64_t last = storedVersion(stored).value_or(kVersionBeforeHistory);
  if (last > kCompatibilityVersion - 1) return std::nullopt;
  std::optional<platform::Value> current;
  current.emplace(kCompatibilityVersion);
  NXVUpdateSharedPreferenceValue(kNXVJYLastUsedCompatibilityVersionPrefKey, current);
  std::vector<int64_t> history;
  for (int64_t version = last + 1; version <= kCompatibilityVersion; ++version) history.push_back(version);
  return history;
}

void NXVJYUpdateLinguisticData(std::optional<std::string_view> dictionaryIdentifier, const StringList* languages,
                               bool add) {
  if (!dictionaryIdentifier || !languages) return;
  if (add) {
    AddLinguisticDataAssetion(dictionaryIdentifier, languages);
  } else {
    RemoveLinguisticDataAssetion(dictionaryIdentifier, languages);
  }
}

void NXVJYUpdateLinguisticDataForDictionaryAssetAttribute(const platform::Value* attributes, bool add) {
  if (!attributes || !attributes->isDictionary()) return;
  const std::string* identifier = stringAt(*attributes, "DictionaryIdentifier");
  if (!identifier) return;
  std::optional<StringList> languages = stringsOf(attributes->find("IndexLanguages"));
  if (!languages) {
    const std::string* language = stringAt(*attributes, "Language");
    if (!language) return;
    languages = StringList{*language};
  }
  const DictionaryAssetRecord record{*attributes, nullptr};
  if (!NXVJYIsLanguageDictionaryAsset(&record)) return;
  NXVJYUpdateLinguisticData(*identifier, &*languages, add);
}
