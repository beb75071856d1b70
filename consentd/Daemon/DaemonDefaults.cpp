#include "consentd/Daemon/DaemonDefaults.h"

#include <atomic>

namespace consentd {
namespace {
std::atomic<platform::prefs::Store*> gOverride{nullptr};
}

platform::prefs::Store& DaemonDefaults::standard() {
  platform::prefs::Store* store = gOverride.load();
  return store ? *store : platform::prefs::Store::standard();
}

void DaemonDefaults::setStoreForTesting(platform::prefs::Store* store) { gOverride = store; }

}  // namespace consentd
