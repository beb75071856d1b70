/*
 * Keeps blobs by id in two in-memory caches, one for the session and one that is also kept in a
 * file. A store changes memory only and reaches the file with a later flush, clear or the
 * destructor, while a clear writes at once. The public store, recall, clear and flush operations
 * take fMutex and pass on to helpers that expect it held. Named types become ids above the int
 * range and then share the path of numbered ids. Loading checks version, item count, hashes and
 * total size, and falls back to the backup that writeCacheToDisk() leaves behind.
 */
#include "orbitd/Sources/HAL/Implementation/GnssHalPlatformNvStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "orbitd/Sources/Daemon/OrbitdFiles.h"
#include "orbitd/Sources/Daemon/OrbitdHash.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "platform/clock/Clock.h"
#include "platform/root/Root.h"

namespace GnssHal {
namespace {

// Written into each cache message and compared on load: a file with another number is rejected as
// a whole, not converted.
constexpr int32_t kVersion = 1;

const platform::log::Handle& general() { return orbitd::log::general(); }
const platform::log::Handle& warning() { return orbitd::log::warning(); }

double continuousSeconds() { return static_cast<double>(orbitd::util::getContinuousTimeNs()) * 1e-9; }

// Named ids print as the type plus one, numbered ids as they are.
int printedId(int64_t id) {
  // Named type 3 has the id 2147483651 and prints as 2147483651 - 2147483647 = 4. The difference
  // fits an int, which the id itself does not.
  return static_cast<int>(id >= PlatformNvStore::kNamedTypeIdBase ? id - 2147483647LL : id);
}

// The base is one past the largest 32-bit int, so for types from zero up no id passed in as an int
// can collide with a named one: type 0 becomes 2147483648.
int64_t namedId(NvStorage::NamedType type) {
  return PlatformNvStore::kNamedTypeIdBase + static_cast<int32_t>(type);
}

// Used both when an item is written and when it is checked on load, so a change here makes every
// existing file fail its check. An empty blob has a hash too, which lets a cleared item pass that
// check.
uint32_t hashOf(const void* data, size_t size) { return orbitd::util::truncatedSha256(data, size); }

// A linear search that returns the first match, or null if the id has no item. The pointer refers
// into the message, so it must not be used after the message is cleared, parsed again or swapped.
proto::gnsshal::NvStoreItem* findItem(proto::gnsshal::NvStore& message, int64_t id) {
  for (auto& item : *message.mutable_items()) {
    if (item.id() == id) return &item;
  }
  return nullptr;
}

const proto::gnsshal::NvStoreItem* findItem(const proto::gnsshal::NvStore& message, int64_t id) {
  for (const auto& item : message.items()) {
    if (item.id() == id) return &item;
  }
  return nullptr;
}

// The single place that changes a blob, so that hash, count and modification time stay in step
// with it. The creation time is left to the caller, because it must survive later updates. With
// size 0 the item stays in the message with an empty blob.
void updateItem(proto::gnsshal::NvStoreItem& item, int64_t id, const uint8_t* data, size_t size) {
  item.set_id(id);
  item.set_blob_truncated_sha256(hashOf(data, size));
  item.set_blob(reinterpret_cast<const char*>(data), size);
  item.set_modification_count(item.modification_count() + 1);
  item.set_modification_calendar_time_seconds(platform::clock::calendarSeconds());
}

// Makes the renames in `path`'s directory durable. A file system that
// cannot sync a directory (EINVAL) has nothing to sync.
void syncDirectoryOf(const std::string& path) {
  std::filesystem::path directory = std::filesystem::path(path).parent_path();
  // A bare file name such as "store.bin" has no parent path, and the renames then took place in
  // the working directory.
  if (directory.empty()) directory = ".";
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::fsync(fd) != 0 && errno != EINVAL) {
    general().error("NvStore,Failed to sync directory,%{public}s,%{public}d", directory.c_str(), errno);
  }
  ::close(fd);
}

// The verbose flag of the process, read once from the first store's
// preferences.
bool processVerbose(const OrbitdPreferences* preferences) {
  // Later stores get the first store's answer even if they bring other preferences; call_once also
  // makes racing first calls wait until the value is set.
  static std::once_flag once;
  static bool verbose = false;
  std::call_once(once, [&] {
    const OrbitdPreferences* source = preferences ? preferences : OrbitdPreferences::instance();
    verbose = source->verboseNvStore();
  });
  return verbose;
}

}  // namespace

