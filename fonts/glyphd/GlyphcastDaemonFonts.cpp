// Client capabilities, font selection with read extensions, the user-font
// table and the issued-fonts record.
#include <filesystem>

#include "fonts/glyphd/GlyphcastDaemon.h"
#include "fonts/glyphd/Platform/Sandbox.h"
#include "fonts/glyphkeeper/Shared/FontConstants.h"
#include "fonts/glyphkeeper/Shared/FontFolders.h"
#include "platform/apprecords/ApplicationProxy.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/GlyphcastDaemonManager.h"
#include "platform/fontframework/OZGlyphkeeper.h"
#include "platform/fontframework/VJFont.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/SecurityTask.h"

namespace glyphd {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using platform::ipc::AuditToken;
using platform::fonts::kOZLogGlyphcastDaemon;

namespace {

// The length test keeps the root: "/a/b//" becomes "/a/b", while "/" stays as it is.
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A string shorter than the prefix simply compares unequal, so "U" does not start with "U/". This
// is a plain character match: a folder prefix needs its trailing slash, or "/a/Fonts" would also
// match "/a/FontsOld/x".
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The font folder a file's token is issued below: no component of the path
// after it may be a link, so a link planted in a provider's or an asset's
// folder cannot lead the token elsewhere. Empty for a file outside them (its
// own folder then).
std::string tokenFolderFor(const std::string& path) {
  // The comparison uses the folder as its function returns it, and the slash is removed only from
  // the value handed back.
  for (const std::string& folder : {glyphcast::UserInstalledFontFileDirectoryPath(),
                                    glyphcast::RegisteredFontAssetFileDirectoryPath(),
                                    glyphcast::ProfileFontsDirectoryPath()})
    if (startsWith(path, folder)) return withoutTrailingSlash(folder);
  return {};
}

bool isDisabled(const Value& info) { return info["disabled"].boolValue(); }

// Tied to the connection being served on the current thread. Elsewhere the result is a
// default-made token.
AuditToken currentAuditToken() {
  auto connection = platform::ipc::Connection::current();
  return connection ? connection->auditToken() : AuditToken{};
}

}  // namespace

// Reads the rights from the client's code signature. The locals start as denied and are copied out
// at the end, so a task that cannot be created, or an entitlement that is not an array, yields
// three times false. Callers may pass null for the results they do not need.
void GlyphcastDaemon::capabilitiesFor(const AuditToken& token, bool* allowEnumerate, bool* allowUserFonts,
                                      bool* allowInstallation, std::optional<std::string>* identifier) {
  bool enumerate = false, userFonts = false, installation = false;
  std::optional<std::string> id;
  auto task = platform::ipc::SecurityTask::create(token);
  if (task) {
    if (task->hasSigningInformation() && !task->signingIdentifier().empty()) id = task->signingIdentifier();
    auto value = task->copyValueForEntitlement(kUserFontsEntitlement);
    if (value && value->isArray()) {
      for (const auto& v : value->arrayValue()) {
        const std::string& s = v.stringValue();
        // Enumeration is the only right that also needs a signing identifier, because the
        // prohibited list is keyed by it. The test on id must stay before the dereference.
        if (s == "font-enumeration" && id && isIdentifierAllowedForFontEnumeration(*id)) enumerate = true;
        if (s == "app-usage") userFonts = true;
        if (s == "system-installation") installation = true;
      }
    }
  }
  if (allowEnumerate) *allowEnumerate = enumerate;
  if (allowUserFonts) *allowUserFonts = userFonts;
  if (allowInstallation) *allowInstallation = installation;
  if (identifier) *identifier = id;
}

// Each entry maps an app identifier to the versions that may not enumerate. With the entry
// "com.example.app": ["1.0", "1.1"], an installed 1.1 is refused and 1.2 is allowed. An entry
// whose app or version cannot be determined is passed over, so it prohibits nothing.
bool GlyphcastDaemon::isIdentifierAllowedForFontEnumeration(const std::string& identifier) {
  // The loop runs over a copy made under the lock, so a notice may replace the list meanwhile.
  for (const auto& entry : fontEnumerationProhibitedInfo()) {
    const Value* versions = entry.find(identifier);
    if (!versions) continue;
    auto app = platform::apps::ApplicationProxy::applicationProxyForIdentifier(identifier);
    if (!app) continue;
    auto info = app->infoDictionary();
    const Value* version = info ? info->find("ZBBundleShortVersionString") : nullptr;
    if (!version || !version->isString()) continue;
    bool listed = false;
    // The versions may come as an array, as a dictionary whose keys are versions, or as one single
    // value.
    if (versions->isArray()) {
      for (const auto& v : versions->arrayValue()) listed = listed || v == *version;
    } else if (versions->isDictionary()) {
      listed = versions->find(version->stringValue()) != nullptr;
    } else {
      listed = *versions == *version;
    }
    if (listed) {
      platform::fonts::OZSystemLog("This process is not allowed to enumerate fonts - %@", identifier.c_str());
      return false;
    }
  }
  return true;
}

// Judges the connection being served, so it gives a useful answer only while a request is handled.
// Without a task the answer is false.
bool GlyphcastDaemon::isCurrentConnectionFontPicker() const {
  auto task = platform::ipc::SecurityTask::create(currentAuditToken());
  return task && task->signingIdentifier() == kFontPickerIdentifier;
}

bool GlyphcastDaemon::isAuditTokenSandboxed(const AuditToken& token) const { return fSandbox.isSandboxed(token); }

// The common last step for fonts handed to clients: fontInfoForAuditToken and both kinds of font
// request pass through it with filters of their own. The filter picks the fonts and may set a flag
// that no token per file is needed. The client's sandbox state then decides in what form a picked
// font is returned.
Dictionary GlyphcastDaemon::filterUserFontInfoForAuditToken(const AuditToken& token, bool enumerationCapability,
                                                            const FontFilter& filter) {
  Dictionary result;
  bool sandboxed = isAuditTokenSandboxed(token);
  auto table = userFontsInfo();
  if (!table) return result;
  std::string assetPrefix = glyphcast::FontAssetDirectoryPath();
  for (const auto& [path, info] : *table) {
    bool trusted = false;
    // An empty filter lets every font through. The flag starts as false for each path, so one
    // font's answer cannot carry over to the next.
    if (filter && !filter(path, info, &trusted)) continue;
    Value copy = info;
    // Only the copy loses the key. Unsandboxed and enumerating clients get the entry as it stands
    // in the table, so their callers must still expect "disabled" in it.
    if (Dictionary* d = copy.mutableDictionary()) d->remove("disabled");
    // Fonts below the asset folder are listed without a token per file, whatever the filter said.
    if (startsWith(path, assetPrefix)) trusted = true;
    if (!sandboxed || enumerationCapability) {
      result.set(path, info);
    } else if (trusted) {
      result.set(path, std::move(copy));
    } else if (!fSandbox.canRead(token, path)) {
      // The token is bound to this client and travels in the entry under "data". If none can be
      // issued, the font is still listed, only without that key.
      if (auto data = fSandbox.issueReadExtension(path, token, tokenFolderFor(path))) copy.set("data", *data);
      result.set(path, std::move(copy));
    }
  }
  return result;
}

// Enumeration yields every enabled font. Installation alone yields just the fonts in the client's
// own provider folder, and neither right yields nothing. The folder name is handed back only if
// such a font was found, otherwise the caller's variable stays as it was.
Dictionary GlyphcastDaemon::fontInfoForAuditToken(const AuditToken& token, bool enumeration, bool installation,
                                                  const std::optional<std::string>& identifier,
                                                  const std::set<std::string>* fileFilters,
                                                  std::optional<std::string>* foundFontDirectoryName) {
  std::string providerDirectory;
  // Left empty for enumerating clients, which need no folder match. They therefore never get a
  // folder name back either.
  if (installation && identifier && !enumeration)
    providerDirectory = platform::fonts::OZGlyphkeeper::directoryNameFromIdentifier(*identifier);
  bool found = false;
  Dictionary result = filterUserFontInfoForAuditToken(
      token, enumeration, [&](const std::string& path, const Value& info, bool* trusted) {
        // A null set means no restriction, while an empty set excludes every path.
        if (fileFilters && !fileFilters->count(path)) return false;
        if (isDisabled(info)) return false;
        if (enumeration) return true;
        // The provider is recognized by the folder directly above the file: for ".../dir/A.ttf"
        // the compared name is "dir".
        if (installation && !providerDirectory.empty() &&
            platform::fonts::lastPathComponent(platform::fonts::deletingLastPathComponent(path)) ==
                providerDirectory) {
          *trusted = true;
          found = true;
          return true;
        }
        return false;
      });
  if (found && foundFontDirectoryName) *foundFontDirectoryName = providerDirectory;
  return result;
}

// One token for the whole user-font folder. Unlike the two methods below, it does not first ask
// whether the client can already read the folder.
std::optional<Value> GlyphcastDaemon::sandboxExtensionForEnumeration(const AuditToken& token) {
  return fSandbox.issueReadExtension(withoutTrailingSlash(glyphcast::UserInstalledFontFileDirectoryPath()), token);
}

// An empty result can mean that the client can read the folder already or that no token could be
// issued. The two cases are not told apart.
std::optional<Value> GlyphcastDaemon::sandboxExtensionForFontAssets(const AuditToken& token) {
  std::string folder = withoutTrailingSlash(glyphcast::RegisteredFontAssetFileDirectoryPath());
  if (fSandbox.canRead(token, folder)) return std::nullopt;
  return fSandbox.issueReadExtension(folder, token);
}

std::optional<Value> GlyphcastDaemon::sandboxExtensionForProvider(const AuditToken& token,
                                                                  const std::string& directoryName) {
  // The name is appended to the user-font folder, so it has to be one real path component. An
  // empty name or "." would stand for the whole folder, and ".." or a slash could lead out of the
  // provider's own.
  if (directoryName.empty() || directoryName.find('/') != std::string::npos || directoryName == "." ||
      directoryName == "..")
    return std::nullopt;
  std::string folder = glyphcast::UserInstalledFontFileDirectoryPath() + directoryName;
  if (fSandbox.canRead(token, folder)) return std::nullopt;
  return fSandbox.issueReadExtension(folder, token);
}

void GlyphcastDaemon::setFontEnumerationProhibitedInfo(Array info) {
  std::lock_guard<std::mutex> lock(fProhibitedMutex);
  fFontEnumerationProhibitedInfo = std::move(info);
}

// Returns a copy, so the lock is not held while the caller walks the list.
Array GlyphcastDaemon::fontEnumerationProhibitedInfo() const {
  std::lock_guard<std::mutex> lock(fProhibitedMutex);
  return fFontEnumerationProhibitedInfo;
}

// --- User-font table ---

bool GlyphcastDaemon::isUserFontInstalled() {
  std::lock_guard<std::recursive_mutex> lock(fUserFontsMutex);
  // An empty cache means "not loaded". With no fonts installed the cache stays empty, so each call
  // then reads the disk again.
  if (fUserFontsInfo.empty()) fUserFontsInfo = userFontsInfoFromDisk().value_or(Dictionary{});
  return !fUserFontsInfo.empty();
}

// The mutex has to be recursive, because isUserFontInstalled takes it again on this thread.
// Holding it across both steps keeps the table from being cleared between the check and the copy,
// and callers can walk the copy without the lock.
std::optional<Dictionary> GlyphcastDaemon::userFontsInfo() {
  std::lock_guard<std::recursive_mutex> lock(fUserFontsMutex);
  if (!isUserFontInstalled()) return std::nullopt;
  return fUserFontsInfo;
}

// Nothing is read here; the next lookup finds the cache empty and loads the file.
void GlyphcastDaemon::invalidateUserFonts() {
  std::lock_guard<std::recursive_mutex> lock(fUserFontsMutex);
  fUserFontsInfo.clear();
}

std::optional<Dictionary> GlyphcastDaemon::userFontsInfoFromDisk() {
  std::optional<Dictionary> table;
  updatingUserFonts([&table] {
    // The installation service changes the table under this lock; it never
    // waits for the daemon while holding it.
    platform::fonts::UserFontsUpdateLock lock;
    std::string file = platform::fonts::VJFontCopyUserFontsCacheInfoFileURL();
    std::error_code ec;
    // No file yet is a normal state and returns nothing without a log line, unlike a file that
    // exists but cannot be read.
    if (!std::filesystem::exists(file, ec)) return;
    std::string error;
    table = platform::fonts::VJFontReadCacheInfo(file, &error);
    if (!table) platform::fonts::OZLog_Error(kOZLogGlyphcastDaemon, "error reading %@", file.c_str());
  });
  return table;
}

// Returns only after the work has run, so the work may capture the caller's locals by reference. A
// cache miss arrives here with fUserFontsMutex held. Work passed in must therefore not ask for the
// user-font table, or it could wait for a thread that is itself waiting for this queue.
void GlyphcastDaemon::updatingUserFonts(const std::function<void()>& work) {
  fUpdatingUserFontsQueue.sync([&work] {
    if (work) work();
  });
}

// --- Issued fonts ---

namespace {
// Short forms of the two font folders in the stored records. Both must stay two characters long,
// since issuedFontFilePathsForIdentifier cuts them off with substr(2).
constexpr const char* kIssuedPrefix = "U/";
constexpr const char* kAssetPrefix = "A/";
}  // namespace

// Expects full paths, because the table is keyed by them; stored short forms must be expanded
// first. Paths no longer in the table are dropped, and so are duplicates, with the first
// occurrence keeping its place. A font at "prov/A.ttf" below the user folder becomes
// "U/prov/A.ttf".
Array GlyphcastDaemon::sanitizeIssuedFontPaths(const Array& paths) {
  auto table = userFontsInfo().value_or(Dictionary{});
  std::string user = glyphcast::UserInstalledFontFileDirectoryPath();
  std::string assets = glyphcast::RegisteredFontAssetFileDirectoryPath();
  std::set<std::string> seen;
  Array out;
  for (const auto& p : paths) {
    const std::string& path = p.stringValue();
    if (path.empty() || !table.contains(path)) continue;
    std::string abbreviated = path;
    if (startsWith(path, user)) abbreviated = kIssuedPrefix + path.substr(user.size());
    else if (startsWith(path, assets)) abbreviated = kAssetPrefix + path.substr(assets.size());
    if (seen.insert(abbreviated).second) out.push_back(Value(abbreviated));
  }
  return out;
}

void GlyphcastDaemon::recordIssuedFontPaths(const Array& paths, const std::optional<std::string>& identifier) {
  if (!identifier) return;
  Array list = paths;
  Dictionary issues = preferenceDictionary("issues").value_or(Dictionary{});
  const Value* stored = issues.find(*identifier);
  if (stored) {
    // Old entries are expanded and merged in, so the record grows over several requests while
    // uninstalled fonts fall out. With a and b stored, c newly issued and b uninstalled, a and c
    // remain.
    for (const auto& p : issuedFontFilePathsForIdentifier(*identifier)) list.push_back(p);
  }
  Array sanitized = sanitizeIssuedFontPaths(list);
  // A client's first record is written even if it ends up empty.
  bool write = !stored;
  if (stored) {
    // Compared as sets, so a mere change of order does not cause a write.
    std::set<std::string> now, before;
    for (const auto& p : sanitized) now.insert(p.stringValue());
    for (const auto& p : stored->arrayValue()) before.insert(p.stringValue());
    write = now != before;
  }
  if (write) {
    // The pointer stored refers into issues, so it must not be used after this change.
    issues.set(*identifier, Value(std::move(sanitized)));
    fPrefs.setValue("issues", Value(std::move(issues)));
  }
  fPrefs.synchronize();
}

// Undoes the shortening of sanitizeIssuedFontPaths: "U/prov/A.ttf" becomes the user folder
// followed by "prov/A.ttf". A path with neither prefix is returned as stored. Whether the font is
// still installed is not checked.
Array GlyphcastDaemon::issuedFontFilePathsForIdentifier(const std::string& identifier) {
  Array out;
  auto issues = preferenceDictionary("issues");
  const Value* entry = issues ? issues->find(identifier) : nullptr;
  if (!entry) return out;
  for (const auto& p : entry->arrayValue()) {
    if (!p.isString()) continue;
    const std::string& path = p.stringValue();
    if (startsWith(path, kIssuedPrefix))
      out.push_back(Value(glyphcast::UserInstalledFontFileDirectoryPath() + path.substr(2)));
    else if (startsWith(path, kAssetPrefix))
      out.push_back(Value(glyphcast::RegisteredFontAssetFileDirectoryPath() + path.substr(2)));
    else
      out.push_back(p);
  }
  return out;
}

void GlyphcastDaemon::forgetClientApplication(const std::optional<std::string>& identifier) {
  if (!identifier) return;
  std::lock_guard<std::mutex> lock(fRecordsMutex);
  bool changed = false;
  // The three records share the app identifier as their key. Only a record that held it is written
  // back, and the flush happens once at the end if anything changed.
  for (const char* key : {"issues", "suspended", "warned"}) {
    auto d = preferenceDictionary(key);
    if (d && d->remove(*identifier)) {
      fPrefs.setValue(key, Value(std::move(*d)));
      changed = true;
    }
  }
  if (changed) fPrefs.synchronize();
}

// Clears the issued record alone and leaves the other two that forgetClientApplication also drops.
// The reply comes in every case and carries no result, so a caller without the entitlement cannot
// tell that nothing was done.
void GlyphcastDaemon::resetIssuedFontsFor(const std::string& identifier, const AuditToken& caller,
                                          const std::function<void()>& reply) {
  auto task = platform::ipc::SecurityTask::create(caller);
  if (task && task->hasBooleanEntitlement(kAllowResetIssuedFontsEntitlement)) {
    auto issues = preferenceDictionary("issues");
    if (issues && issues->remove(identifier)) writePreference("issues", Value(std::move(*issues)));
  }
  if (reply) reply();
}

}  // namespace glyphd
