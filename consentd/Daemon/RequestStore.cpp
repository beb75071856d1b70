#include "consentd/Daemon/RequestStore.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

#include "consentd/Daemon/RequestStoreItem.h"
#include "consentd/Nodwell/KJDescription.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/clock/Clock.h"
#include "platform/core/SafeDirectory.h"
#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Once.h"
#include "platform/root/Root.h"

namespace consentd {
namespace {

constexpr const char* kClass = "RequestStore";
constexpr size_t kMaxFileBytes = 16u << 20;
constexpr const char* kFolderName = "Nodwell";
constexpr const char* kFileName = "RequestStore.plist";
// The folder is the daemon's alone, whatever the umask.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
// What an atomic write of the file names its temporary file.
constexpr std::string_view kTemporaryPrefix = "RequestStore.plist.tmp";

const platform::log::Handle& log() { return KJLogConfig::sharedDaemonConfig(); }

double now() { return platform::clock::calendarSeconds(); }

}  // namespace

RequestStore& RequestStore::sharedStore() {
  static platform::dispatch::Once once;
  static RequestStore* store = nullptr;
  once.run([] { store = new RequestStore(userApplicationSupportDirectory()); });
  return *store;
}

std::filesystem::path RequestStore::userApplicationSupportDirectory() {
  return platform::rootPath("/var/user/Library");
}

RequestStore::RequestStore(std::filesystem::path applicationSupportDirectory)
    : fileAccessQueue(platform::dispatch::Queue::serial("com.orvane.Nodwell.RequestStore")),
      fApplicationSupportDirectory(std::move(applicationSupportDirectory)) {
  fileAccessQueue.sync([this] {
    removeStaleTemporaryFiles();
    retrieveFile();
  });
}

RequestStore::~RequestStore() { flush(); }

bool RequestStore::flush() const {
  bool current = false;
  fileAccessQueue.sync([&] { current = fFileCurrent; });
  return current;
}

void RequestStore::reloadForTesting() {
  fileAccessQueue.sync([this] {
    fApplicationSupportDirectory = userApplicationSupportDirectory();
    ++fChanges;
    itemIdentifierStore.clear();
    requestIdentifierStore.clear();
    fFileCurrent = true;
    removeStaleTemporaryFiles();
    retrieveFile();
  });
}

void RequestStore::storeRequestWithItemIdentifier(const std::string& itemIdentifier,
                                                  const std::string& requestIdentifier) {
  // The write is queued in the same turn as the map change, so a barrier
  // after this returns (or a stop once it logged) always covers it.
  fileAccessQueue.sync([&] {
    Maps before{itemIdentifierStore, requestIdentifierStore};
    itemIdentifierStore[itemIdentifier] = requestIdentifier;
    requestIdentifierStore[requestIdentifier] = now();
    queueWrite(std::move(before), false);
    log().notice("%{public}s: Storing request. Item identifier: %{public}s, request identifier: %{public}s", kClass,
                 kjLogText(itemIdentifier).c_str(), kjLogText(requestIdentifier).c_str());
  });
}

void RequestStore::removeRequestWithIdentifier(const std::string& requestIdentifier) {
  fileAccessQueue.sync([&] {
    Maps before{itemIdentifierStore, requestIdentifierStore};
    requestIdentifierStore.erase(requestIdentifier);
    queueWrite(std::move(before), false);
    log().notice("%{public}s: Removing request. Request identifier: %{public}s", kClass,
                 kjLogText(requestIdentifier).c_str());
  });
}

bool RequestStore::containsRequestWithIdentifier(const std::string& requestIdentifier) const {
  bool contained = false;
  fileAccessQueue.sync([&] {
    auto found = requestIdentifierStore.find(requestIdentifier);
    contained = found != requestIdentifierStore.end() && !isDateExpired(found->second);
  });
  return contained;
}

std::optional<std::string> RequestStore::requestIdentifierWithItemIdentifier(const std::string& itemIdentifier) const {
  std::optional<std::string> request;
  fileAccessQueue.sync([&] {
    auto item = itemIdentifierStore.find(itemIdentifier);
    if (item == itemIdentifierStore.end()) return;
    auto date = requestIdentifierStore.find(item->second);
    if (date == requestIdentifierStore.end() || isDateExpired(date->second)) return;
    request = item->second;
  });
  return request;
}

void RequestStore::clearRequests() {
  fileAccessQueue.sync([&] {
    Maps before{std::move(itemIdentifierStore), std::move(requestIdentifierStore)};
    itemIdentifierStore.clear();
    requestIdentifierStore.clear();
    queueWrite(std::move(before), true);
    log().notice("%{public}s: Clearing requests", kClass);
  });
}

// The write of a change runs behind it on the queue. When it fails and no
// later change came in the meantime, the maps go back to what the file
// holds, so nothing stays in memory that is not stored; a later change's
// write carries this one's along when it succeeds.
void RequestStore::queueWrite(Maps before, bool removeFile) {
  const uint64_t change = ++fChanges;
  fileAccessQueue.async([this, change, removeFile, before = std::move(before)]() mutable {
    if ((removeFile ? deleteFile() : storeFile()) || change != fChanges) return;
    log().error("%{public}s: Undoing the change that could not be stored", kClass);
    itemIdentifierStore = std::move(before.items);
    requestIdentifierStore = std::move(before.requests);
  });
}

bool RequestStore::isDateExpired(const std::optional<double>& date) {
  return !date || now() - *date >= kExpirySeconds;
}

bool RequestStore::isDateInFuture(double date) { return now() - date < 0; }

std::filesystem::path RequestStore::filePath() const {
  std::filesystem::path path;
  if (fileAccessQueue.isCurrent())
    path = fApplicationSupportDirectory / kFolderName / kFileName;
  else
    fileAccessQueue.sync([&] { path = fApplicationSupportDirectory / kFolderName / kFileName; });
  return path;
}

// The store's folder, opened for one operation. Everything the store does
// on disk goes through it, named relative to it: a link or another user's
// folder at its place, or a folder that others may write, fails the
// operation instead of being written through.
RequestStore::Folder RequestStore::openFolder(bool create) const {
  Folder result;
  // The application-support directory is the user's and may be shared with
  // the user's group; the store's own folder is private and checked.
  std::error_code ec;
  if (create && !std::filesystem::is_directory(fApplicationSupportDirectory, ec))
    std::filesystem::create_directories(fApplicationSupportDirectory, ec);
  platform::SafeDirectory parent = platform::SafeDirectory::open(
      fApplicationSupportDirectory, {.owner = std::nullopt, .anyOwner = false, .writableByOthers = true});
  if (!parent.ok()) {
    result.status = parent.status();
    if (create)
      log().error("%{public}s: Failed to create directory path. Error: %{public}s", kClass,
                  result.status.text.c_str());
    return result;
  }
  result.directory = parent.openSubdirectory(kFolderName);
  if (!result.directory.ok() && result.directory.status().error == ENOENT && create) {
    log().notice("%{public}s: Directory path doesn't exist", kClass);
    result.directory = parent.makeSubdirectory(kFolderName, kFolderMode);
    // The new folder's entry must reach the disk before a file in it counts
    // as stored.
    if (result.directory.ok() && ::fsync(parent.fd()) != 0 && errno != EINVAL) {
      result.status = platform::FileStatus::failure(
          errno, "fsync " + fApplicationSupportDirectory.string() + ": " + std::strerror(errno));
      log().error("%{public}s: Failed to create directory path. Error: %{public}s", kClass,
                  result.status.text.c_str());
      return result;
    }
  }
  result.status = result.directory.status();
  return result;
}

// Whether the temporary file may still be written: its name carries the
// writer's pid (".tmp.<pid>.<random>"), and a writer of this process or of
// one that is still running may be about to rename it over the store.
static bool writerMayBeRunning(std::string_view name) {
  std::string_view rest = name.substr(kTemporaryPrefix.size());
  if (!rest.starts_with('.')) return false;
  rest.remove_prefix(1);
  pid_t pid = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  if (error != std::errc() || end == rest.data() || pid <= 0) return false;
  if (pid == ::getpid()) return true;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// A writer killed between creating its temporary file and renaming it over
// the store leaves the temporary behind. Another process may use the store
// at the same time (a reader, or a tool), so only the temporaries of
// writers that are no longer running are removed.
void RequestStore::removeStaleTemporaryFiles() const {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  Folder folder = openFolder(false);
  if (!folder.ok()) {
    if (folder.status.error != ENOENT)
      log().error("%{public}s: Failed to open the store folder. Error: %{public}s", kClass,
                  folder.status.text.c_str());
    return;
  }
  for (const std::string& name : folder.directory.list().names) {
    if (!std::string_view(name).starts_with(kTemporaryPrefix) || writerMayBeRunning(name)) continue;
    platform::FileStatus removed = folder.directory.remove(name);
    if (removed.ok())
      log().notice("%{public}s: Removed stale temporary file %{public}s", kClass, name.c_str());
    else if (removed.error != ENOENT)
      log().error("%{public}s: Failed to remove stale temporary file %{public}s. Error: %{public}s", kClass,
                  name.c_str(), removed.text.c_str());
  }
}

bool RequestStore::storeFile() {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  fFileCurrent = false;
  Folder folder = openFolder(true);
  if (!folder.ok()) {
    log().error("%{public}s: Failed to get file path. Error: %{public}s", kClass, folder.status.text.c_str());
    return false;
  }
  platform::Array items;
  for (const auto& [item, request] : itemIdentifierStore) {
    auto date = requestIdentifierStore.find(request);
    RequestStoreItem entry(item, request,
                           date == requestIdentifierStore.end() ? std::nullopt : std::optional<double>(date->second));
    items.push_back(entry.compile());
  }
  platform::EncodeResult json = platform::encodeJson(platform::Value(std::move(items)));
  if (!json) {
    log().error("%{public}s: Error serializing items. Error: %{public}s", kClass, json.error.c_str());
    return false;
  }
  bool renamed = false;
  platform::FileStatus stored = folder.directory.replace(kFileName, json.bytes, kFileMode, &renamed);
  if (!stored.ok() && !renamed) {
    log().error("%{public}s: Error storing file. Error: %{public}s", kClass, stored.text.c_str());
    return false;
  }
  // Renamed but the folder's sync failed: the file holds the maps and every
  // reader sees them; only a power loss could still bring the old file back.
  if (!stored.ok())
    log().error("%{public}s: Stored file, but it may not survive a power loss. Error: %{public}s", kClass,
                stored.text.c_str());
  fFileCurrent = true;
  log().notice("%{public}s: Stored file succesfully", kClass);
  return true;
}

void RequestStore::retrieveFile() {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  Folder folder = openFolder(true);
  if (!folder.ok()) {
    log().error("%{public}s: Failed to get file path. Error: %{public}s", kClass, folder.status.text.c_str());
    return;
  }
  platform::FileRead read = folder.directory.read(kFileName, kMaxFileBytes);
  if (!read.ok()) {
    log().error("%{public}s: Error retrieving file. Error: %{public}s", kClass, read.error.c_str());
    return;
  }
  log().notice("%{public}s: Retrieved file succesfully", kClass);
  platform::DecodeResult decoded = platform::decodeJson(read.bytes);
  if (!decoded || !decoded.value.isArray()) {
    log().error("%{public}s: Error decoding file", kClass);
    return;
  }
  std::unordered_map<std::string, std::string> items;
  std::unordered_map<std::string, double> requests;
  for (const auto& element : decoded.value.arrayValue()) {
    if (!element.isDictionary()) continue;
    std::optional<RequestStoreItem> entry = RequestStoreItem::initWithDictionary(element);
    if (!entry || isDateExpired(entry->date())) continue;
    double date = *entry->date();
    if (isDateInFuture(date)) date = now();
    items[entry->itemIdentifier()] = entry->requestIdentifier();
    requests[entry->requestIdentifier()] = date;
  }
  itemIdentifierStore = std::move(items);
  requestIdentifierStore = std::move(requests);
}

bool RequestStore::deleteFile() {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  fFileCurrent = false;
  Folder folder = openFolder(true);
  if (!folder.ok()) {
    log().error("%{public}s: Failed to get file path. Error: %{public}s", kClass, folder.status.text.c_str());
    return false;
  }
  platform::FileStatus removed = folder.directory.remove(kFileName);
  // A missing file is as good as a removed one (still logged as the
  // failed removal it is); the removal must reach the disk like a write.
  if (!removed.ok()) {
    log().error("%{public}s: Error deleting file. Error: %{public}s", kClass, removed.text.c_str());
    if (removed.error != ENOENT) return false;
  }
  if (::fsync(folder.directory.fd()) != 0 && errno != EINVAL) {
    log().error("%{public}s: Error deleting file. Error: %{public}s", kClass, std::strerror(errno));
    return false;
  }
  fFileCurrent = true;
  if (removed.ok()) log().notice("%{public}s: Deleted file succesfully", kClass);
  return true;
}

}  // namespace consentd