PlatformNvStore::PlatformNvStore() : PlatformNvStore(nullptr, std::nullopt, std::nullopt) {}

PlatformNvStore::PlatformNvStore(const OrbitdPreferences& preferences)
    : PlatformNvStore(&preferences, std::nullopt, std::nullopt) {}

PlatformNvStore::PlatformNvStore(std::string filePath, bool verbose)
    : PlatformNvStore(nullptr, std::move(filePath), verbose) {}

// The other constructors end up here. A given path is used untouched, while the path from the
// preferences is placed under the system root. An empty `verbose` leaves the choice to the
// process-wide flag.
PlatformNvStore::PlatformNvStore(const OrbitdPreferences* preferences, std::optional<std::string> filePath,
                                 std::optional<bool> verbose)
    : fPreferences(preferences), fVerbose(verbose) {
  fSession.message.set_version(kVersion);
  fPermanent.message.set_version(kVersion);
  if (filePath) {
    fPermanent.path = std::move(*filePath);
  } else {
    const OrbitdPreferences* source = preferences ? preferences : OrbitdPreferences::instance();
    fPermanent.path = platform::rootPath(source->nvStoreFile()).string();
  }
  // load() and the functions it calls expect the mutex held, as they do everywhere else.
  std::lock_guard lock(fMutex);
  load();
}

// Each flush takes fMutex itself, so the destructor must not hold it: the mutex is not recursive.
// This is the last chance for permanent items stored since the previous write to reach the file.
PlatformNvStore::~PlatformNvStore() {
  flushSession();
  flushPermanent();
}

bool PlatformNvStore::storeSession(int id, std::vector<uint8_t>&& data) {
  std::lock_guard lock(fMutex);
  return storeLocked(fSession, fPermanent, id, std::move(data));
}

bool PlatformNvStore::storePermanent(int id, std::vector<uint8_t>&& data) {
  std::lock_guard lock(fMutex);
  return storeLocked(fPermanent, fSession, id, std::move(data));
}

bool PlatformNvStore::storeSession(NamedType type, std::vector<uint8_t>&& data) {
  std::lock_guard lock(fMutex);
  general().debug("NvStore,Did not find dedicated file for NamedType,%d,Converting to id,%lld",
                  static_cast<int>(type), static_cast<long long>(namedId(type)));
  return storeLocked(fSession, fPermanent, namedId(type), std::move(data));
}

bool PlatformNvStore::storePermanent(NamedType type, std::vector<uint8_t>&& data) {
  std::lock_guard lock(fMutex);
  general().debug("NvStore,Did not find dedicated file for NamedType,%d,Converting to id,%lld",
                  static_cast<int>(type), static_cast<long long>(namedId(type)));
  return storeLocked(fPermanent, fSession, namedId(type), std::move(data));
}

// Keeps an id from holding data in both caches: a store is refused while the other cache has a
// non-empty blob for it. An item that was cleared there has an empty blob and does not block. True
// means the data is in memory, not that it is on disk.
bool PlatformNvStore::storeLocked(Cache& own, const Cache& other, int64_t id, std::vector<uint8_t>&& data) {
  const proto::gnsshal::NvStoreItem* held = findItem(other.message, id);
  if (held != nullptr && !held->blob().empty()) {
    warning().notice("NvStore,Item already in alternate cache");
    return false;
  }
  printState("pre-store");
  general().debug("NvStore,store,cont_s,%.3f,id,%d,size,%zu,hash,%x", continuousSeconds(), printedId(id),
                  data.size(), hashOf(data.data(), data.size()));
  const bool stored = storeToCache(own, id, data);
  printState("post-store");
  return stored;
}

