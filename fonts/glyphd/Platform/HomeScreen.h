#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Value.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Endpoint.h"

// Stand-ins for the home-screen shell's services that glyphd uses.
namespace glyphd::fileevents {
class FileEventStream;
}

namespace glyphd::homescreen {

// The file naming the shell's frontmost apps (see ApplicationStateMonitor).
inline constexpr const char* kForegroundFile = "/var/run/homescreen/foreground";

// The frontmost application: the first executable path listed in the
// foreground file; nullopt while the home screen shows. Any thread.
std::optional<std::string> frontmostApplication();

// The application-state monitor. The shell's frontmost apps are listed in
// "/var/run/homescreen/foreground" (under the system root), one executable
// path per line; a process running one of them is in the foreground-running
// state, any other process is in the background. Any thread.
//
// A monitor made with interested states and given a handler watches the
// foreground file and calls the handler, on the monitor's own serial queue,
// after every change of it (changes within 50 ms come as one call), until
// invalidate() or the end of the monitor.
class ApplicationStateMonitor {
 public:
  static constexpr uint32_t kForegroundRunning = 8;
  static constexpr uint32_t kBackgroundRunning = 4;
  static constexpr uint32_t kUnknown = 0;

  ApplicationStateMonitor() = default;
  explicit ApplicationStateMonitor(uint32_t interestedStates) : fInterestedStates(interestedStates) {}
  ~ApplicationStateMonitor();
  ApplicationStateMonitor(const ApplicationStateMonitor&) = delete;
  ApplicationStateMonitor& operator=(const ApplicationStateMonitor&) = delete;

  uint32_t mostElevatedApplicationStateForPID(pid_t pid) const;
  uint32_t interestedStates() const { return fInterestedStates; }
  // Replaces the handler (the watch starts with the first one).
  void setHandler(std::function<void()> handler);
  void invalidate();

 private:
  struct HandlerSlot {
    std::mutex mutex;
    std::function<void()> handler;  // guarded by mutex
  };
  const uint32_t fInterestedStates = 0;
  std::mutex fMutex;
  std::shared_ptr<HandlerSlot> fSlot;                  // guarded by fMutex
  std::shared_ptr<fileevents::FileEventStream> fStream;  // guarded by fMutex
};

// The app's localized name from its record in the app registry
// ("ZBBundleDisplayName", else "ZBBundleName"); nullopt when the app is not
// installed or names itself in neither. Any thread.
std::optional<std::string> localizedNameForApplication(const std::string& bundleIdentifier);

// A modal system alert, shown by the shell's alert service
// "com.orvane.homescreen.systemAlert" ("presentAlert:reply:" with the
// alert's dictionary; the reply is the response flags, whose low two bits
// name the button: 0 default, 1 alternate, 2 other). Any thread; one alert
// per object.
class SystemAlert {
 public:
  static constexpr const char* kServiceName = "com.orvane.homescreen.systemAlert";
  static constexpr uint32_t kPlainAlertLevel = 0;
  static constexpr uint32_t kDefaultButton = 0;
  static constexpr uint32_t kAlternateButton = 1;

  struct Options {
    uint32_t level = kPlainAlertLevel;
    double timeout = 0;  // seconds; 0: none
    std::string header, message, defaultButton, alternateButton;
  };
  // nullptr when the alert cannot be made (the alert service is not there).
  static std::unique_ptr<SystemAlert> create(Options options);
  // Shows the alert and waits for the user's answer on the calling thread:
  // the response flags, or nullopt when the alert ended unanswered (its
  // service went away).
  std::optional<uint32_t> receiveResponse();
  static const platform::ipc::Interface& alertServiceInterface();

 private:
  explicit SystemAlert(Options options) : fOptions(std::move(options)) {}
  Options fOptions;
};

// Opens a URL through the shell's workspace service
// "com.orvane.homescreen.workspace" ("openURL:options:reply:", reply: a
// boolean). The URL is handed over as data; nothing runs a command for it.
// False (with `error` saying why) when it could not be opened. Any thread.
inline constexpr const char* kWorkspaceServiceName = "com.orvane.homescreen.workspace";
const platform::ipc::Interface& workspaceServiceInterface();
bool openURL(const std::string& url, const platform::Dictionary& options, std::string* error);

// A remote alert: the definition names the dialog process's service and its
// view controller; the configuration context carries the endpoint the
// dialog answers through; the activation context the user info.
struct RemoteAlertDefinition {
  std::string serviceName;
  std::string viewControllerClassName;
};
struct RemoteAlertConfigurationContext {
  platform::ipc::Endpoint replyEndpoint;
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
