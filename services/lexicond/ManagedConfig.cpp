#include "services/lexicond/ManagedConfig.h"

#include <memory>
#include <mutex>

#include "services/lexicond/Platform/Frameworks.h"
#include "services/lexicond/RuntimeObjects.h"

namespace {

// The observer registered with the shared profile connection. Lives for the
// process (the connection keeps its pointer). The callback is replaced from
// any thread while notifications arrive on the connection's thread, so it is
// guarded.
class NXVManagedConfigChangeReceiver : public VBProfileConnectionObserver {
 public:
  NXVManagedConfigChangeReceiver() { effectiveSettingsChanged = &NXVManagedConfigChangeReceiver::received; }

  void setCallbackBlock(std::function<void()> callback) {
    auto copy = callback ? std::make_shared<const std::function<void()>>(std::move(callback)) : nullptr;
    std::lock_guard lock(fMutex);
    _callbackBlock = std::move(copy);
  }

  // profileConnectionDidReceiveEffectiveSettingsChangedNotification:userInfo:
  void profileConnectionDidReceiveEffectiveSettingsChanged() {
    std::shared_ptr<const std::function<void()>> callback;
    {
      std::lock_guard lock(fMutex);
      callback = _callbackBlock;
    }
    if (callback) (*callback)();
  }

 private:
  static void received(VBProfileConnectionObserver* self, const char* /*userInfo*/) {
    static_cast<NXVManagedConfigChangeReceiver*>(self)->profileConnectionDidReceiveEffectiveSettingsChanged();
  }

  std::mutex fMutex;
  std::shared_ptr<const std::function<void()>> _callbackBlock;  // guarded by fMutex
};

}  // namespace

bool IsManagedConfigProfanityFilterForced() {
  const VBProfileConnectionClass* connections = lexicond::support::profileConnectionClass();
  const char* setting = lexicond::support::profanityFilterForcedSetting();
  if (!connections || !setting) return false;
  ScopedAutoreleasePool pool;
  LXRuntimeObject* connection = connections->sharedConnection();
  if (!connection) return false;
  return connections->effectiveBoolValueForSetting(connection, setting) == VB_SETTING_ON;
}

void SetManagedConfigChangedCallback(std::function<void()> callback) {
  const VBProfileConnectionClass* connections = lexicond::support::profileConnectionClass();
  if (!connections) return;
  static NXVManagedConfigChangeReceiver* observer = nullptr;
  static std::once_flag once;
  std::call_once(once, [connections] {
    LXRuntimeObject* connection = connections->sharedConnection();
    if (!connection || !connections->addObserver) return;  // no observer
    observer = new NXVManagedConfigChangeReceiver;          // kept for the process
    connections->addObserver(connection, observer);
  });
  if (observer) observer->setCallbackBlock(std::move(callback));
}