// Adds or replaces one item if the cache stays below the limit. The check comes before any change,
// so a refused store leaves the old blob and the total as they were.
bool PlatformNvStore::storeToCache(Cache& cache, int64_t id, const std::vector<uint8_t>& data) {
  const int64_t size = static_cast<int64_t>(data.size());
  proto::gnsshal::NvStoreItem* item = findItem(cache.message, id);
  // The replaced blob's bytes are given back first. With 7,999,000 bytes held, replacing a
  // 500-byte blob by one of 1,499 gives 7,999,999 and passes; one of 1,500 gives 8,000,000 and is
  // refused, as the limit itself is already too much.
  const int64_t newTotal =
      cache.totalBytes + size - (item != nullptr ? static_cast<int64_t>(item->blob().size()) : 0);
  if (newTotal >= kMaxTotalBytes) {
    general().error("NvStore,NV_LIMIT_TOTAL_SIZE reached,%{public}lld,%{public}lld", static_cast<long long>(newTotal),
                    static_cast<long long>(kMaxTotalBytes));
    warning().notice("NvStore,storeToCache failed");
    return false;
  }
  cache.totalBytes = newTotal;
  if (item == nullptr) {
    item = cache.message.add_items();
    // Starts at zero because updateItem() adds one: a new item ends up with a count of 1, and its
    // first replacement makes it 2.
    item->set_modification_count(0);
    item->set_creation_calendar_time_seconds(platform::clock::calendarSeconds());
  }
  updateItem(*item, id, data.data(), data.size());
  general().debug("NvStore,storeToProtobuf,source_size,%zu,dest_size,%zu,hash,%x,count,%lld", data.size(),
                  item->blob().size(), item->blob_truncated_sha256(),
                  static_cast<long long>(item->modification_count()));
  return true;
}

std::vector<uint8_t> PlatformNvStore::recall(int id) {
  std::lock_guard lock(fMutex);
  return recallLocked(id);
}

std::vector<uint8_t> PlatformNvStore::recall(NamedType type) {
  std::lock_guard lock(fMutex);
  general().debug("NvStore: Did not find dedicated file for NamedType=%d, converting it to id=%lld",
                  static_cast<int>(type), static_cast<long long>(namedId(type)));
  return recallLocked(namedId(type));
}

// Returns a copy, so the caller can use it after the mutex is released. An unknown id and a
// cleared item both give an empty vector, and the caller cannot tell them apart.
std::vector<uint8_t> PlatformNvStore::recallLocked(int64_t id) {
  const proto::gnsshal::NvStoreItem* item = findItem(fSession.message, id);
  if (item == nullptr) item = findItem(fPermanent.message, id);
  std::vector<uint8_t> out;
  if (item != nullptr) out.assign(item->blob().begin(), item->blob().end());
  general().debug("NvStore,recall,cont_s,%.3f,id,%d,size,%zu,hash,%x", continuousSeconds(), printedId(id),
                  out.size(), hashOf(out.data(), out.size()));
  printState("recalled");
  return out;
}

bool PlatformNvStore::clear(int id) {
  std::lock_guard lock(fMutex);
  general().debug("NvStore,clear,cont_s,%.3f,id,%d", continuousSeconds(), id);
  clearLocked(id);
  return true;
}

bool PlatformNvStore::clear(NamedType type) {
  std::lock_guard lock(fMutex);
  general().debug("NvStore,clearNamed,cont_s,%.3f,id,%d", continuousSeconds(), static_cast<int>(type));
  general().debug("NvStore: Did not find dedicated file for NamedType=%d, converting it to id=%lld",
                  static_cast<int>(type), static_cast<long long>(namedId(type)));
  clearLocked(namedId(type));
  return true;
}

