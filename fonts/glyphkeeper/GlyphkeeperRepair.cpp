// What keeps the records, the registrations and the files in step across a
// process that ends mid-request: the deletions waiting for glyphd, the
// install journal and the repair at start.
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "fonts/glyphkeeper/FontRegistrationInfo.h"
#include "fonts/glyphkeeper/Glyphkeeper.h"
#include "fonts/glyphkeeper/GlyphkeeperInternal.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/GlyphcastDaemonManager.h"
#include "platform/fontframework/PropertyListFile.h"
#include "platform/fontframework/VJFont.h"

namespace fs = std::filesystem;
using namespace platform::fonts;
using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace glyphkeeper {

using internal::fileURL;
using internal::pathOfURL;
using internal::StateLock;
using internal::stateMutex;

namespace {

constexpr const char* kPendingDeletionKey = "pendingDeletion";
constexpr const char* kInstallJournalKey = "installing";

std::vector<std::string> stringArray(const std::optional<Value>& value) {
  std::vector<std::string> out;
  if (!value || !value->isArray()) return out;
  for (const auto& v : value->arrayValue())
    if (v.isString() && !v.stringValue().empty()) out.push_back(v.stringValue());
  return out;
}

Array valueArray(const std::vector<std::string>& strings) {
  Array out;
  for (const auto& s : strings) out.push_back(Value(s));
  return out;
}

bool isRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

}  // namespace

void Glyphkeeper::recordPendingDeletions(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  StateLock lock(stateMutex());
  std::vector<std::string> pending = stringArray(fPrefs.value(kPendingDeletionKey));
  std::set<std::string> seen(pending.begin(), pending.end());
  for (const auto& p : paths)
    if (seen.insert(p).second) pending.push_back(p);
  if (!writePreference(kPendingDeletionKey, Value(valueArray(pending)))) {
    // Without the record, the files reach glyphd only if it answers now.
    OZLog_Error(kOZLogGlyphkeeper, "cannot keep %d pending deletions", int(paths.size()));
    if (!GlyphcastDaemonManager::sharedManager().scheduleFontFilesDeletion(valueArray(paths)))
      OZLog_Error(kOZLogGlyphkeeper, "%d font files were not scheduled for deletion", int(paths.size()));
  }
}

void Glyphkeeper::withdrawPendingDeletions(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  StateLock lock(stateMutex());
  std::set<std::string> drop(paths.begin(), paths.end());
  std::vector<std::string> pending = stringArray(fPrefs.value(kPendingDeletionKey));
  std::erase_if(pending, [&](const std::string& p) { return drop.count(p) > 0; });
  if (!writePreference(kPendingDeletionKey, Value(valueArray(pending))))
    OZLog_Error(kOZLogGlyphkeeper, "cannot withdraw %d pending deletions", int(paths.size()));
}

void Glyphkeeper::deliverPendingDeletions() {
  StateLock lock(stateMutex());
  std::vector<std::string> pending = stringArray(fPrefs.value(kPendingDeletionKey));
  if (pending.empty()) return;
  // A file that is registered (again) is never handed over for deletion.
  if (auto table = vjFontUserFontsCacheInfo())
    std::erase_if(pending, [&](const std::string& p) { return table->contains(p); });
  // glyphd answers once it has stored them; until then they stay here and
  // go again after the next operation (glyphd calls in when it starts).
  if (!pending.empty() && !GlyphcastDaemonManager::sharedManager().scheduleFontFilesDeletion(valueArray(pending))) return;
  fPrefs.removeValue(kPendingDeletionKey);
  fPrefs.synchronize();
}

void Glyphkeeper::writeInstallJournal(const std::vector<std::string>& paths) {
  if (paths.empty()) {
    fPrefs.removeValue(kInstallJournalKey);
    fPrefs.synchronize();
    return;
  }
  if (!writePreference(kInstallJournalKey, Value(valueArray(paths))))
    OZLog_Error(kOZLogGlyphkeeper, "cannot write the install journal");
}

void Glyphkeeper::reconcileAtStart() {
  StateLock lock(stateMutex());
  updateUserInstalledFonts([&] {
    const fs::path files = fs::path(VJFontCopyUserFontsDirectoryURL()) / "FontFiles";
    std::error_code ec;
    // Provider folders (real directories only, no link is followed).
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(files, ec), end; !ec && it != end; it.increment(ec))
      if (it->symlink_status(ec).type() == fs::file_type::directory) folders.push_back(it->path());

    // Half-written copies.
    for (const auto& folder : folders) {
      std::vector<fs::path> partial;
      std::error_code listing;
      for (fs::directory_iterator it(folder, listing), end; !listing && it != end; it.increment(listing))
        if (it->path().filename().string().find(".partial.") != std::string::npos && isRegularFile(it->path()))
          partial.push_back(it->path());
      for (const auto& p : partial) {
        OZLog(kOZLogGlyphkeeper, "removing half-installed file %@", p.c_str());
        fs::remove(p, ec);
      }
    }

    // The registrations are the truth; without a readable table nothing
    // below can be judged.
    PlistRead table = readPlistFile(VJFontCopyUserFontsCacheInfoFileURL());
    bool haveTable = !table.exists || (table.error.empty() && table.value.isDictionary());
    Dictionary cache = table.exists && haveTable ? table.value.dictionaryValue() : Dictionary{};
    std::vector<std::string> unregister, deletions;
    std::map<std::string, std::unique_ptr<FontRegistrationInfo>> records;  // by folder
    auto recordOf = [&](const std::string& folder) -> FontRegistrationInfo& {
      auto& r = records[folder];
      if (!r) r = std::make_unique<FontRegistrationInfo>(folder);
      return *r;
    };
    auto undo = [&](const std::string& path) {
      if (cache.contains(path)) unregister.push_back(path);
      else if (isRegularFile(path)) deletions.push_back(path);
    };

    // Installs cut off before their record was written.
    std::vector<std::string> journal = stringArray(fPrefs.value(kInstallJournalKey));
    for (const auto& path : journal) {
      fs::path p = fs::path(path).lexically_normal();
      if (p.parent_path().parent_path() != files) continue;
      if (!recordOf(p.parent_path().string()).uuidToFontInfo().contains(p.filename().string())) undo(p.string());
    }
    if (!journal.empty()) writeInstallJournal({});

    if (haveTable) {
      // Registered provider files that no record names.
      std::set<std::string> undone(unregister.begin(), unregister.end());
      for (const auto& [path, entry] : cache) {
        fs::path p(path);
        if (p.parent_path().parent_path() != files || undone.count(path)) continue;
        if (!recordOf(p.parent_path().string()).uuidToFontInfo().contains(p.filename().string()))
          unregister.push_back(path);
      }
      // Record entries whose file is not registered (a removal cut off
      // after unregistering): the entry goes, the file is deleted.
      for (const auto& folder : folders) {
        FontRegistrationInfo& record = recordOf(folder.string());
        std::vector<std::string> stale;
        for (const auto& [name, info] : record.uuidToFontInfo())
          if (!cache.contains((folder / name).string())) stale.push_back(name);
        for (const auto& name : stale) {
          OZLog(kOZLogGlyphkeeper, "dropping unregistered font %@ from its record", name.c_str());
          record.removeUUIDName(name);
          if (isRegularFile(folder / name)) deletions.push_back((folder / name).string());
        }
        if (stale.empty()) continue;
        if (!record.update().empty()) continue;
        if (record.count() == 0)
          if (auto owner = FontProviderIdentifierForDirectoryName(folder.filename().string())) forgetFontProvider(*owner);
      }
    } else {
      OZLog_Error(kOZLogGlyphkeeper, "the user-fonts table cannot be read - %@", table.error.c_str());
    }

    if (!unregister.empty()) {
      Array urls, results;
      for (const auto& p : unregister) urls.push_back(fileURL(p));
      OZLog(kOZLogGlyphkeeper, "unregistering %d font files that no record names", int(urls.size()));
      VJFontUnregisterUserFontsURLs(urls, &results);
      for (const auto& result : results)
        if (result["result"].int64Value() == 0) deletions.push_back(pathOfURL(result["url"]));
    }
    recordPendingDeletions(deletions);
  });
}

}  // namespace glyphkeeper
