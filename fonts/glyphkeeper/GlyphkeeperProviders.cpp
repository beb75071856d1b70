// Provider records, suspension, the subscription report, cache-info access
// and the update bracket.
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "fonts/glyphkeeper/Glyphkeeper.h"
#include "fonts/glyphkeeper/GlyphkeeperInternal.h"
#include "fonts/glyphkeeper/Shared/FontConstants.h"
#include "fonts/glyphkeeper/Shared/FontFolders.h"
#include "platform/apprecords/ApplicationProxy.h"
#include "platform/clock/Clock.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/GlyphcastDaemonManager.h"
#include "platform/fontframework/PropertyListFile.h"
#include "platform/fontframework/VJFont.h"
#include "platform/root/Root.h"

namespace fs = std::filesystem;
using namespace glyphcast;
using namespace platform::fonts;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace glyphkeeper {
namespace internal {

std::recursive_mutex& stateMutex() {
  static std::recursive_mutex* mutex = new std::recursive_mutex();
  return *mutex;
}

namespace {
// Locks and delivery scopes this thread is inside, and the store whose
// pending deletions it is to deliver when it leaves the last of them.
thread_local int tHeld = 0;
thread_local platform::prefs::Store* tDelivery = nullptr;

void leave() {
  if (--tHeld > 0 || tDelivery == nullptr) return;
  platform::prefs::Store* prefs = std::exchange(tDelivery, nullptr);
  Glyphkeeper(*prefs, GlyphkeeperClient{}).deliverPendingDeletions();
}
}  // namespace

StateLock::StateLock(std::recursive_mutex& mutex) : fMutex(mutex) {
  fMutex.lock();
  ++tHeld;
}

StateLock::~StateLock() {
  fMutex.unlock();
  leave();
}

DeliveryScope::DeliveryScope() { ++tHeld; }

DeliveryScope::~DeliveryScope() { leave(); }

void deliverAfterLock(platform::prefs::Store& prefs) {
  tDelivery = &prefs;
  if (tHeld == 0) {
    ++tHeld;
    leave();
  }
}

std::string pathOfURL(const Value& url) {
  if (!url.isString()) return {};
  std::optional<std::string> path = pathFromFileURL(url.stringValue());
  if (!path) return {};
  return fs::path(*path).lexically_normal().string();
}

Value fileURL(const std::string& path) { return Value(fileURLString(path)); }

double now() { return platform::clock::calendarSeconds(); }

}  // namespace internal

using internal::StateLock;
using internal::stateMutex;

namespace {

// Depth of nested update brackets; guarded by the state lock.
int gUpdateDepth = 0;

std::string trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool hasPathPrefix(const std::string& path, const std::string& folder) {
  std::string prefix = folder + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

Glyphkeeper::Glyphkeeper(platform::prefs::Store& prefs, GlyphkeeperClient client)
    : fPrefs(prefs), fClient(std::move(client)) {}

std::optional<Dictionary> Glyphkeeper::preferenceDictionary(const char* key) const {
  std::optional<Value> value = fPrefs.value(key);
  if (!value || !value->isDictionary()) return std::nullopt;  // a wrong type reads as absent
  return value->dictionaryValue();
}

bool Glyphkeeper::writePreference(const char* key, Value value) {
  bool stored = fPrefs.setValue(key, std::move(value));
  return fPrefs.synchronize() && stored;
}

bool Glyphkeeper::currentConnectionHasFontProviderEntitlement(std::string* signingIdentifier) const {
  if (!fClient.hasSigningInformation || !fClient.userFontsEntitlement) return false;
  const Value& value = *fClient.userFontsEntitlement;
  if (!value.isArray()) return false;
  for (const auto& item : value.arrayValue()) {
    if (item.isString() && item.stringValue() == "system-installation") {
      if (signingIdentifier) *signingIdentifier = fClient.signingIdentifier;
      return true;
    }
  }
  return false;
}

bool Glyphkeeper::mayActFor(const std::string& identifier) const {
  if (currentConnectionHasFullAccessEntitlement()) return true;
  std::string own;
  return currentConnectionHasFontProviderEntitlement(&own) && own == identifier;
}

bool Glyphkeeper::isKnownFontProvider(const std::string& identifier) const {
  auto hash = preferenceDictionary("hash");
  return hash && hash->contains(identifier);
}

std::optional<Array> Glyphkeeper::knownFontProviderIdentifiers() const {
  auto hash = preferenceDictionary("hash");
  if (!hash) return std::nullopt;
  Array keys;
  for (const auto& [key, value] : *hash) keys.push_back(Value(key));
  return keys;
}

std::optional<Array> Glyphkeeper::knownFontProviders() {
  StateLock lock(stateMutex());
  return knownFontProviderIdentifiers();
}

std::string Glyphkeeper::FontProviderDirectoryURL(const std::optional<std::string>& identifier) {
  std::string userFonts = trimmed(VJFontCopyUserFontsDirectoryURL());
  if (!identifier) return userFonts;
  Dictionary hash = preferenceDictionary("hash").value_or(Dictionary{});
  const Value* name = hash.find(*identifier);
  std::string directoryName;
  if (name && name->isString() && !name->stringValue().empty() &&
      name->stringValue().find('/') == std::string::npos && name->stringValue() != "." &&
      name->stringValue() != "..") {
    directoryName = name->stringValue();
  } else {
    directoryName = NewUUIDString();
    hash.set(*identifier, Value(directoryName));
    writePreference("hash", Value(std::move(hash)));
  }
  return (fs::path(userFonts) / "FontFiles" / directoryName).string();
}

std::optional<std::string> Glyphkeeper::FontProviderIdentifierForDirectoryName(const std::string& name) const {
  auto hash = preferenceDictionary("hash");
  if (!hash) return std::nullopt;
  for (const auto& [identifier, directory] : *hash)
    if (directory.isString() && directory.stringValue() == name) return identifier;
  return std::nullopt;
}

std::string Glyphkeeper::directoryNameFromIdentifier(const std::optional<std::string>& identifier) {
  StateLock lock(stateMutex());
  return lastPathComponent(FontProviderDirectoryURL(identifier));
}

std::optional<std::string> Glyphkeeper::identifierFromDirectoryName(const std::string& name) {
  StateLock lock(stateMutex());
  return FontProviderIdentifierForDirectoryName(name);
}

void Glyphkeeper::forgetFontProvider(const std::string& identifier) {
  OZLog(kOZLogGlyphkeeper, "forgetting FontProvider - %@", identifier.c_str());
  for (const char* key : {"hash", "lastAccessed", "suspended"}) {
    auto d = preferenceDictionary(key);
    if (!d) continue;
    d->remove(identifier);
    fPrefs.setValue(key, Value(std::move(*d)));
  }
  fPrefs.synchronize();
}

bool Glyphkeeper::synchronizeFontProviders() {
  StateLock lock(stateMutex());
  std::optional<Array> known = knownFontProviderIdentifiers();
  for (const auto& id : known.value_or(Array{})) {
    std::string folder = FontProviderDirectoryURL(id.stringValue());
    std::error_code ec;
    bool empty = true;
    if (fs::is_directory(folder, ec)) {
      fs::directory_iterator it(folder, ec);
      empty = ec || it == fs::directory_iterator();
    }
    if (empty) {
      forgetFontProvider(id.stringValue());
      fs::remove(folder, ec);
    }
  }
  return true;
}

void Glyphkeeper::recordLastAccessTime(const std::string& identifier) {
  Dictionary last = preferenceDictionary("lastAccessed").value_or(Dictionary{});
  last.set(identifier, Value::ofDate(internal::now()));
  writePreference("lastAccessed", Value(std::move(last)));
  auto suspended = preferenceDictionary("suspended");
  if (suspended && suspended->contains(identifier)) {
    OZSystemLog("FontProvider subscription support: resuming FontProvider %@.", identifier.c_str());
    resumeFontProvider(identifier);
  }
}

double Glyphkeeper::lastAccessedTime(const std::string& identifier) const {
  if (isKnownFontProvider(identifier)) {
    auto last = preferenceDictionary("lastAccessed");
    if (last) {
      const Value* date = last->find(identifier);
      if (date && date->dateValue()) return *date->dateValue();
    }
  }
  return internal::now();
}

double Glyphkeeper::secondsSinceLastAccessed(const std::string& identifier) {
  StateLock lock(stateMutex());
  return internal::now() - lastAccessedTime(identifier);
}

std::optional<Dictionary> Glyphkeeper::suspendedFontProvidersInfo() const { return preferenceDictionary("suspended"); }

Array Glyphkeeper::suspendedFontProviders() {
  StateLock lock(stateMutex());
  Array keys;
  for (const auto& [key, value] : suspendedFontProvidersInfo().value_or(Dictionary{})) keys.push_back(Value(key));
  return keys;
}

std::vector<std::string> Glyphkeeper::fontFilesForFontProvider(const std::string& identifier, bool suspended) {
  std::string folder = FontProviderDirectoryURL(identifier);
  std::vector<std::string> urls;
  auto cache = vjFontUserFontsCacheInfo();
  for (const auto& [path, entry] : cache.value_or(Dictionary{}))
    if (hasPathPrefix(path, folder) && entry["disabled"].boolValue() == suspended)
      urls.push_back(fileURLString(path));
  return urls;
}

namespace {
Array urlArray(const std::vector<std::string>& urls) {
  Array out;
  for (const auto& u : urls) out.push_back(Value(u));
  return out;
}
}  // namespace

void Glyphkeeper::suspendFontProvider(const std::string& identifier) {
  StateLock lock(stateMutex());
  updateUserInstalledFonts([&] {
    Dictionary suspended = suspendedFontProvidersInfo().value_or(Dictionary{});
    if (!suspended.contains(identifier)) {
      suspended.set(identifier, Value::ofDate(internal::now()));
      writePreference("suspended", Value(std::move(suspended)));
    }
    std::vector<std::string> files = fontFilesForFontProvider(identifier, false);
    if (!files.empty()) {
      OZLog(kOZLogGlyphkeeper, "suspending FontProvider \"%@\"", identifier.c_str());
      std::optional<Array> ignored;
      VJFontEnableOrDisablePersistentURLs2(0, urlArray(files), false, true, &ignored);
    }
  });
}

void Glyphkeeper::resumeSuspendedFontsForFontProvider(const std::string& identifier) {
  std::vector<std::string> files = fontFilesForFontProvider(identifier, true);
  if (files.empty()) return;
  std::optional<Array> ignored;
  VJFontEnableOrDisablePersistentURLs2(0, urlArray(files), true, false, &ignored);
}

void Glyphkeeper::resumeFontProvider(const std::string& identifier) {
  auto suspended = suspendedFontProvidersInfo();
  if (!suspended) return;
  suspended->remove(identifier);
  writePreference("suspended", Value(std::move(*suspended)));
  resumeSuspendedFontsForFontProvider(identifier);
}

std::optional<Dictionary> Glyphkeeper::resumeSuspendedFontFiles() {
  StateLock lock(stateMutex());
  auto suspended = suspendedFontProvidersInfo();
  for (const auto& [identifier, date] : suspended.value_or(Dictionary{})) resumeSuspendedFontsForFontProvider(identifier);
  return suspended;
}

SubscriptionReport Glyphkeeper::fontProvidersSubscriptionSupportInfo() {
  StateLock lock(stateMutex());
  SubscriptionReport report;
  for (const auto& id : knownFontProviderIdentifiers().value_or(Array{})) {
    const std::string& identifier = id.stringValue();
    auto app = platform::apps::ApplicationProxy::applicationProxyForIdentifier(identifier);
    if (!app) continue;
    std::optional<Dictionary> plist = app->infoDictionary();
    if (!plist) continue;
    const Value* support = plist->find("FontProviderSubscriptionSupportInfo");
    if (!support || !support->isDictionary()) continue;
    const Value* warn = support->find("warn");
    const Value* expire = support->find("expire");
    if (!warn || !warn->isNumber() || !expire || !expire->isNumber()) continue;
    const Value* url = support->find("url");
    bool hasURL = url && url->isString();
    if (!hasURL) OZSystemLog("FontProvider subscription support: url is missing");
    const Value* scheme = support->find("scheme");
    if (!scheme || !scheme->isString()) {
      OZSystemLog("FontProvider subscription support: scheme is missing");
      continue;
    }
    if (!hasURL) continue;
    bool accepted = false, named = false;
    const Value* types = plist->find(platform::apps::kZBBundleURLTypesKey);
    for (const auto& type : types ? types->arrayValue() : Array{}) {
      const Value* name = type.find(platform::apps::kZBBundleURLNameKey);
      if (!name || !name->isString() || name->stringValue() != url->stringValue()) continue;
      named = true;
      bool listed = false;
      const Value* schemes = type.find(platform::apps::kZBBundleURLSchemesKey);
      for (const auto& s : schemes ? schemes->arrayValue() : Array{})
        listed = listed || (s.isString() && s.stringValue() == scheme->stringValue());
      if (listed) {
        accepted = true;
        break;
      }
      OZSystemLog("FontProvider subscription support: scheme \"%{public}@\" is not defined in ZBBundleURLSchemes",
                  scheme->stringValue().c_str());
    }
    if (!accepted) {
      if (!named)
        OZSystemLog("FontProvider subscription support: url \"%{public}@\" is not defined in kZBBundleURLNameKey",
                    url->stringValue().c_str());
      continue;
    }
    const Value* test = support->find("test");
    bool testMode = test && (test->isBool() ? test->boolValue() : test->isNumber() && test->doubleValue() != 0);
    double last = lastAccessedTime(identifier);
    Dictionary entry;
    entry.set("warn", *warn);
    entry.set("expire", *expire);
    entry.set("url", *url);
    entry.set("scheme", *scheme);
    entry.set("test", testMode);
    entry.set("elapsed", (internal::now() - last) / 60.0);
    entry.set("lastAccessed", Value::ofDate(last));
    if (!report.providers) report.providers = Dictionary{};
    report.providers->set(identifier, Value(std::move(entry)));
  }
  retriveInstalledFontFamilies(&report.installed, &report.removed);
  report.profileFonts = countProfileFonts();
  return report;
}

uint64_t Glyphkeeper::countProfileFonts() const {
  std::string file = platform::rootPath(kAddedFontCachePath).string();
  std::error_code ec;
  if (!fs::exists(file, ec)) return 0;
  PlistRead read = readPlistFile(file);
  if (!read.error.empty()) {
    OZLog_Error(kOZLogGlyphcastDaemon, "error reading AddedFontCache.plist");
    return 0;
  }
  if (!read.value.isDictionary()) return 0;
  return familyNamesForFilePaths(std::nullopt, read.value.dictionaryValue()).size();
}

void Glyphkeeper::recordInstalledFontFamiliesCount(int64_t count) {
  if (count == 0) return;
  writePreference("installed", Value(fPrefs.integerValue("installed") + count));
}

void Glyphkeeper::recordUninstalledFontFamiliesCount(int64_t count) {
  if (count == 0) return;
  writePreference("removed", Value(fPrefs.integerValue("removed") + count));
}

void Glyphkeeper::retriveInstalledFontFamilies(uint64_t* installed, uint64_t* removed) {
  int64_t i = fPrefs.integerValue("installed"), r = fPrefs.integerValue("removed");
  if (installed) *installed = i > 0 ? uint64_t(i) : 0;
  if (removed) *removed = r > 0 ? uint64_t(r) : 0;
  fPrefs.setValue("installed", Value(int64_t(0)));
  fPrefs.setValue("removed", Value(int64_t(0)));
  fPrefs.synchronize();
}

std::optional<Dictionary> Glyphkeeper::fontsCacheInfoFor(bool profile) const {
  std::string file = profile ? VJFontCopyProfileFontsCacheInfoFileURL() : VJFontCopyUserFontsCacheInfoFileURL();
  PlistRead read = readPlistFile(file);
  if (!read.exists) return std::nullopt;
  if (!read.error.empty() || !read.value.isDictionary()) {
    OZLog_Error(kOZLogGlyphkeeper, "fontsCacheInfoFor:%d error while reading the plist - %@", profile ? 1 : 0,
                read.error.empty() ? "not a dictionary" : read.error.c_str());
    return std::nullopt;
  }
  return read.value.dictionaryValue();
}

std::optional<Dictionary> Glyphkeeper::userFontsInfo() {
  StateLock lock(stateMutex());
  std::optional<Dictionary> info;
  updateUserInstalledFonts([&] { info = vjFontUserFontsCacheInfo(); });
  return info;
}

std::optional<Dictionary> Glyphkeeper::profileFontsInfo() {
  StateLock lock(stateMutex());
  std::optional<Dictionary> info;
  updateUserInstalledFonts([&] { info = vjFontProfileFontsCacheInfo(); });
  return info;
}

void Glyphkeeper::updateUserInstalledFonts(const std::function<void()>& work) {
  StateLock lock(stateMutex());
  int before = gUpdateDepth++;
  if (before == 0) {
    GlyphcastDaemonManager::sharedManager().updatingUserFonts(work);
  } else {
    work();
  }
  --gUpdateDepth;
  // Once the state lock is left: glyphd may be waiting for the update lock,
  // or not answering at all.
  if (before == 0) internal::deliverAfterLock(fPrefs);
}

std::set<std::string> Glyphkeeper::fontNamesFromFontInfoDict(const Value& entry) {
  std::set<std::string> names;
  for (const auto& [name, family] : entry["familyName"].dictionaryValue()) names.insert(name);
  return names;
}

std::set<std::string> Glyphkeeper::familyNamesFromFontInfoDict(const Value& entry) {
  std::set<std::string> names;
  for (const auto& [name, family] : entry["familyName"].dictionaryValue())
    if (family.isString()) names.insert(family.stringValue());
  return names;
}

std::set<std::string> Glyphkeeper::filePathsFromFileURLs(const Array& urls) {
  std::set<std::string> paths;
  for (const auto& url : urls) {
    std::string path = internal::pathOfURL(url);
    if (!path.empty()) paths.insert(path);
  }
  return paths;
}

std::set<std::string> Glyphkeeper::familyNamesForFilePaths(const std::optional<std::set<std::string>>& paths,
                                                           const Dictionary& cacheInfo) {
  std::set<std::string> families;
  for (const auto& [path, entry] : cacheInfo) {
    if (paths && !paths->count(path)) continue;
    auto names = familyNamesFromFontInfoDict(entry);
    families.insert(names.begin(), names.end());
  }
  return families;
}

}  // namespace glyphkeeper
