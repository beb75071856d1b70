// Scheduled deletion of unregistered font files and the downloadable-asset
// requests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "fonts/glyphd/GlyphcastDaemon.h"
#include "fonts/glyphkeeper/Shared/FontFolders.h"
#include "platform/clock/Clock.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/OZGlyphkeeper.h"
#include "platform/ipc/Descriptor.h"
#include "platform/ipc/SecurityTask.h"

#ifndef GLYPHD_INTERNAL_CONTENT
// Nonzero at build time shortens the fallback delay in fontFilesDeletionDelay from 10800 seconds
// to 600.
#define GLYPHD_INTERNAL_CONTENT 0
#endif

namespace glyphd {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using platform::fonts::kOZLogGlyphcastDaemon;
using platform::fonts::OZLog_Debug;
using platform::fonts::OZLog_Error;
using platform::ipc::UniqueFd;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kNanosPerSecond = 1'000'000'000ull;
// Start value of the search for the earliest remaining time in executeScheduledFontFilesDeletion,
// and the cap put on each remaining time.
constexpr uint64_t kNoDeadline = std::numeric_limits<uint32_t>::max();

// The fonts folder (with its trailing "/") that holds `path`, or "".
std::string folderOf(const std::string& path) {
  if (glyphcast::IsPathUserInstalledFontFile(path)) return glyphcast::UserInstalledFontFileDirectoryPath();
  if (glyphcast::IsPathRegisteredFontAssetFontFile(path)) return glyphcast::RegisteredFontAssetFileDirectoryPath();
  return {};
}

// The path with "." and ".." resolved (lexically), when it names a file
// inside one of the two fonts folders; else "".
std::string qualifyingPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return {};
  // Normalizing comes before the folder test, so "/F/a/../../x" is judged as "/x" and cannot pass
  // as a path inside "/F/".
  std::string normal = fs::path(path).lexically_normal().string();
  std::string folder = folderOf(normal);
  // Refuses the folder itself and anything ending in "/", which leaves no file name to unlink.
  if (folder.empty() || normal.size() <= folder.size() || normal.back() == '/') return {};
  return normal;
}

