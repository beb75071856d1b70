#include "consentd/Daemon/RequestStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>

#include "consentd/Daemon/RequestStoreItem.h"
#include "consentd/Nodwell/KJDescription.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/clock/Clock.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/SafeDirectory.h"
#include "platform/core/ValueCodec.h"
#include "platform/dispatch/Once.h"
#include "platform/ipc/PeerIdentity.h"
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
  bool stored = false;
  fileAccessQueue.sync([&] { stored = isStored(fChanges); });
  return stored;
}

bool RequestStore::flush(Change change) const {
  bool stored = false;
  fileAccessQueue.sync([&] { stored = isStored(change); });
  return stored;
}

bool RequestStore::checkWritable() {
  bool written = false;
  fileAccessQueue.sync([&] { written = writeMaps(false); });
  return written;
}

void RequestStore::reloadForTesting() {
  fileAccessQueue.sync([this] {
    fApplicationSupportDirectory = userApplicationSupportDirectory();
    fSettled = fChanges;
    fUndone.clear();
    fFolderSynced = false;
    fStored = Maps{};
    itemIdentifierStore.clear();
    requestIdentifierStore.clear();
    removeStaleTemporaryFiles();
    retrieveFile();
  });
}

RequestStore::Change RequestStore::storeRequestWithItemIdentifier(const std::string& itemIdentifier,
                                                                  const std::string& requestIdentifier) {
  // The write is queued in the same turn as the map change, so a barrier
  // after this returns (or a stop once it logged) always covers it.
  Change change = 0;
  fileAccessQueue.sync([&] {
    itemIdentifierStore[itemIdentifier] = requestIdentifier;
    requestIdentifierStore[requestIdentifier] = now();
    change = queueWrite(false);
    log().notice("%{public}s: Storing request. Item identifier: %{public}s, request identifier: %{public}s", kClass,
                 kjLogText(itemIdentifier).c_str(), kjLogText(requestIdentifier).c_str());
  });
  return change;
}

RequestStore::Change RequestStore::removeRequestWithIdentifier(const std::string& requestIdentifier) {
  Change change = 0;
  fileAccessQueue.sync([&] {
    requestIdentifierStore.erase(requestIdentifier);
    change = queueWrite(false);
    log().notice("%{public}s: Removing request. Request identifier: %{public}s", kClass,
                 kjLogText(requestIdentifier).c_str());
  });
  return change;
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

RequestStore::Change RequestStore::clearRequests() {
  Change change = 0;
  fileAccessQueue.sync([&] {
    itemIdentifierStore.clear();
    requestIdentifierStore.clear();
    change = queueWrite(true);
    log().notice("%{public}s: Clearing requests", kClass);
  });
  return change;
}

// The write of a change runs behind it on the queue and writes the maps as
// they are then, so it also holds every change made before it; a change
// that an earlier write already settled needs no write of its own.
RequestStore::Change RequestStore::queueWrite(bool removeFile) {
  const Change change = ++fChanges;
  fileAccessQueue.async([this, change, removeFile] {
    if (change > fSettled) writeMaps(removeFile);
  });
  return change;
}

// Writes the maps (or, after a clear that nothing followed, deletes the
// file) and settles every change made so far: stored when it succeeded;
// otherwise undone, the maps going back to the file's content, so nothing
// stays in memory that the disk lacks and nothing refused reaches the disk
// with a later write.
bool RequestStore::writeMaps(bool removeFile) {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  const bool empty = itemIdentifierStore.empty() && requestIdentifierStore.empty();
  const bool written = removeFile && empty ? deleteFile() : storeFile();
  if (written) {
    fStored = Maps{itemIdentifierStore, requestIdentifierStore};
  } else {
    if (fSettled < fChanges) {
      log().error("%{public}s: Undoing the changes that could not be stored", kClass);
      fUndone.emplace_back(fSettled + 1, fChanges);
    }
    itemIdentifierStore = fStored.items;
    requestIdentifierStore = fStored.requests;
  }
  fSettled = fChanges;
  return written;
}

bool RequestStore::isStored(Change change) const {
  if (change > fSettled) return false;
  for (const auto& [first, last] : fUndone)
    if (change >= first && change <= last) return false;
  return true;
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

// Syncs `folder` and every folder above it, so that the entries of the
// folders made on the way are on disk. Folders this process cannot read
// (it made none of them) are passed over; a failing fsync is the failure.
static platform::FileStatus syncFolderChain(const std::filesystem::path& folder) {
  std::filesystem::path at = folder;
  for (;;) {
    int fd = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      const int rc = ::fsync(fd);
      const int error = errno;
      ::close(fd);
      if (rc != 0 && error != EINVAL)
        return platform::FileStatus::failure(error, "fsync " + at.string() + ": " + std::strerror(error));
    }
    if (!at.has_relative_path()) break;
    at = at.parent_path();
  }
  return {};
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
  }
  // The folder's entry, and those of the folders made on its way, must
  // reach the disk before a file in it counts as stored; until one sync of
  // them succeeded (also for a folder that an earlier, failed sync left),
  // every operation that creates tries again.
  if (result.directory.ok() && create && !fFolderSynced) {
    platform::FileStatus synced = syncFolderChain(fApplicationSupportDirectory);
    if (!synced.ok()) {
      result.status = synced;
      log().error("%{public}s: Failed to create directory path. Error: %{public}s", kClass,
                  result.status.text.c_str());
      return result;
    }
    fFolderSynced = true;
  }
  result.status = result.directory.status();
  return result;
}

