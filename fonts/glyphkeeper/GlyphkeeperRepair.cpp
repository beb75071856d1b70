// What keeps the records, the registrations and the files in step across a
// process that ends mid-request: the deletions waiting for glyphd, the
// install journal and the repair at start.
#include <atomic>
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

namespace {
// Unregistered files whose pending-deletion record could not be written
// (a full or read-only preferences disk): delivered from memory with the
// others. Should the process end first, the sweep at the next start finds
// them (neither recorded nor registered). Guarded by the state lock.
std::vector<std::string>& unrecordedDeletions() {
  static auto* paths = new std::vector<std::string>();
  return *paths;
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
    OZLog_Error(kOZLogGlyphkeeper, "cannot keep %d pending deletions", int(paths.size()));
    std::vector<std::string>& unrecorded = unrecordedDeletions();
    std::set<std::string> known(unrecorded.begin(), unrecorded.end());
    for (const auto& p : paths)
      if (known.insert(p).second) unrecorded.push_back(p);
  }
  internal::deliverAfterLock(fPrefs);
}

void Glyphkeeper::withdrawPendingDeletions(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  StateLock lock(stateMutex());
  std::set<std::string> drop(paths.begin(), paths.end());
  std::erase_if(unrecordedDeletions(), [&](const std::string& p) { return drop.count(p) > 0; });
  std::vector<std::string> pending = stringArray(fPrefs.value(kPendingDeletionKey));
  if (!std::erase_if(pending, [&](const std::string& p) { return drop.count(p) > 0; })) return;
  if (!writePreference(kPendingDeletionKey, Value(valueArray(pending))))
    OZLog_Error(kOZLogGlyphkeeper, "cannot withdraw %d pending deletions", int(paths.size()));
}

void Glyphkeeper::deliverPendingDeletions() {
  // One thread delivers at a time; a request made meanwhile makes it go
  // round once more, so nothing asked for is left behind and no second
  // caller waits for a glyphd that does not answer.
  static std::atomic<bool> busy{false};
  static std::atomic<bool> wanted{false};
  wanted.store(true);
  while (wanted.load() && !busy.exchange(true)) {
    while (wanted.exchange(false)) deliverPendingDeletionsOnce();
    busy.store(false);
  }
}

