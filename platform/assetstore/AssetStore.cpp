#include "platform/assetstore/AssetStore.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/core/PropertyList.h"
#include "platform/root/Root.h"

namespace fs = std::filesystem;

namespace platform::assets {
namespace {

std::string underscored(std::string type) {
  std::replace(type.begin(), type.end(), '.', '_');
  return type;
}

bool validType(const std::string& type) {
  return !type.empty() && type.find('/') == std::string::npos && type != "." && type != "..";
}

bool installed(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder / "AssetData", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().front() != '.') return true;
  return false;
}

struct Catalog {
  bool ok = true;
  std::string error;
  Array assets;
};

Catalog readCatalog(const std::string& type) {
  Catalog catalog;
  FileRead read = readFile(catalogFile(type), kMaxPropertyListFileBytes);
  if (read.status == ReadStatus::Missing) return catalog;
  DecodeResult decoded = read.ok() ? decodePropertyList(read.bytes) : DecodeResult{};
  if (!read.ok() || !decoded || !decoded.value.isDictionary()) {
    catalog.ok = false;
    catalog.error = !read.ok() ? read.error : decoded ? "the catalog is not a dictionary" : decoded.error;
    return catalog;
  }
  catalog.assets = decoded.value["assets"].arrayValue();
  return catalog;
}

bool matches(const Dictionary& attributes, const Dictionary& filters) {
  for (const auto& [key, wanted] : filters) {
    const Value* have = attributes.find(key);
    if (!have || !(*have == wanted)) return false;
  }
  return true;
}

bool wanted(int64_t state, uint32_t returnTypes) {
  switch (state) {
    case kAssetStateInstalled: return returnTypes & kAssetReturnInstalled;
    case kAssetStateObsolete: return returnTypes & kAssetReturnObsolete;
    default: return returnTypes & kAssetReturnCatalog;
  }
}

}  // namespace

std::string assetTypeDirectory(const std::string& type) {
  return (platform::rootPath("/var/Parcelbay/AssetsV2") / underscored(type)).string() + "/";
}

std::string catalogFile(const std::string& type) {
  return (platform::rootPath("/var/Parcelbay/Catalogs") / (underscored(type) + ".plist")).string();
}

AssetQueryResult queryAssets(const std::string& type, uint32_t returnTypes, const Dictionary& filters) {
  AssetQueryResult result;
  if (!validType(type)) {
    result.error = "invalid asset type";
    return result;
  }
  Catalog catalog = readCatalog(type);
  if (!catalog.ok) {
    result.error = catalog.error;
    return result;
  }
  fs::path directory = assetTypeDirectory(type);
  std::set<std::string> named;
  auto add = [&](AssetRecord record) {
    if (wanted(record.state, returnTypes) && matches(record.attributes, filters)) result.results.push_back(std::move(record));
  };
  for (const auto& entry : catalog.assets) {
    const std::string& id = entry["identifier"].stringValue();
    if (!validType(id) || named.count(id)) continue;
    named.insert(id);
    AssetRecord record;
    record.type = type;
    record.identifier = id;
    record.path = (directory / id).string();
    record.attributes = entry["attributes"].dictionaryValue();
    record.state = entry["state"].int64Value() == kAssetStateObsolete ? kAssetStateObsolete
                   : installed(record.path)                            ? kAssetStateInstalled
                                                                       : kAssetStateNotInstalled;
    add(std::move(record));
  }
  std::vector<std::string> local;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::string id = it->path().filename().string();
    if (id.front() != '.' && !named.count(id) && installed(it->path())) local.push_back(id);
  }
  std::sort(local.begin(), local.end());
  for (const auto& id : local) {
    AssetRecord record;
    record.type = type;
    record.identifier = id;
    record.path = (directory / id).string();
    record.state = kAssetStateInstalled;
    add(std::move(record));
  }
  result.ok = true;
  return result;
}

int purgeAsset(const AssetRecord& asset, std::string* error) {
  fs::path folder = asset.path;
  if (!validType(asset.type) || !validType(asset.identifier) ||
      folder != fs::path(assetTypeDirectory(asset.type)) / asset.identifier) {
    if (error) *error = "not an asset of the store";
    return EINVAL;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec && error) *error = ec.message();
  return ec ? ec.value() : 0;
}

int downloadCatalog(const std::string& type) { return validType(type) && readCatalog(type).ok ? 0 : 1; }

}  // namespace platform::assets
