#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

// The downloadable-asset store (Parcelbay), as this system's stand-in.
//
// Layout under the system root, per asset type T (with "." written "_" in
// folder names, "com.orvane.Parcelbay.Font7" -> "com_orvane_Parcelbay_Font7"):
//   /var/Parcelbay/AssetsV2/<T_>/<asset identifier>/AssetData/...  installed assets
//   /var/Parcelbay/Catalogs/<T_>.plist                             the catalog
// The catalog is a property list {"assets": [{"identifier": string,
// "state": integer (optional), "attributes": dictionary}, ...]}; it names
// what the store knows of a type, installed or not. An asset whose folder
// holds a non-empty "AssetData" is installed; a catalog state of 3 marks an
// obsolete asset whatever is on disk.
//
// Every function reads the folders afresh; safe from any thread.
namespace platform::assets {

enum AssetState : int64_t {
  kAssetStateNotInstalled = 1,
  kAssetStateInstalled = 2,
  kAssetStateObsolete = 3,
};

// Return types of a query, as a mask: installed assets (1), catalog entries
// that are not installed (2), obsolete assets (4). 6: what the catalog
// offers and what it has retired.
enum AssetReturnTypes : uint32_t {
  kAssetReturnInstalled = 1,
  kAssetReturnCatalog = 2,
  kAssetReturnObsolete = 4,
};

struct AssetRecord {
  std::string type;
  std::string identifier;
  int64_t state = kAssetStateNotInstalled;
  std::string path;  // the asset's folder (also for assets not installed)
  Dictionary attributes;
};

struct AssetQueryResult {
  bool ok = false;
  std::string error;  // why the query failed (a damaged catalog)
  std::vector<AssetRecord> results;
};

// The folder of a type's installed assets, with one trailing "/".
std::string assetTypeDirectory(const std::string& type);
std::string catalogFile(const std::string& type);

// The assets of `type` whose attributes hold every key of `filters` with an
// equal string value, of the kinds in `returnTypes`; catalog order first,
// then installed assets the catalog does not name, by identifier.
AssetQueryResult queryAssets(const std::string& type, uint32_t returnTypes, const Dictionary& filters = {});
// Removes an asset's folder; 0 on success (also when nothing was there),
// otherwise an errno, with `error` saying why.
int purgeAsset(const AssetRecord& asset, std::string* error = nullptr);
// A discretionary catalog download: the stand-in has no server, so this
// only checks the local catalog. 0 when it is readable (or absent: nothing
// to update), 1 when it is damaged.
int downloadCatalog(const std::string& type);

}  // namespace platform::assets
