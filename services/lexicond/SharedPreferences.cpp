#include "services/lexicond/SharedPreferences.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/prefs/Domains.h"
#include "platform/prefs/Store.h"

namespace {

// The domain of one preferences directory, with the updates queued for it
// and not yet written.
struct SharedDomain {
  explicit SharedDomain(const std::filesystem::path& directory)
      : store(std::string(kNXVSharedPreferenceDomain), directory) {}
  platform::prefs::Store store;
  std::mutex flushMutex;  // one flush at a time, so batches are written in order
  std::mutex mutex;       // guards the two below
  platform::Dictionary pending;
  bool flushScheduled = false;
};

// One domain per preferences directory, kept for the life of the process, so
// that its store's cache spares a read the parse of an unchanged domain
// file. The directory follows the effective user and the system root of the
// moment; there are only ever a few of them.
SharedDomain& sharedDomain() {
  static std::mutex mutex;
  static auto* domains = new std::map<std::filesystem::path, std::unique_ptr<SharedDomain>>;
  std::filesystem::path directory = platform::prefs::preferencesDirectory();
  std::lock_guard lock(mutex);
  auto& domain = (*domains)[directory];
  if (!domain) domain = std::make_unique<SharedDomain>(directory);
  return *domain;
}

// Writes what is queued for `domain`, all in one write. Returns whether the
// write (when there was anything) and the synchronize succeeded.
bool flushPending(SharedDomain& domain) {
  std::lock_guard flushing(domain.flushMutex);
  platform::Dictionary batch;
  {
    std::lock_guard lock(domain.mutex);
    batch = std::move(domain.pending);
    domain.pending.clear();
  }
  bool stored = batch.empty() || domain.store.setValues(batch);
  return domain.store.synchronize() && stored;
}

platform::dispatch::Queue& flushQueue() {
  static auto* queue = new platform::dispatch::Queue(platform::dispatch::Queue::serial("lexicond.updates"));
  return *queue;
}

}  // namespace

std::optional<platform::Value> NXVCopySharedPreferenceValue(std::optional<std::string_view> key,
                                                            uint64_t /*currentVersion*/,
                                                            uint64_t* savedVersion) {
  if (savedVersion) *savedVersion = 0;
  if (!key) return std::nullopt;
  SharedDomain& domain = sharedDomain();
  flushPending(domain);  // a read sees every update queued before it
  return domain.store.value(*key);
}

bool NXVUpdateSharedPreferenceValue(std::optional<std::string_view> key,
                                    const std::optional<platform::Value>& value) {
  SharedDomain& domain = sharedDomain();
  // Updates queued earlier are written first, so this one is the later.
  const bool earlier = flushPending(domain);
  // A null value would remove the key in the store: property lists have no
  // null, so such a value counts as none.
  bool stored = true;
  if (key && value && !value->isNull()) stored = domain.store.setValue(*key, *value);
  const bool synchronized = domain.store.synchronize();
  return stored && synchronized && earlier;
}

bool NXVSynchronizeSharedPreference() { return flushPending(sharedDomain()); }

void QueueSharedPreferenceUpdate(std::optional<std::string_view> key, const std::optional<platform::Value>& value) {
  SharedDomain& domain = sharedDomain();
  {
    std::lock_guard lock(domain.mutex);
    if (key && value && !value->isNull()) domain.pending.set(std::string(*key), *value);
    if (domain.flushScheduled) return;
    domain.flushScheduled = true;
  }
  // The flush takes everything queued by the time it runs: updates that
  // arrive while a batch is being written wait for the next one.
  flushQueue().async([&domain] {
    {
      std::lock_guard lock(domain.mutex);
      domain.flushScheduled = false;
    }
    flushPending(domain);
  });
}
