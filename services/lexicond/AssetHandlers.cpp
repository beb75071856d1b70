#include "services/lexicond/AssetHandlers.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "platform/core/PropertyList.h"
#include "platform/prefs/Domains.h"
#include "services/lexicond/FileUtilities.h"

namespace {

constexpr size_t kMaxInstalledPathBytes = 254;

struct AssetCache {
  std::mutex mutex;
  DictionaryAssetCache assets;  // guarded by mutex
};

AssetCache& cache() {
  static AssetCache* made = new AssetCache;  // made once, kept for the process
  return *made;
}

std::optional<StringList> stringList(const platform::ipc::Message& request, std::string_view key) {
  const platform::Value* value = request.value(key);
  if (!value || !value->isArray()) return std::nullopt;
  StringList out;
  for (const auto& entry : value->arrayValue()) {
    if (entry.isString()) out.push_back(entry.stringValue());
  }
  return out;
}

}  // namespace

DictionaryAssetCache& lexicond_asset_cache(bool lock) {
  AssetCache& c = cache();
  if (lock) {
    c.mutex.lock();
  } else {
    c.mutex.unlock();
  }
  return c.assets;
}

std::optional<platform::Array> lexicond_asset_snapshot_of(
    const std::optional<std::vector<DictionaryAssetRecord>>& assets, bool publish) {
  if (!assets || !publish) return std::nullopt;
  platform::Array list;
  DictionaryAssetCache& cached = lexicond_asset_cache(true);
  cached.clear();
  for (const auto& record : *assets) {
    const platform::Value* attributes = NXVJYGetAssetAttributes(&record);
    platform::Dictionary entry;
    entry.set("attributes", attributes ? *attributes : platform::Value::emptyDictionary());
    if (auto url = NXVJYCreateAssetInstalledURL(record.asset)) {
      if (auto path = CopyFileObjectIdentifierAtURL(*url)) entry.set("installedPath", platform::Value(*path));
    }
    list.push_back(platform::Value(std::move(entry)));
    if (attributes) {
      const platform::Value* identifier = attributes->find("DictionaryIdentifier");
      if (identifier && identifier->isString()) cached[identifier->stringValue()] = record.asset;
    }
  }
  lexicond_asset_cache(false);
  if (list.empty()) return std::nullopt;
  return list;
}

std::optional<platform::Array> lexicond_asset_snapshot(const platform::Value& query, bool publish) {
  return lexicond_asset_snapshot_of(NXVJYCopyDictionaryAssetsList(query, !publish), publish);
}

ParcelbayAssetRef lexicond_asset_for_message(const platform::ipc::Message& request) {
  DictionaryAssetCache* cached = &lexicond_asset_cache(true);
  if (cached->empty()) {
    lexicond_asset_cache(false);
    lexicond_asset_snapshot(platform::Value(int64_t(1)), true);
    cached = &lexicond_asset_cache(true);
  }
  ParcelbayAssetRef asset;
  if (const std::string* identifier = request.string("dictionaryID")) {
    if (auto found = cached->find(*identifier); found != cached->end()) asset = found->second;
  }
  lexicond_asset_cache(false);
  return asset;
}

int CreateDictionaryAssets(const platform::ipc::Message*, const platform::Value& query, bool publish,
                           platform::ipc::Message* reply) {
  auto list = lexicond_asset_snapshot(query, publish);
  if (publish && list && reply) {
    auto encoded = platform::encodePropertyList(platform::Value(std::move(*list)), platform::PropertyListFormat::Binary);
    if (encoded.ok()) reply->setData("result", encoded.bytes);
  }
  return publish ? 1 : 0;
}

int DownloadDictionaryAssets(const platform::ipc::Message& request) {
  auto asset = lexicond_asset_for_message(request);
  if (!asset) return 0;
  NXVJYForceTransparentDownload(request.boolean("userInitiatedDownload") ? 1 : 0);
  NXVJYDownloadDictionaryAsset(asset, 0);
  NXVJYForceTransparentDownload(0);
  return 0;
}

int PurgeDictionaryAssets(const platform::ipc::Message& request) {
  if (auto asset = lexicond_asset_for_message(request)) NXVJYPurgeDictionaryAsset(asset);
  return 0;
}

int CopyInstalledPathDictionaryAssets(const platform::ipc::Message& request, platform::ipc::Message* reply) {
  auto asset = lexicond_asset_for_message(request);
  if (!asset) return 1;
  auto url = NXVJYCreateAssetInstalledURL(asset);
  auto path = url ? CopyFileObjectIdentifierAtURL(*url) : std::nullopt;
  if (path && path->size() <= kMaxInstalledPathBytes && reply) reply->set("result", platform::Value(*path));
  return 1;
}

int GetStateDictionaryAssets(const platform::ipc::Message& request, platform::ipc::Message* reply) {
  auto asset = lexicond_asset_for_message(request);
  if (asset && reply) reply->set("result", platform::Value(int64_t(NXVJYGetAssetState(asset))));
  return 1;
}

int PrepareDefaultAssets(const platform::ipc::Message& request) {
  const bool byDictionary = request.contains("dictionaryIDs");
  auto list = stringList(request, byDictionary ? "dictionaryIDs" : "languageIDs");
  if (!list || list->empty()) return 0;
  if (byDictionary) {
    NXVJYPrepareDefaultDictionaryAssets(*list, std::nullopt);
  } else {
    NXVJYPrepareDefaultDictionaryAssets(std::nullopt, *list);
  }
  return 0;
}

std::string UserDictionariesDirectory() {
  return (platform::prefs::homeDirectory() / "Library" / "Dictionaries").string();
}

int CreateUserDictionariesDirectory(const platform::ipc::Message*, platform::ipc::Message* reply) {
  bool created = ::mkdir(UserDictionariesDirectory().c_str(), 0755) == 0;
  if (reply) reply->set("result", platform::Value(created));
  return 1;
}
