#include "services/lexicond/SharedPreferences.h"

#include <string>

#include "platform/prefs/Store.h"

namespace {

// A store for each call: the preferences directory follows the effective user
// and the system root of the moment, and reads are live anyway.
platform::prefs::Store domainStore() {
  return platform::prefs::Store(std::string(kNXVSharedPreferenceDomain));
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
  auto store = domainStore();
  // A null value would remove the key in the store: property lists have no
  // null, so such a value counts as none.
  if (key && value && !value->isNull()) store.setValue(*key, *value);
  return store.synchronize();
}

bool NXVSynchronizeSharedPreference() { return domainStore().synchronize(); }
