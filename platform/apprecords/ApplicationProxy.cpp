#include "platform/apprecords/ApplicationProxy.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/core/PropertyList.h"
#include "platform/root/Root.h"

namespace fs = std::filesystem;

namespace platform::apps {
namespace {

std::optional<Dictionary> readInfo(const fs::path& bundle) {
  FileRead read = readFile(bundle / "Info.plist", kMaxPropertyListFileBytes);
  if (!read.ok()) return std::nullopt;
  DecodeResult decoded = decodePropertyList(read.bytes);
  if (!decoded || !decoded.value.isDictionary()) return std::nullopt;
  return decoded.value.dictionaryValue();
}

bool isBundle(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.path().extension() == ".app" && entry.is_directory(ec);
}

std::vector<fs::path> bundles() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(ApplicationProxy::registryDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
    if (isBundle(*it)) {
      out.push_back(it->path());
      continue;
    }
    std::error_code inner;
    if (!it->is_directory(inner)) continue;
    for (fs::directory_iterator sub(it->path(), inner), subEnd; !inner && sub != subEnd; sub.increment(inner))
      if (isBundle(*sub)) out.push_back(sub->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::string ApplicationProxy::registryDirectory() {
  return platform::rootPath("/var/containers/Bundle/Application").string();
}

std::vector<ApplicationProxy> ApplicationProxy::allApplications() {
  std::vector<ApplicationProxy> apps;
  for (const auto& bundle : bundles()) {
    auto info = readInfo(bundle);
    if (!info) continue;
    const Value* id = info->find(kZBBundleIdentifierKey);
    if (!id || !id->isString() || id->stringValue().empty()) continue;
    ApplicationProxy proxy;
    proxy.fBundleIdentifier = id->stringValue();
    proxy.fBundleURL = bundle.string();
    apps.push_back(std::move(proxy));
  }
  return apps;
}

std::optional<ApplicationProxy> ApplicationProxy::applicationProxyForIdentifier(const std::string& bundleIdentifier) {
  for (auto& app : allApplications())
    if (app.fBundleIdentifier == bundleIdentifier) return app;
  return std::nullopt;
}

std::optional<Dictionary> ApplicationProxy::infoDictionary() const { return readInfo(fBundleURL); }

}  // namespace platform::apps
