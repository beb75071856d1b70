#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orbitd/Sources/Protobuf/Generated/GnssHalNvStore.pb.h"
#include "orbitd/Sources/HAL/GnssHalNvStorage.h"

class OrbitdPreferences;

namespace GnssHal {

// The daemon's non-volatile store: a session cache that never reaches a
// file and a permanent cache kept in one file (preference "NvStoreFile",
// "/var/db/orbitd/gps_nvstore.bin" under the system root) as a serialized
// proto::gnsshal::NvStore with a truncated SHA-256 per blob.
//
// File safety: a write goes to "<file>.tmp" (fsynced), then the old
// "<file>.bak" is removed, the file becomes the new ".bak", the temporary
// file becomes the file and the directory is fsynced; so after a crash at
// any point the file or its ".bak" holds the previous or the new content in
// full. The file is created 0600: it holds the last position. Loading
// rejects a file that is empty, unparsable, of another version, larger than
// the limit, with any blob that fails its hash or with an item count other
// than its items, and then tries the ".bak"; both bad give an empty cache.
// A file without a count comes from an older writer and is taken as it is,
// unless an intact ".bak" has a count: then the file was cut between items.
// Nothing here throws or ends the process.
//
// Threads: the engine calls every operation from its own threads and the
// device manager flushes from its device queue; one mutex serialises every
// operation, file writes included.
class PlatformNvStore : public NvStorage {
 public:
  // Each cache's blob bytes must stay below this.
  static constexpr int64_t kMaxTotalBytes = 8'000'000;
  // A file larger than this cannot come from a cache within the limit.
  static constexpr int64_t kMaxFileBytes = 2 * kMaxTotalBytes;
  // Named types are stored as this plus the type.
  static constexpr int64_t kNamedTypeIdBase = 2147483648LL;

  // Reads the file from the process's preferences and loads it.
  PlatformNvStore();
  // The same with given preferences, which must outlive the store.
  explicit PlatformNvStore(const OrbitdPreferences& preferences);
  // A store of the file at `filePath` (used as given), with the verbose state
  // dumps on or off (tools and tests). Loads it.
  PlatformNvStore(std::string filePath, bool verbose);
  // Flushes both caches.
  ~PlatformNvStore() override;
  PlatformNvStore(const PlatformNvStore&) = delete;
  PlatformNvStore& operator=(const PlatformNvStore&) = delete;

  bool storeSession(int id, std::vector<uint8_t>&& data) override;
  bool storeSession(NamedType type, std::vector<uint8_t>&& data) override;
  bool storePermanent(int id, std::vector<uint8_t>&& data) override;
  bool storePermanent(NamedType type, std::vector<uint8_t>&& data) override;
  void flushSession() override;
  void flushPermanent() override;
  std::vector<uint8_t> recall(int id) override;
  std::vector<uint8_t> recall(NamedType type) override;
  bool clear(int id) override;
  bool clear(NamedType type) override;
  bool clearSessionStorage() override;
  bool clearPermanentStorage() override;

  // The permanent file's path.
  const std::string& filePath() const { return fPermanent.path; }

 private:
  struct Cache {
    proto::gnsshal::NvStore message;
    std::string path;  // empty: never written or read
    int64_t totalBytes = 0;
  };

  PlatformNvStore(const OrbitdPreferences* preferences, std::optional<std::string> filePath,
                  std::optional<bool> verbose);

  // Everything below runs with fMutex held.
  bool storeLocked(Cache& own, const Cache& other, int64_t id, std::vector<uint8_t>&& data);
  bool storeToCache(Cache& cache, int64_t id, const std::vector<uint8_t>& data);
  std::vector<uint8_t> recallLocked(int64_t id);
  void clearLocked(int64_t id);
  bool clearCacheLocked(Cache& cache);
  void load();
  // `counted` (optional) tells whether the file carried its item count.
  bool readCacheFromFile(Cache& cache, const std::string& path, bool* counted = nullptr);
  static void emptyCache(Cache& cache);
  static bool writeCacheToDisk(Cache& cache, bool rotate);
  void printState(const char* tag) const;
  bool verbose() const;

  Cache fSession;
  Cache fPermanent;
  mutable std::mutex fMutex;
  // Named types with a file of their own. Nothing fills it in the daemon, so
  // every named type takes the numbered path.
  std::map<int32_t, std::string> fDedicatedFiles;
  const OrbitdPreferences* fPreferences = nullptr;
  std::optional<bool> fVerbose;
};

}  // namespace GnssHal