void Glyphkeeper::deliverPendingDeletionsOnce() {
  std::vector<std::string> pending;
  {
    StateLock lock(stateMutex());
    pending = stringArray(fPrefs.value(kPendingDeletionKey));
    std::set<std::string> seen(pending.begin(), pending.end());
    for (const auto& p : unrecordedDeletions())
      if (seen.insert(p).second) pending.push_back(p);
    // A file that is registered (again) is never handed over for deletion.
    if (auto table = vjFontUserFontsCacheInfo())
      std::erase_if(pending, [&](const std::string& p) { return table->contains(p); });
    if (pending.empty()) {
      if (fPrefs.value(kPendingDeletionKey)) {
        fPrefs.removeValue(kPendingDeletionKey);
        fPrefs.synchronize();
      }
      unrecordedDeletions().clear();
      return;
    }
  }
  // Outside the state lock, with a bounded wait: glyphd may hang. What it
  // does not confirm stays pending for the next attempt (glyphd calls in
  // when it starts).
  if (!GlyphcastDaemonManager::sharedManager().scheduleFontFilesDeletion(valueArray(pending))) return;
  StateLock lock(stateMutex());
  std::set<std::string> delivered(pending.begin(), pending.end());
  std::erase_if(unrecordedDeletions(), [&](const std::string& p) { return delivered.count(p) > 0; });
  std::vector<std::string> left = stringArray(fPrefs.value(kPendingDeletionKey));
  std::erase_if(left, [&](const std::string& p) { return delivered.count(p) > 0; });
  if (left.empty()) {
    fPrefs.removeValue(kPendingDeletionKey);
    fPrefs.synchronize();
  } else if (!writePreference(kPendingDeletionKey, Value(valueArray(left)))) {
    OZLog_Error(kOZLogGlyphkeeper, "cannot update the pending deletions");
  }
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

namespace {

constexpr const char* kSetAsideSuffix = ".unreadable";

// Whether a record of `folder` was set aside at this or an earlier start:
// what its folder holds is then not known to be orphaned.
bool hasSetAsideRecord(const std::string& folder) {
  const std::string record = FontRegistrationInfo::dictionaryFileURLForTargetDirectoryURL(folder);
  const std::string prefix = fs::path(record).filename().string() + kSetAsideSuffix;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(record).parent_path(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

// Renames an unreadable record out of the way, never over an earlier one;
// the new name, or "" when it could not be renamed.
std::string setAside(const std::string& record) {
  for (int n = 0; n < 100; ++n) {
    std::string target = record + kSetAsideSuffix + (n == 0 ? std::string() : "." + std::to_string(n));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    fs::rename(record, target, ec);
    return ec ? std::string() : target;
  }
  return {};
}

}  // namespace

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

    std::map<std::string, std::unique_ptr<FontRegistrationInfo>> records;  // by folder
    auto recordOf = [&](const std::string& folder) -> FontRegistrationInfo& {
      auto& r = records[folder];
      if (!r) r = std::make_unique<FontRegistrationInfo>(folder);
      return *r;
    };
    // Folders whose record cannot be read: nothing in them is judged.
    std::set<std::string> unread;
    for (const auto& folder : folders)
      if (!recordOf(folder.string()).readable()) unread.insert(folder.string());

    // The registrations are the truth; without a readable table nothing
    // below can be judged. A missing one is rebuilt from the records.
    PlistRead table = readPlistFile(VJFontCopyUserFontsCacheInfoFileURL());
    if (!table.exists) {
      Array urls, suspendedURLs;
      auto suspended = suspendedFontProvidersInfo().value_or(Dictionary{});
      for (const auto& folder : folders) {
        if (unread.count(folder.string())) continue;
        auto owner = FontProviderIdentifierForDirectoryName(folder.filename().string());
        const bool isSuspended = owner && suspended.contains(*owner);
        for (const auto& [name, info] : recordOf(folder.string()).uuidToFontInfo()) {
          if (!isRegularFile(folder / name)) continue;
          urls.push_back(fileURL((folder / name).string()));
          if (isSuspended) suspendedURLs.push_back(fileURL((folder / name).string()));
        }
      }
      if (!urls.empty()) {
        OZLog_Error(kOZLogGlyphkeeper, "the user-fonts table is missing - registering %d recorded font files again",
                    int(urls.size()));
        Array results;
        VJFontRegisterPersistentURLsWithEnableStatus2(0, urls, true, &results);
        if (!suspendedURLs.empty()) {
          std::optional<Array> failures;
          VJFontEnableOrDisablePersistentURLs2(0, suspendedURLs, false, true, &failures);
        }
        table = readPlistFile(VJFontCopyUserFontsCacheInfoFileURL());
      }
    }
    const bool haveTable = !table.exists || (table.error.empty() && table.value.isDictionary());
    const Dictionary cache = table.exists && haveTable ? table.value.dictionaryValue() : Dictionary{};
    if (!haveTable) OZLog_Error(kOZLogGlyphkeeper, "the user-fonts table cannot be read - %@", table.error.c_str());

    // An unreadable record is renamed aside and written anew from the
    // registrations, so its fonts stay installed and known; what else its
    // folder holds is left as it is.
    for (const auto& folder : unread) {
      const std::string file = FontRegistrationInfo::dictionaryFileURLForTargetDirectoryURL(folder);
      if (!haveTable) {
        OZLog_Error(kOZLogGlyphkeeper, "the registration record %@ cannot be read - %@; left as it is",
                    file.c_str(), recordOf(folder).readError().c_str());
        continue;
      }
      std::string aside = setAside(file);
      OZLog_Error(kOZLogGlyphkeeper, "the registration record %@ cannot be read - %@; kept as %@", file.c_str(),
                  recordOf(folder).readError().c_str(), aside.empty() ? "(it could not be renamed)" : aside.c_str());
      if (aside.empty()) continue;
      records[folder] = std::make_unique<FontRegistrationInfo>(folder);
      FontRegistrationInfo& rebuilt = *records[folder];
      for (const auto& [path, entry] : cache)
        if (fs::path(path).parent_path() == fs::path(folder))
          rebuilt.restoreUUIDName(fs::path(path).filename().string(), Value::emptyDictionary());
      if (rebuilt.count() > 0) rebuilt.update();
    }

    std::vector<std::string> unregister, deletions;
    std::set<std::string> handled;  // paths already unregistered or handed over
    auto undo = [&](const std::string& path) {
      if (!handled.insert(path).second) return;
      if (cache.contains(path)) unregister.push_back(path);
      else if (isRegularFile(path)) deletions.push_back(path);
    };

    // Installs cut off before their record was written.
    std::vector<std::string> journal = stringArray(fPrefs.value(kInstallJournalKey));
    if (haveTable) {
      for (const auto& path : journal) {
        fs::path p = fs::path(path).lexically_normal();
        if (p.parent_path().parent_path() != files || unread.count(p.parent_path().string())) continue;
        FontRegistrationInfo& record = recordOf(p.parent_path().string());
        if (record.readable() && !record.uuidToFontInfo().contains(p.filename().string())) undo(p.string());
      }
      if (!journal.empty()) writeInstallJournal({});
    }

    if (haveTable) {
      // Registered provider files that no record names.
      for (const auto& [path, entry] : cache) {
        fs::path p(path);
        if (p.parent_path().parent_path() != files || handled.count(path) || unread.count(p.parent_path().string()))
          continue;
        FontRegistrationInfo& record = recordOf(p.parent_path().string());
        if (record.readable() && !record.uuidToFontInfo().contains(p.filename().string())) {
          handled.insert(path);
          unregister.push_back(path);
        }
      }
      for (const auto& folder : folders) {
        if (unread.count(folder.string())) continue;
        FontRegistrationInfo& record = recordOf(folder.string());
        // Record entries whose file is not registered (a removal cut off
        // after unregistering): the entry goes, the file is deleted.
        std::vector<std::string> stale;
        for (const auto& [name, info] : record.uuidToFontInfo())
          if (!cache.contains((folder / name).string())) stale.push_back(name);
        for (const auto& name : stale) {
          OZLog(kOZLogGlyphkeeper, "dropping unregistered font %@ from its record", name.c_str());
          record.removeUUIDName(name);
          if (isRegularFile(folder / name) && handled.insert((folder / name).string()).second)
            deletions.push_back((folder / name).string());
        }
        // Files that no record names and that are not registered (an
        // uninstall whose pending deletions could not be stored, a process
        // ended between unregistering and storing them). Not in a folder
        // whose record was ever set aside: that record may have named them.
        if (!hasSetAsideRecord(folder.string())) {
          std::error_code listing;
          for (fs::directory_iterator it(folder, listing), end; !listing && it != end; it.increment(listing)) {
            const std::string path = it->path().string();
            if (!isRegularFile(path) || cache.contains(path) || record.uuidToFontInfo().contains(it->path().filename().string()))
              continue;
            if (!handled.insert(path).second) continue;
            OZLog(kOZLogGlyphkeeper, "deleting font file %@ that no record names", it->path().filename().c_str());
            deletions.push_back(path);
          }
        }
        if (stale.empty()) continue;
        if (!record.update().empty()) continue;
        if (record.count() == 0)
          if (auto owner = FontProviderIdentifierForDirectoryName(folder.filename().string())) forgetFontProvider(*owner);
      }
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