// The generation of process `pid` (the low 32 bits of its start time, as
// its audit token carries it), or nullopt when no such process runs.
static std::optional<uint32_t> processGeneration(pid_t pid) {
  std::optional<platform::ipc::AuditToken> token = platform::ipc::auditTokenForProcess(pid);
  if (!token) return std::nullopt;
  return token->generation();
}

static uint32_t ownGeneration() {
  static const uint32_t generation = processGeneration(::getpid()).value_or(0);
  return generation;
}

// A new temporary name: ".tmp.<pid>.<generation>.<random>" after the file
// name.
static std::string newTemporaryName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[96];
  std::snprintf(suffix, sizeof suffix, ".%d.%u.%012llx", static_cast<int>(::getpid()), ownGeneration(),
                static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  return std::string(kTemporaryPrefix) + suffix;
}

// Whether the temporary file may still be written: its name carries the
// writer's pid and generation, and the writer is running exactly when a
// process of that pid has that generation (a pid taken over by another
// process, or this process's own pid held before by a writer of an earlier
// boot or pid namespace, does not match).
static bool writerMayBeRunning(std::string_view name) {
  std::string_view rest = name.substr(kTemporaryPrefix.size());
  auto number = [&rest](auto& value) {
    if (!rest.starts_with('.')) return false;
    rest.remove_prefix(1);
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end == rest.data()) return false;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    return true;
  };
  pid_t pid = 0;
  uint32_t generation = 0;
  if (!number(pid) || pid <= 0 || !number(generation) || !rest.starts_with('.')) return false;
  if (pid == ::getpid()) return generation == ownGeneration();
  return processGeneration(pid) == generation;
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
  // Written as the folder's atomic replace does (a link at the file's name
  // refused), under a temporary name that tells its writer apart.
  const std::filesystem::path where = folder.directory.path() / kFileName;
  bool renamed = false;
  platform::FileStatus stored;
  struct stat entry {};
  if (::fstatat(folder.directory.fd(), kFileName, &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
    stored = platform::FileStatus::failure(ELOOP, "replace " + where.string() + ": a symbolic link is refused");
  } else {
    stored = platform::writeFileAtomicallyAt(folder.directory.fd(), kFileName, json.bytes,
                                             {.mode = kFileMode, .temporary = newTemporaryName(), .renamed = &renamed});
    if (!stored.ok()) stored.text = "replace " + where.string() + ": " + stored.text;
  }
  if (!stored.ok() && !renamed) {
    log().error("%{public}s: Error storing file. Error: %{public}s", kClass, stored.text.c_str());
    return false;
  }
  // Renamed but the folder's sync failed: the file holds the maps and every
  // reader sees them; only a power loss could still bring the old file back.
  if (!stored.ok())
    log().error("%{public}s: Stored file, but it may not survive a power loss. Error: %{public}s", kClass,
                stored.text.c_str());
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
  fStored = Maps{itemIdentifierStore, requestIdentifierStore};
}

bool RequestStore::deleteFile() {
  PLATFORM_ASSERT(log(), fileAccessQueue.isCurrent());
  Folder folder = openFolder(true);
  if (!folder.ok()) {
    log().error("%{public}s: Failed to get file path. Error: %{public}s", kClass, folder.status.text.c_str());
    return false;
  }
  platform::FileStatus removed = folder.directory.remove(kFileName);
  // A missing file is as good as a removed one (still logged as the
  // failed removal it is).
  if (!removed.ok()) {
    log().error("%{public}s: Error deleting file. Error: %{public}s", kClass, removed.text.c_str());
    if (removed.error != ENOENT) return false;
  }
  // As for a write whose rename succeeded: the file is gone for every
  // reader, and only a power loss could still bring it back.
  if (::fsync(folder.directory.fd()) != 0 && errno != EINVAL)
    log().error("%{public}s: Deleted file, but it may not survive a power loss. Error: %{public}s", kClass,
                std::strerror(errno));
  if (removed.ok()) log().notice("%{public}s: Deleted file succesfully", kClass);
  return true;
}

}  // namespace consentd