// Empties the id in both caches but keeps its item, so the creation time survives and the
// modification count goes on: an item at 3 is at 4 afterwards. A cache without the id is neither
// changed nor written.
void PlatformNvStore::clearLocked(int64_t id) {
  for (Cache* cache : {&fSession, &fPermanent}) {
    proto::gnsshal::NvStoreItem* item = findItem(cache->message, id);
    if (item == nullptr) continue;
    // Must come before updateItem(), which replaces the blob whose size is subtracted here.
    cache->totalBytes -= static_cast<int64_t>(item->blob().size());
    updateItem(*item, id, nullptr, 0);
    // Writing at once keeps a cleared permanent item from coming back with the next load. For the
    // session cache the call returns true without touching a file. If the write fails, the item is
    // still cleared in memory and a later flush tries again.
    if (!writeCacheToDisk(*cache, true)) warning().notice("NvStore,clearFromCache,writeCacheToDisk failed");
  }
}

bool PlatformNvStore::clearSessionStorage() {
  std::lock_guard lock(fMutex);
  general().info("NvStore,clearSession,cont_s,%.3f", continuousSeconds());
  clearCacheLocked(fSession);
  return true;
}

bool PlatformNvStore::clearPermanentStorage() {
  std::lock_guard lock(fMutex);
  general().info("NvStore,clearPermanent,cont_s,%.3f", continuousSeconds());
  clearCacheLocked(fPermanent);
  return true;
}

// Memory is emptied first and stays empty even if the write fails, so the file may then still hold
// the old items until a later write succeeds.
bool PlatformNvStore::clearCacheLocked(Cache& cache) {
  emptyCache(cache);
  if (writeCacheToDisk(cache, true)) return true;
  general().error("NvStore,clearCache requested but not completed due to writeCacheToDisk failure");
  return false;
}

void PlatformNvStore::flushSession() {
  std::lock_guard lock(fMutex);
  general().notice("NvStore,flushSession");
  if (!writeCacheToDisk(fSession, true)) warning().notice("NvStore,flush,writeCacheToDisk failed");
}

void PlatformNvStore::flushPermanent() {
  std::lock_guard lock(fMutex);
  general().notice("NvStore,flushPermanent");
  if (!writeCacheToDisk(fPermanent, true)) warning().notice("NvStore,flush,writeCacheToDisk failed");
}

// Clear() drops the version as well, so it is set again; a file written without it would be
// rejected on the next load. The path is kept, as it belongs to the cache and not to its content.
void PlatformNvStore::emptyCache(Cache& cache) {
  cache.message.Clear();
  cache.message.set_version(kVersion);
  cache.totalBytes = 0;
}

// Fills the permanent cache from the primary file, else from the backup, else leaves it empty. An
// intact primary with an item count returns early and is not rewritten.
void PlatformNvStore::load() {
  if (fPermanent.path.empty()) return;
  const std::string backup = fPermanent.path + ".bak";
  bool counted = false;
  if (readCacheFromFile(fPermanent, fPermanent.path, &counted)) {
    if (counted) return;
    // Without its count the file is an older writer's, or one cut after a
    // whole item. An intact backup with a count shows that this writer made
    // the file, so it was cut: the backup holds the whole previous content.
    Cache candidate;
    bool backupCounted = false;
    if (!readCacheFromFile(candidate, backup, &backupCounted) || !backupCounted) return;
    warning().notice("NvStore,readCacheFromFile,Missing item count,%s", fPermanent.path.c_str());
    // Only the message and its total move over. The candidate's path is empty, and taking it as
    // well would stop the store from ever writing again.
    fPermanent.message.Swap(&candidate.message);
    fPermanent.totalBytes = candidate.totalBytes;
    general().error("NvStore,Needed to read from backup file, %s, is corrupt", fPermanent.path.c_str());
  } else if (readCacheFromFile(fPermanent, backup)) {
    general().error("NvStore,Needed to read from backup file, %s, is corrupt", fPermanent.path.c_str());
  } else {
    general().notice("NvStore,Failed to read from primary and backup files for,%s, using an empty cache",
                     fPermanent.path.c_str());
    // Needed although the reader empties the cache in several cases: after a hash mismatch it
    // leaves the parsed items behind, and a missing backup does not replace them.
    emptyCache(fPermanent);
  }
  // Make the primary valid again; the backup stays as it is.
  writeCacheToDisk(fPermanent, false);
}

