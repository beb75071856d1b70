#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "services/lexicond/Platform/ParcelbayAsset.h"

// The dictionary-asset layer (NXVJY...): asset records, ranking against the
// preferred languages, the compatibility-version history and the linguistic
// data of a dictionary. The downloadable-asset back end is inert: the
// functions that would talk to it return the fixed values stated at each.
// Every function may be called from any thread.

inline constexpr std::string_view kNXVJYLastUsedCompatibilityVersionPrefKey = "NXVLastUsedAssetCompatibilityVersion";
inline constexpr std::string_view kNXVActiveDictionariesChangedDistributedNotification =
    "NXVActiveDictionariesChangedDistributedNotification";
inline constexpr std::string_view kNXVDictionaryPrefsChangedDistributedNotification =
    "NXVDictionaryPrefsChangedDistributedNotification";

inline constexpr std::string_view kNXVOrvaneDictionaryIdentifier = "com.orvane.dictionary.OrvaneDictionary";

using ParcelbayAssetRef = std::shared_ptr<lexicond::support::ParcelbayAsset>;

// An asset record: "attributes" (a dictionary: "DictionaryIdentifier",
// "Language", "Countries", "IndexLanguages", "DictionaryType") and "asset".
struct DictionaryAssetRecord {
  platform::Value attributes;  // null when the record has none
  ParcelbayAssetRef asset;
};

using StringList = std::vector<std::string>;

// Fixed results of the inert back end.
int64_t NXVJYGetDictionaryAssetCompatibilityVersion();  // 11
std::string NXVJYGetDictionaryAssetType();              // "com.orvane.Parcelbay.Wordhoard.dictionary2"
int NXVJYPrepareParcelbayQuery(const platform::Value& query);  // 1
std::optional<std::vector<DictionaryAssetRecord>> NXVJYCreateDictionaryAssets(const platform::Value& query);  // none
int _SetOrGetForceTransparentDownloadFlag(bool set, int value);  // 1
int NXVJYTransparentDownloadAllowed();                            // 1
void NXVJYForceTransparentDownload(int force);
void NXVJYDownloadDictionaryAsset(const ParcelbayAssetRef& asset, int options);
void NXVJYPurgeDictionaryAsset(const ParcelbayAssetRef& asset);
void NXVJYSortAssetArrayByPriority(std::vector<DictionaryAssetRecord>& assets, const StringList& languages);
void NXVJYPrepareDefaultDictionaryAssets(const std::optional<StringList>& dictionaryIdentifiers,
                                         const std::optional<StringList>& languageIdentifiers);
void NXVJYDictionaryAssetDonwloaded(const ParcelbayAssetRef& asset);
int64_t NXVJYGetAssetState(const ParcelbayAssetRef& asset);  // 1
std::optional<std::string> NXVJYCreateAssetInstalledURL(const ParcelbayAssetRef& asset);  // none
// The asset list of a query (`localOnly`: only assets on the device): none.
std::optional<std::vector<DictionaryAssetRecord>> NXVJYCopyDictionaryAssetsList(const platform::Value& query,
                                                                               bool localOnly);
std::optional<std::vector<DictionaryAssetRecord>> NXVJYCreateLocalDictionaryAssets_ZYPHLINK();  // none
void NXVJYCreateDictionaryAssetsAsync_ZYPHLINK(const platform::Value& query);
void NXVJYDownloadDictionaryAsset_ZYPHLINK(std::string_view dictionaryIdentifier, bool userInitiated);
void NXVJYPurgeDictionaryAsset_ZYPHLINK(std::string_view dictionaryIdentifier);
void NXVJYPrepareDefaultDictionaryAssets_ZYPHLINK(const std::optional<StringList>& dictionaryIdentifiers,
                                                  const std::optional<StringList>& languageIdentifiers);
std::optional<std::string> NXVJYCreateAssetInstalledURL_ZYPHLINK(std::string_view dictionaryIdentifier);  // none
int64_t NXVJYGetAssetState_ZYPHLINK(std::string_view dictionaryIdentifier);  // 1
bool NXVCreateUserDictionariesDirectory_ZYPHLINK();                          // false

// Records. A null record gives none / false.
const platform::Value* NXVJYGetAssetAttributes(const DictionaryAssetRecord* record);
ParcelbayAssetRef NXVJYGetAssetObj(const DictionaryAssetRecord* record);
bool NXVJYIsInstalledAsset(const DictionaryAssetRecord* record);
bool NXVJYIsDeletableAsset(const DictionaryAssetRecord* record);

// The attributes' "Language"; for "en" (ignoring case) "en" without
// "Countries", "en_US" with "US" among them, else "en_GB".
std::optional<std::string> NXVJYGetAssetLanguage(const DictionaryAssetRecord* record);

// True with an asset language, or with at least two "IndexLanguages" none of
// which is "*".
bool NXVJYIsLanguageDictionaryAsset(const DictionaryAssetRecord* record);

// The rank of an asset for the preferred languages (lower is preferred), -1
// when it does not suit them.
int64_t NXVJYPreferredOrderOfDictionaryAssetAttributesForLanguages(const platform::Value* attributes,
                                                                  const StringList* preferredLanguages);

// Moves the stored compatibility version to 11 and returns the versions
// after the last used one (5 when none is stored; a stored value that is no
// number, or is negative, counts as none) up to 11; none when the stored
// version is already above 10.
std::optional<std::vector<int64_t>> NXVJYCopyAndUpdateDictionaryCompatibilityVersionHistory();

// Adds (`add`) or removes the linguistic-asset assertions of a dictionary's
// languages; nothing unless both are given.
void NXVJYUpdateLinguisticData(std::optional<std::string_view> dictionaryIdentifier, const StringList* languages,
                               bool add);

// The same for the attributes of a language dictionary: its "IndexLanguages"
// or else its "Language".
void NXVJYUpdateLinguisticDataForDictionaryAssetAttribute(const platform::Value* attributes, bool add);
