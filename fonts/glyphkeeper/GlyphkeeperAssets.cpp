// Font-asset synchronization and the removals of all user fonts.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "fonts/glyphkeeper/Glyphkeeper.h"
#include "fonts/glyphkeeper/GlyphkeeperInternal.h"
#include "fonts/glyphkeeper/Shared/FontFolders.h"
#include "platform/fontframework/FileURL.h"
#include "platform/fontframework/FontLog.h"
#include "platform/fontframework/GlyphcastDaemonManager.h"
#include "platform/fontframework/PropertyListFile.h"
#include "platform/fontframework/VJFont.h"
#include "platform/ipc/Descriptor.h"

namespace fs = std::filesystem;
using namespace glyphcast;
using namespace platform::fonts;
using platform::Array;
using platform::Dictionary;
using platform::Value;
using platform::ipc::UniqueFd;

namespace glyphkeeper {

using internal::fileURL;
using internal::pathOfURL;
using internal::StateLock;
using internal::stateMutex;

namespace {

// Mirrors font assets from a store folder into a folder of registered copies, synchronizes profile
// fonts and clears user fonts wholesale. The mirroring compares asset names in the user-font table
// with those in the store: new assets are copied and then registered, vanished ones are
// unregistered and then entered as pending deletions. Copies go between open folder descriptors,
// so a folder renamed or replaced meanwhile does not redirect them. The public methods take the
// state lock first, and all but reset() work inside the update bracket.
std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

// A sub-folder opened relative to its parent without following a link.
UniqueFd openFolderAt(int parent, const std::string& name) {
  return UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Names of the visible entries of an open folder; `error` receives a listing failure.
std::vector<std::string> visibleNames(int folder, std::error_code& error) {
  std::vector<std::string> out;
  // closedir() closes the descriptor it was given, so the stream gets a duplicate and the caller's
  // `folder` stays open. A duplicate shares the read position with the original, hence the rewind
  // before reading.
  int copy = ::dup(folder);
  DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
  if (!dir) {
    error = lastError();
    if (copy >= 0) ::close(copy);
    return out;
  }
  ::rewinddir(dir);
  // readdir() returns null both at the end and on failure; errno tells them apart, so it is zeroed
  // before each call. After a failure the names read so far are still returned, with `error` set.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') out.emplace_back(entry->d_name);
    errno = 0;
  }
  if (errno != 0) error = lastError();
  ::closedir(dir);
  return out;
}

// Copies the regular file `name` of `from` to a new file `name` of `to`,
// both relative to their folders and never through a link: a link, FIFO,
// device or folder in an asset is not mirrored. A failed copy leaves nothing.
std::error_code copyRegularFile(int from, int to, const std::string& name) {
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO. The type check
  // then looks at the opened descriptor, so it judges the very file that is read.
  UniqueFd source(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!source) return lastError();
  struct stat st {};
  if (::fstat(source.get(), &st) != 0) return lastError();
  if (!S_ISREG(st.st_mode)) return std::make_error_code(std::errc::invalid_argument);
  // O_EXCL makes an existing target an error, so the caller clears the name first. The returns up
  // to here come before the file exists, so the unlink at the end concerns a file this call made.
  UniqueFd target(::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!target) return lastError();
  std::error_code error;
  char buffer[64 * 1024];
  while (!error) {
    ssize_t n = ::read(source.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = lastError();
    if (n <= 0) break;
    // write() may take fewer bytes than offered: of 65536 read it might take 40000, and the next
    // round offers the remaining 25536 from that offset.
    for (ssize_t done = 0; done < n && !error;) {
      ssize_t w = ::write(target.get(), buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) error = lastError();
      else done += w;
    }
  }
  if (!error && ::fsync(target.get()) != 0) error = lastError();
  if (error) ::unlinkat(to, name.c_str(), 0);
  return error;
}

// Deletes whatever is at `name` in `folder`, without following a link.
void removeAt(int folder, const fs::path& folderPath, const std::string& name) {
  // Without AT_REMOVEDIR, unlinkat() removes files and links but fails on a folder, which falls
  // through to remove_all(). A name already absent counts as done.
  if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) return;
  std::error_code ignored;
  fs::remove_all(folderPath / name, ignored);  // a folder; remove_all follows no link
}

// A store asset that is not registered yet. Its folder is kept open from listing to copying, so
// the files copied come from the folder whose names were listed.
struct NewAsset {
  std::shared_ptr<UniqueFd> data;  // its "AssetData" folder
  std::vector<std::string> files;
};

}  // namespace

// Works by difference of names: `fresh` is store minus table, `stale` is table minus store. With A
// and B in the store and B and C registered, A is copied and registered, C is unregistered and B
// is left alone, its contents not compared. Failures are logged, not returned.
bool Glyphkeeper::synchronizeFontAssets() {
  StateLock lock(stateMutex());
  OZLog_Debug(kOZLogGlyphkeeper, "synchronizeFontAssets got called.");
  updateUserInstalledFonts([&] {
    std::map<std::string, std::string> registered;  // asset name -> one path
    for (const auto& [path, entry] : vjFontUserFontsCacheInfo().value_or(Dictionary{}))
      if (IsPathRegisteredFontAssetFontFile(path)) registered[lastPathComponent(deletingLastPathComponent(path))] = path;

    std::set<std::string> available;
    std::map<std::string, NewAsset> fresh;
    std::error_code ec;
    UniqueFd store(::open(FontAssetDirectoryPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> assets;
    if (!store) ec = lastError();
    else assets = visibleNames(store.get(), ec);
    if (ec) {
      OZLog_Error(kOZLogGlyphkeeper, "error when accessing FontAssets - %@", ec.message().c_str());
      assets.clear();
    }
    for (const auto& name : assets) {
      // Only a real folder counts; a link in the store is not followed.
      UniqueFd asset = openFolderAt(store.get(), name);
      if (!asset) continue;
      auto data = std::make_shared<UniqueFd>(openFolderAt(asset.get(), "AssetData"));
      std::error_code listError;
      std::vector<std::string> files;
      if (!*data) listError = lastError();
      else files = visibleNames(data->get(), listError);
      if (listError) {
        OZLog_Error(kOZLogGlyphkeeper, "error when accessing a font asset - %@", listError.message().c_str());
        continue;
      }
      if (files.empty()) continue;
      available.insert(name);
      if (!registered.count(name)) fresh[name] = NewAsset{std::move(data), std::move(files)};
    }
    std::vector<std::string> stale;
    for (const auto& [name, path] : registered)
      if (!available.count(name)) stale.push_back(path);

    Array copies;
    std::string target = RegisteredFontAssetFileDirectoryPath();
    for (const auto& [name, asset] : fresh) {
      fs::path folder = fs::path(target) / name;
      std::error_code mk;
      fs::create_directories(folder, mk);
      UniqueFd folderFd;
      if (!mk) {
        folderFd = UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folderFd) mk = lastError();
      }
      if (mk) {
        OZLog_Error(kOZLogGlyphkeeper, "failed to create a directory for %@ - %@", name.c_str(), mk.message().c_str());
        continue;
      }
      for (const auto& file : asset.files) {
        // Leftovers of an earlier copy would make the exclusive create in copyRegularFile() fail.
        removeAt(folderFd.get(), folder, file);
        std::error_code copyError = copyRegularFile(asset.data->get(), folderFd.get(), file);
        if (copyError) {
          OZLog_Error(kOZLogGlyphkeeper, "failed to copy asset %@ - %@", file.c_str(), copyError.message().c_str());
        } else {
          copies.push_back(fileURL((folder / file).string()));
        }
      }
    }
    if (!copies.empty()) {
      Array results;
      VJFontRegisterPersistentURLsWithEnableStatus2(0, copies, true, &results);
      // A path is accepted by a zero result of its own; a copy that got no result is removed below
      // like a refused one.
      std::set<std::string> accepted;
      for (const auto& r : results) {
        if (r["result"].int64Value() != 0)
          OZLog_Debug(kOZLogGlyphkeeper, "failed to register font asset (%d) - %@", int(r["result"].int64Value()),
                      lastPathComponent(pathOfURL(r["url"])).c_str());
        else
          accepted.insert(pathOfURL(r["url"]));
      }
      // A copy that did not register would only be left for readers of the
      // folder; the next synchronization copies it again.
      for (const auto& url : copies) {
        const fs::path copy = pathOfURL(url);
        if (accepted.count(copy.string())) continue;
        std::error_code ignored;
        fs::remove(copy, ignored);
        ::rmdir(copy.parent_path().c_str());  // only when it was the asset's last file
      }
    }
    if (!stale.empty()) {
      Array urls, results;
      for (const auto& p : stale) urls.push_back(fileURL(p));
      VJFontUnregisterUserFontsURLs(urls, &results);
      std::vector<std::string> deletions;
      for (const auto& r : results) {
        if (r["result"].int64Value() != 0) {
          OZLog_Debug(kOZLogGlyphkeeper, "failed to unregister font asset (%d) - %@", int(r["result"].int64Value()),
                      lastPathComponent(pathOfURL(r["url"])).c_str());
        } else {
          deletions.push_back(pathOfURL(r["url"]));
        }
      }
      recordPendingDeletions(deletions);
    }
  });
  return true;
}

bool Glyphkeeper::synchronizeProfileFonts() {
  StateLock lock(stateMutex());
  // The bracket takes a callback without a return value, so the outcome comes back through this
  // variable.
  bool result = false;
  updateUserInstalledFonts([&] { result = VJFontSynchronizeProfileFonts(); });
  return result;
}

// Empties the user-fonts directory but keeps the directory itself. An empty path or a missing
// directory ends the call with nothing done.
void Glyphkeeper::reset() {
  StateLock lock(stateMutex());
  std::string directory = VJFontCopyUserFontsDirectoryURL();
  std::error_code ec;
  if (directory.empty() || !fs::is_directory(directory, ec)) return;
  // The listing is finished before the first deletion, because removing entries during iteration
  // leaves open which ones are still seen. A listing that breaks off deletes nothing.
  std::vector<fs::path> items;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) items.push_back(it->path());
  if (ec) return;
  for (const auto& item : items) {
    std::error_code ignored;
    fs::remove_all(item, ignored);
  }
}

// Drops the entries below "FontFiles" from the user-font table by writing back the rest; this
// method leaves the font files themselves on disk.
void Glyphkeeper::removeAllUserFonts() {
  StateLock lock(stateMutex());
  updateUserInstalledFonts([&] {
    std::optional<Dictionary> cache = vjFontUserFontsCacheInfo();
    // Without a readable table nothing is written, so an unread table is not replaced by an empty
    // one.
    if (!cache) return;
    std::string prefix = (fs::path(VJFontCopyUserFontsDirectoryURL()) / "FontFiles").string();
    Dictionary kept;
    for (const auto& [path, entry] : *cache)
      if (path.compare(0, prefix.size(), prefix) != 0) kept.set(path, entry);
    std::string error = VJFontWriteUserFontsCacheInfo(kept);
    if (!error.empty())
      OZLog(kOZLogGlyphkeeper, "_removeAllUserFonts error while updating AddedFontCache.plist - %@", error.c_str());
  });
}

}  // namespace glyphkeeper