// Replaces the content of `cache` with the file's and returns true only if the file passes every
// check. After false the content must not be used, since it may be the old one, empty or partly
// damaged. `counted` is set only once version and count have been accepted, so the caller has to
// initialise it.
bool PlatformNvStore::readCacheFromFile(Cache& cache, const std::string& path, bool* counted) {
  // No link followed and no wait on a FIFO or device at the name; a file
  // too large for any cache within the limit is not even read.
  const platform::FileRead file = orbitd::util::readRegularFile(path, static_cast<size_t>(kMaxFileBytes));
  if (file.status == platform::ReadStatus::Missing) {
    general().notice("NvStore,readCacheFromFile,Could not open file,%s", path.c_str());
    return false;
  }
  if (file.status == platform::ReadStatus::TooLarge) {
    warning().notice("NvStore,readCacheFromFile,File too large,%s,%{public}s", path.c_str(), file.error.c_str());
    return false;
  }
  // Anything else at the name that cannot be read is no store.
  if (!file.ok()) {
    general().error("NvStore,readCacheFromFile,Could not read file,%s,%{public}s", path.c_str(), file.error.c_str());
    return false;
  }
  const std::string& bytes = file.bytes;
  const int64_t size = static_cast<int64_t>(bytes.size());
  general().debug("NvStore,readCacheFromFile,filePath,%s,size,%{public}d", path.c_str(), static_cast<int>(size));
  if (size == 0) warning().notice("NvStore,readCacheFromFile,Empty file,%s", path.c_str());

  // The content and its total are replaced, also by a parse that fails.
  cache.totalBytes = 0;
  if (!cache.message.ParseFromString(bytes)) {
    warning().notice("NvStore,readCacheFromFile,Could not parse message from file,%s,parsed_ver,%d,parsed_items_size,%d",
                     path.c_str(), cache.message.version(), cache.message.items_size());
    emptyCache(cache);
    return false;
  }
  general().debug("NvStore,readCacheFromFile,items_size,%{public}d", cache.message.items_size());
  printState("post-parse of cache from file");
  if (cache.message.version() != kVersion) {
    warning().notice("NvStore,readCacheFromFile,Unexpected version,%{public}d,Expected version,%{public}d",
                     cache.message.version(), kVersion);
    emptyCache(cache);
    return false;
  }
  // A count of 5 with 4 items rejects the file. A file with no count at all passes here, and
  // load() decides what that means.
  if (cache.message.has_item_count() && cache.message.item_count() != cache.message.items_size()) {
    warning().notice("NvStore,readCacheFromFile,Item count does not match,%s,count,%{public}d,items,%{public}d",
                     path.c_str(), cache.message.item_count(), cache.message.items_size());
    emptyCache(cache);
    return false;
  }
  if (counted) *counted = cache.message.has_item_count();

  // The loop goes on after a bad hash so that each damaged item is logged; the file is rejected
  // only after the loop.
  bool mismatch = false;
  bool missingId = false;
  for (auto& item : *cache.message.mutable_items()) {
    cache.totalBytes += static_cast<int64_t>(item.blob().size());
    const uint32_t calculated = hashOf(item.blob().data(), item.blob().size());
    if (item.blob_truncated_sha256() != calculated) {
      general().error(
          "NvStore,readCacheFromFile,hash does not match,items_size,%{public}d,itemId,%{public}lld,size,%{public}zu,"
          "storedHash,%{public}x,calculatedHash,%{public}x",
          cache.message.items_size(), static_cast<long long>(item.id()), item.blob().size(),
          item.blob_truncated_sha256(), calculated);
      item.clear_blob();
      mismatch = true;
    }
    if (!item.has_id()) missingId = true;
  }
  // An item without an id reads as having the field's default id and could answer a lookup for it,
  // so it is dropped. The remaining items keep their order, and the loss alone does not reject the
  // file.
  if (missingId) {
    google::protobuf::RepeatedPtrField<proto::gnsshal::NvStoreItem> kept;
    for (int i = 0; i < cache.message.items_size(); ++i) {
      if (cache.message.items(i).has_id()) {
        *kept.Add() = std::move(*cache.message.mutable_items(i));
      } else {
        warning().notice("NvStore,readCacheFromFile,Missing item id for index,%{public}d", i);
      }
    }
    cache.message.mutable_items()->Swap(&kept);
  }
  general().debug("NvStore,readCacheFromFile,numItems,%d,totalSize,%lld", cache.message.items_size(),
                  static_cast<long long>(cache.totalBytes));
  // One bad blob rejects the whole file, so that load() can turn to a backup in which the item may
  // still be intact.
  if (mismatch) return false;
  // A store never lets a cache reach the limit: such a file is damaged.
  if (cache.totalBytes >= kMaxTotalBytes) {
    warning().notice("NvStore,readCacheFromFile,Total over limit,%s,totalSize,%{public}lld", path.c_str(),
                     static_cast<long long>(cache.totalBytes));
    emptyCache(cache);
    return false;
  }
  return true;
}

