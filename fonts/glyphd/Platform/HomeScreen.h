#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Value.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Endpoint.h"

// Stand-ins for the home-screen shell's services that glyphd uses.
namespace glyphd::homescreen {

// The application-state monitor. The shell's frontmost apps are listed in
// "/var/run/homescreen/foreground" (under the system root), one executable
// path per line; a process running one of them is in the foreground-running
// state, any other process is in the background. Any thread.
class ApplicationStateMonitor {
 public:
  static constexpr uint32_t kForegroundRunning = 8;
  static constexpr uint32_t kBackgroundRunning = 4;
  static constexpr uint32_t kUnknown = 0;
  uint32_t mostElevatedApplicationStateForPID(pid_t pid) const;
};

// A remote alert: the definition names the dialog process's service and its
// view controller; the configuration context carries the endpoint the
// dialog answers through; the activation context the user info.
struct RemoteAlertDefinition {
  std::string serviceName;
  std::string viewControllerClassName;
};
struct RemoteAlertConfigurationContext {
  platform::ipc::Endpoint xpcEndpoint;
};
struct RemoteAlertActivationContext {
  platform::Dictionary userInfo;
};

// The handle of one remote alert. Activation connects to the dialog
// process's service and sends "activateAlert:endpoint:userInfo:" (view
// controller, endpoint, user info). The invalidation handler runs once when
// the dialog process is gone (or could not be reached) on the handle's queue.
class RemoteAlertHandle {
 public:
  // True when the remote-alert facility (the dialog's service) is there.
  static bool isAvailable(const std::string& serviceName);
  static std::shared_ptr<RemoteAlertHandle> handleWithDefinition(RemoteAlertDefinition definition,
                                                                 RemoteAlertConfigurationContext configuration);
  void setInvalidationHandler(std::function<void()> handler);
  void activateWithContext(const RemoteAlertActivationContext& context);
  void invalidate();
  ~RemoteAlertHandle();

  static const platform::ipc::Interface& alertInterface();

 private:
  RemoteAlertHandle() = default;
  RemoteAlertDefinition fDefinition;
  RemoteAlertConfigurationContext fConfiguration;
  std::mutex fMutex;
  std::function<void()> fInvalidationHandler;  // guarded by fMutex
  std::shared_ptr<platform::ipc::Connection> fConnection;  // guarded by fMutex
};

}  // namespace glyphd::homescreen