// The folder below `base` that `relative` names, opened without following
// a symbolic link below `base`; errno set on failure.
UniqueFd openFolderBelow(const std::string& base, const fs::path& relative) {
  UniqueFd dir(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return dir;
  for (const auto& part : relative) {
    // No system call has failed here, so errno is set by hand; removeRegularFile turns it into its
    // error text.
    if (part.empty() || part == "." || part == "..") {
      errno = EINVAL;
      return {};
    }
    // O_NOFOLLOW covers only the last component of a path, so the folders are opened one at a
    // time, each relative to the descriptor before it.
    UniqueFd next(::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return next;
    dir = std::move(next);
  }
  return dir;
}

// Removes the regular file `path` inside `folder`; "" on success, else why.
std::string removeRegularFile(const std::string& folder, const std::string& path) {
  // `folder` ends in "/", so "/F/a/b.ttf" in "/F/" gives "a/b.ttf": parent "a", name "b.ttf". For
  // a file directly in the folder the parent is empty and the base folder itself is opened.
  fs::path relative = fs::path(path.substr(folder.size()));
  UniqueFd dir = openFolderBelow(folder, relative.parent_path());
  if (!dir) return std::strerror(errno);
  std::string name = relative.filename().string();
  struct stat st {};
  if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::strerror(errno);
  // The stat did not follow links, so a symbolic link is refused here as well as a folder or
  // device.
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (::unlinkat(dir.get(), name.c_str(), 0) != 0) return std::strerror(errno);
  return {};
}

// Removes the folder `path` inside `folder` when it is empty (errors ignored).
void removeEmptyFolder(const std::string& folder, const std::string& path) {
  // The parent of a file lying directly in the fonts folder is that folder, possibly without its
  // trailing "/". It must stay, and substr would throw on a path shorter than `folder`.
  if (path.size() <= folder.size()) return;
  fs::path relative = fs::path(path.substr(folder.size()));
  UniqueFd dir = openFolderBelow(folder, relative.parent_path());
  if (!dir) return;
  ::unlinkat(dir.get(), relative.filename().c_str(), AT_REMOVEDIR);
}

std::string parentName(const std::string& path) {
  return platform::fonts::lastPathComponent(platform::fonts::deletingLastPathComponent(path));
}

}  // namespace

uint32_t GlyphcastDaemon::fontFilesDeletionDelay() const {
  // A preference that is zero, negative or not finite falls through to the build's default.
  double delay = fPrefs.doubleValue("deleteDelay");
  if (std::isfinite(delay) && delay > 0) {
    // Clamped to the 32-bit range of the delay (a larger real would not fit).
    if (delay >= double(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    // Fractions are cut off: 90.7 gives 90, and 0.5 gives 0, which makes files due at once.
    return uint32_t(delay);
  }
  return GLYPHD_INTERNAL_CONTENT ? 600 : 10800;
}

void GlyphcastDaemon::setupForScheduledFontDeletion() {
  // Timers end with the process but the record is stored, so a leftover record starts a pass at
  // once; that pass deletes what is due and sets a timer for the rest.
  auto record = preferenceDictionary("delete");
  if (record && !record->empty()) setFontFilesDeletionTimer(0);
}

void GlyphcastDaemon::scheduleFontFilesDeletion(const Array& paths, std::function<void(bool)> stored) {
  // With nothing to record, `stored` runs at once on the calling thread instead of the deletion
  // queue.
  if (paths.empty()) {
    if (stored) stored(true);
    return;
  }
  uint32_t delay = fontFilesDeletionDelay();
  std::weak_ptr<GlyphcastDaemon> weak = weak_from_this();
  fScheduledFontDeletionQueue.async([weak, paths, delay, stored = std::move(stored)] {
    auto self = weak.lock();
    if (!self) {
      if (stored) stored(false);
      return;
    }
    // Reading, changing and writing the record within one task of the deletion queue keeps two
    // requests from losing each other's paths.
    Dictionary record = self->preferenceDictionary("delete").value_or(Dictionary{});
    Value date = Value::ofDate(platform::clock::calendarSeconds() + double(delay));
    for (const auto& p : paths) {
      std::string path = qualifyingPath(p.stringValue());
      // A path that does not qualify is skipped silently, so stored(true) means the record was
      // written, not that it holds every path given.
      if (!path.empty()) record.set(path, date);
    }
    const bool written = self->writePreference("delete", Value(std::move(record)));
    if (!written)
      OZLog_Error(kOZLogGlyphcastDaemon, "scheduleFontFilesDeletion - the deletion record could not be written");
    if (stored) stored(written);
    self->setFontFilesDeletionTimer(delay);
  });
}

void GlyphcastDaemon::setFontFilesDeletionTimer(uint64_t delaySeconds) {
  std::weak_ptr<GlyphcastDaemon> weak = weak_from_this();
  fScheduledFontDeletionQueue.async([weak, delaySeconds] {
    auto self = weak.lock();
    if (!self) return;
    // A pending timer is left alone, as its pass sets the next one. With a delay of 10800, files
    // added at 0 and 5000 are due at 10800 and 15800; the timer starts at 13500, the pass deletes
    // the first, keeps the second with 2300 left and sets a timer for it.
    if (self->fScheduledFontDeletionTimer && !self->fScheduledFontDeletionTimerFired) {
      // A zero delay pulls the pending timer forward; its generation is unchanged, so its handler
      // still counts as current.
      if (delaySeconds == 0) self->fScheduledFontDeletionTimer->setTimer(platform::dispatch::fromNow(0), 0, 60 * kNanosPerSecond);
      return;
    }
    uint64_t leeway = delaySeconds / 4;
    uint64_t generation = ++self->fTimerGeneration;
    auto timer = std::make_unique<platform::dispatch::Timer>(self->fScheduledFontDeletionQueue, [weak, generation] {
      auto daemon = weak.lock();
      // A handler already queued when its timer was stopped or replaced finds a newer generation
      // and does nothing.
      if (!daemon || daemon->fTimerGeneration != generation) return;
      // Marks the timer as used up before the pass, so the pass's own call to
      // setFontFilesDeletionTimer makes a new timer instead of keeping this one.
      daemon->fScheduledFontDeletionTimerFired = true;
      daemon->executeScheduledFontFilesDeletion();
    });
    // The quarter is added to the start as well, so the timer comes after the recorded dates:
    // 10800 gives a start of 13500 and a leeway of 2700.
    timer->setTimer(platform::dispatch::fromNow((delaySeconds + leeway) * kNanosPerSecond), 0, leeway * kNanosPerSecond);
    self->fScheduledFontDeletionTimerFired = false;
    // A fired timer being replaced is not running: this is a task of its own.
    self->fScheduledFontDeletionTimer = std::move(timer);
    self->fScheduledFontDeletionTimer->resume();
  });
}

void GlyphcastDaemon::stopFontFilesDeletionTimer() {
  std::weak_ptr<GlyphcastDaemon> weak = weak_from_this();
  // Queued even when called from a pass, so the timer is not destroyed while its own handler is
  // running.
  fScheduledFontDeletionQueue.async([weak] {
    auto self = weak.lock();
    if (!self || !self->fScheduledFontDeletionTimer) return;
    self->fScheduledFontDeletionTimer->cancel();
    self->fScheduledFontDeletionTimer.reset();
    ++self->fTimerGeneration;
  });
}

void GlyphcastDaemon::executeScheduledFontFilesDeletion() {
  OZLog_Debug(kOZLogGlyphcastDaemon, "executeScheduledFontFilesDeletion");
  Dictionary record = preferenceDictionary("delete").value_or(Dictionary{});
  if (record.empty()) {
    OZLog_Error(kOZLogGlyphcastDaemon, "executeScheduledFontFilesDeletion - no files to delete.");
    stopFontFilesDeletionTimer();
    return;
  }
  double now = platform::clock::calendarSeconds();
  uint64_t next = kNoDeadline;
  std::vector<std::string> due;
  Dictionary kept;
  bool removed = false;
  for (const auto& [path, value] : record) {
    auto date = value.dateValue();
    std::string target = qualifyingPath(path);
    // An entry without a date, or outside the fonts folders, leaves the record and no file is
    // touched.
    if (!date || target.empty()) {
      removed = true;
      continue;
    }
    double remaining = *date - now;
    // Files due within the margin go now: 179 seconds left is deleted, 180 is kept. The next timer
    // is therefore at least 180 seconds away.
    if (remaining < kDeletionDueMargin) {
      removed = true;
      due.push_back(target);
      continue;
    }
    kept.set(path, value);
    // The cap is applied as a double, because converting an out-of-range double to an integer is
    // undefined.
    next = std::min<uint64_t>(next, uint64_t(std::min(remaining, double(kNoDeadline))));
  }
  if (!due.empty()) {
    OZLog_Debug(kOZLogGlyphcastDaemon, "scheduled deletion: %d", int(due.size()));
    std::string assetStore = glyphcast::FontAssetDirectoryPath();
    std::vector<std::pair<std::string, std::string>> parents;  // folder, parent path
    for (const auto& path : due) {
      std::string folder = folderOf(path);
      std::string parent = platform::fonts::deletingLastPathComponent(path);
      if (glyphcast::IsPathRegisteredFontAssetFontFile(path)) {
        std::error_code ec;
        // The entry already counts as removed, so the registered copy stays on disk and is no
        // longer scheduled.
        if (fs::is_directory(assetStore + parentName(path), ec)) continue;  // its download still exists
      }
      std::string error = removeRegularFile(folder, path);
      if (!error.empty())
        OZLog_Error(kOZLogGlyphcastDaemon, "scheduled deletion failed: \"%@\" - %@", path.c_str(), error.c_str());
      bool seen = false;
      for (const auto& p : parents) seen = seen || p.second == parent;
      if (!seen) parents.emplace_back(folder, parent);
    }
    // Runs after all the unlinks, since a folder can be removed only once its last file is gone.
    for (const auto& [folder, parent] : parents) removeEmptyFolder(folder, parent);
  }

  // The record is shortened only after the unlinks: a daemon ended in
  // between finds the paths again and retries.
  if (removed) writePreference("delete", Value(std::move(kept)));

  if (next == kNoDeadline) {
    OZLog_Debug(kOZLogGlyphcastDaemon, "all files deleted.");
    stopFontFilesDeletionTimer();
  } else {
    OZLog_Debug(kOZLogGlyphcastDaemon, "next deletion after %d seconds.", int(next));
    setFontFilesDeletionTimer(next);
  }
}

// --- Downloadable-asset requests ---

Dictionary GlyphcastDaemon::lookupRegisteredAssetCopies(const std::set<std::string>& assetNames) {
  Dictionary found;
  // Blocks until the main handler queue has run the block, so this must not be called from that
  // queue.
  fMainHandlerQueue.sync([&] {
    auto table = platform::fonts::OZGlyphkeeper::userFontsInfo();
    if (!table) return;
    for (const auto& [path, info] : *table)
      if (glyphcast::IsPathRegisteredFontAssetFontFile(path) && assetNames.count(parentName(path)))
        found.set(path, info);
  });
  return found;
}

void GlyphcastDaemon::synchronizeFontAssets(
    const Array& assetPaths, const platform::ipc::AuditToken& caller,
    const std::function<void(bool, const std::optional<Dictionary>&)>& reply) {
  // Stays false unless the entitlement is an array holding one of the two accepted strings.
  bool entitled = false;
  if (auto task = platform::ipc::SecurityTask::create(caller)) {
    auto value = task->copyValueForEntitlement(kUserFontsEntitlement);
    if (value && value->isArray())
      for (const auto& v : value->arrayValue())
        entitled = entitled || v.stringValue() == "font-enumeration" || v.stringValue() == "app-usage";
  }
  if (!entitled) {
    reply(false, std::nullopt);
    return;
  }
  std::set<std::string> names;
  for (const auto& p : assetPaths) {
    const std::string& path = p.stringValue();
    if (glyphcast::IsPathFontAssetFontFile(path)) {
      std::string parent = platform::fonts::deletingLastPathComponent(path);
      // For ".../X/AssetData/f.ttf" the asset name is "X"; several fonts of one asset collapse
      // into one name. Other paths are logged and skipped without failing the request.
      if (platform::fonts::lastPathComponent(parent) == "AssetData") {
        names.insert(platform::fonts::lastPathComponent(platform::fonts::deletingLastPathComponent(parent)));
        continue;
      }
      OZLog_Error(kOZLogGlyphcastDaemon, "synchronizeFontAssets got a non-asset font file path: %@", parent.c_str());
    } else {
      OZLog_Error(kOZLogGlyphcastDaemon, "synchronizeFontAssets got a non-asset font file path: %@", path.c_str());
    }
  }
  Dictionary entries = lookupRegisteredAssetCopies(names);
  // Fewer copies than names, say 2 for 3, means some asset has no registered copy. After
  // synchronizing, the second lookup is sent as it stands, even if still short.
  if (names.size() > entries.size()) {
    platform::fonts::OZGlyphkeeper::synchronizeFontAssets();
    entries = lookupRegisteredAssetCopies(names);
  }
  Dictionary out;
  out.set("fontsInfo", Value(std::move(entries)));
  // Without an extension the reply still succeeds and only lacks this key.
  if (auto token = sandboxExtensionForFontAssets(caller)) out.set("extension.fontasset", *token);
  reply(true, out);
}

}  // namespace glyphd
