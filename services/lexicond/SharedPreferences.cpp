#include "services/lexicond/SharedPreferences.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/prefs/Domains.h"
#include "platform/prefs/Store.h"

namespace {

// One store per preferences directory, kept for the life of the process, so
// that its cache spares a read the parse of an unchanged domain file. The
// directory follows the effective user and the system root of the moment;
// there are only ever a few of them.
platform::prefs::Store& domainStore() {
  static std::mutex mutex;
  static auto* stores = new std::map<std::filesystem::path, std::unique_ptr<platform::prefs::Store>>;
  std::filesystem::path directory = platform::prefs::preferencesDirectory();
  std::lock_guard lock(mutex);
  auto& store = (*stores)[directory];
  if (!store) store = std::make_unique<platform::prefs::Store>(std::string(kNXVSharedPreferenceDomain), directory);
  return *store;
}

}  // namespace

std::optional<platform::Value> NXVCopySharedPreferenceValue(std::optional<std::string_view> key,
                                                            uint64_t /*currentVersion*/,
                                                            uint64_t* savedVersion) {
  if (savedVersion) *savedVersion = 0;
  if (!key) return std::nullopt;
  return domainStore().value(*key);
}

bool NXVUpdateSharedPreferenceValue(std::optional<std::string_view> key,
                                    const std::optional<platform::Value>& value) {
  auto& store = domainStore();
  // A null value would remove the key in the store: property lists have no
  // null, so such a value counts as none.
  bool stored = true;
  if (key && value && !value->isNull()) stored = store.setValue(*key, *value);
  const bool synchronized = store.synchronize();
  return stored && synchronized;
}

bool NXVSynchronizeSharedPreference() { return domainStore().synchronize(); }