// Writes the whole cache to a temporary file and renames it over the primary, so the primary's
// name never refers to a half-written file. With `rotate` the previous primary becomes the backup
// first. False means that the new content did not become the primary.
bool PlatformNvStore::writeCacheToDisk(Cache& cache, bool rotate) {
  // The session cache has no path, so flushing or clearing it counts as a success without any
  // file.
  if (cache.path.empty()) return true;
  const std::string& primary = cache.path;
  const std::string temporary = primary + ".tmp";
  const std::string backup = primary + ".bak";
  general().notice("NvStore,writeCacheToDisk");
  // Private: the store holds the last position.
  FILE* file = orbitd::util::createPrivateFile(temporary, 0600);
  if (file == nullptr) {
    general().error("NvStore,Failed to open temp file,%{public}s,%{public}s", temporary.c_str(), std::strerror(errno));
    return false;
  }
  orbitd::util::changeFileToClassD(file);
  // Serialized after the items, so a file cut between two items lacks it.
  cache.message.set_item_count(cache.message.items_size());
  std::string bytes;
  if (!cache.message.SerializeToString(&bytes) || bytes.empty()) {
    general().error(
        "NvStore,Could not serialize to string,stringSize,%{public}zu,cacheVer,%{public}d,cacheNum,%{public}d,"
        "cacheBytes,%{public}d",
        bytes.size(), cache.message.version(), cache.message.items_size(),
        static_cast<int>(cache.message.ByteSizeLong()));
    std::fclose(file);
    return false;
  }
  // The new content must be on disk before a rename can make it the file.
  if (std::fwrite(bytes.data(), bytes.size(), 1, file) != 1 || std::fflush(file) != 0 ||
      ::fsync(::fileno(file)) != 0) {
    general().error("NvStore,Failed to write to temp file,%{public}s,%{public}s", temporary.c_str(),
                    std::strerror(errno));
    std::fclose(file);
    return false;
  }
  // Only logged, because the fsync above has already put the content on disk.
  if (std::fclose(file) != 0) general().error("NvStore,Failed to close file,%{public}d", errno);

  // Only a regular file is rotated: anything else at the store's name (a
  // directory, a link, a FIFO) is not the store's to move, and the rename
  // below then replaces a link or fails on a directory.
  struct stat primaryInfo {};
  struct stat backupInfo {};
  // lstat() looks at a link itself and not at its target. A missing primary also turns rotation
  // off, which matters after a crash between the two renames: the backup is then the only full
  // copy and must not be removed below.
  if (rotate && (::lstat(primary.c_str(), &primaryInfo) != 0 || !S_ISREG(primaryInfo.st_mode))) rotate = false;
  // A file cannot be renamed over a directory, so the new content replaces the primary without a
  // new backup.
  if (rotate && ::lstat(backup.c_str(), &backupInfo) == 0 && S_ISDIR(backupInfo.st_mode)) {
    general().error("NvStore,Failed to remove backup file,%{public}s", std::strerror(EISDIR));
    rotate = false;
  }
  if (rotate) {
    general().debug("NvStore,Before moving primary to backup");
    // From here on the order protects the old content: it is still the primary while the old
    // backup goes, and it is the backup until the temporary file takes the primary's name.
    if (std::remove(backup.c_str()) != 0) {
      if (errno == ENOENT) {
        general().info("NvStore,No backup file so skipping removal");
      } else {
        general().error("NvStore,Failed to remove backup file,%{public}s", std::strerror(errno));
      }
    }
    if (std::rename(primary.c_str(), backup.c_str()) != 0) {
      if (errno == ENOENT) {
        general().info("NvStore,No primary file so skipping the rename of primary to backup");
      } else {
        general().error("NvStore,Failed to move primary file to backup,%{public}s", std::strerror(errno));
      }
    }
    general().debug("NvStore,After moving primary to backup");
  }
  // A failure after the rotation can leave no primary at all; the next load then finds the
  // previous content in the backup.
  if (std::rename(temporary.c_str(), primary.c_str()) != 0) {
    general().error("NvStore,Failed to move temp file to primary,%{public}s", std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  // Last, so that it covers both renames. A failure is not passed on, as the new file is already
  // in place under its name.
  syncDirectoryOf(primary);
  return true;
}

// A setting given to the constructor wins, so a tool's store neither reads nor fixes the
// process-wide flag.
bool PlatformNvStore::verbose() const { return fVerbose ? *fVerbose : processVerbose(fPreferences); }

// Logs every item with its ages in seconds: at time 1000, an item modified at 940 shows 60.0. Blob
// contents are not logged, only sizes and hashes.
void PlatformNvStore::printState(const char* tag) const {
  if (!verbose()) return;
  general().debug("NvStore,printState,begin,%s", tag);
  const double now = platform::clock::calendarSeconds();
  for (const Cache* cache : {&fSession, &fPermanent}) {
    // A session cache with no bytes is skipped, even if cleared items remain in it.
    if (cache == &fSession && fSession.totalBytes <= 0) continue;
    general().debug("NvStore,printState,currentSize,%lld,filePath,%s", static_cast<long long>(cache->totalBytes),
                    cache->path.c_str());
    if (cache->message.items_size() == 0) general().debug("NvStore,printState,empty");
    for (const auto& item : cache->message.items()) {
      general().debug(
          "NvStore,printState,id,%lld,size,%zu,hash,%x,createAgeSeconds,%.1f,modAgeSeconds,%.1f,modCount,%lld",
          static_cast<long long>(printedId(item.id())), item.blob().size(), item.blob_truncated_sha256(),
          now - item.creation_calendar_time_seconds(), now - item.modification_calendar_time_seconds(),
          static_cast<long long>(item.modification_count()));
    }
  }
  general().debug("NvStore,printState,end,%s", tag);
}

}  // namespace GnssHal
