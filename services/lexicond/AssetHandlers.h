#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ipc/Message.h"
#include "services/lexicond/AssetLayer.h"

// Message handlers that answer dictionary-asset questions in reply
// dictionaries. Each returns 1 when the reply is to be sent, 0 when none is.
// The handlers may run on any thread; the asset cache is only touched with
// its mutex held.

int CreateDictionaryAssets(const platform::ipc::Message* ignored, const platform::Value& query, bool publish,
                           platform::ipc::Message* reply);
int DownloadDictionaryAssets(const platform::ipc::Message& request);
int PurgeDictionaryAssets(const platform::ipc::Message& request);
int CopyInstalledPathDictionaryAssets(const platform::ipc::Message& request, platform::ipc::Message* reply);
int GetStateDictionaryAssets(const platform::ipc::Message& request, platform::ipc::Message* reply);
int PrepareDefaultAssets(const platform::ipc::Message& request);
// Creates "<home>/Library/Dictionaries" (mode 0755); "result" is true only
// when this call created it.
int CreateUserDictionariesDirectory(const platform::ipc::Message* ignored, platform::ipc::Message* reply);

// The asset cache: dictionary identifier -> asset, made once. With `lock`
// true, locks its mutex and returns it; with false, unlocks it (the result
// is then not to be used).
using DictionaryAssetCache = std::map<std::string, ParcelbayAssetRef>;
DictionaryAssetCache& lexicond_asset_cache(bool lock);

// Snapshot entries ("attributes", "installedPath" when installed) of the
// assets of `query`; with `publish` the cache is refilled from them. None
// without `publish` or without assets.
std::optional<platform::Array> lexicond_asset_snapshot(const platform::Value& query, bool publish);
// The same over a given asset list (what the back end answered).
std::optional<platform::Array> lexicond_asset_snapshot_of(
    const std::optional<std::vector<DictionaryAssetRecord>>& assets, bool publish);

// The cached asset of the request's "dictionaryID" (the cache is filled first
// when empty), or nullptr.
ParcelbayAssetRef lexicond_asset_for_message(const platform::ipc::Message& request);

// "<home>/Library/Dictionaries" of the current user, under the system root.
std::string UserDictionariesDirectory();
