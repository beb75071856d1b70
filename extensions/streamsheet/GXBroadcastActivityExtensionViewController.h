#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extensions/streamsheet/GXBroadcastActivityExtensionContext.h"
#include "extensions/streamsheet/GXStreamingActivity.h"
#include "platform/dispatch/Queue.h"
#include "platform/extensionhost/ExtensionContext.h"
#include "platform/prefs/Store.h"

// The principal class: on each appearance reads the host information, finds
// and auto-opts-in the broadcast extensions, offers them (sheet or preferred
// alert), sets up the chosen broadcast and reports exactly once to the host.
//
// Threads: the life-cycle methods run on the main queue (as the host calls
// them); the host-information handler and discovery run on `replyQueue`;
// item loads, the sheet's completion and the daemon's answer on queues the
// platform picks. Interface work is always queued on the main queue.
class GXBroadcastActivityExtensionViewController final
    : public streamsheet::VLViewController,
      public streamsheet::RemoteViewControllerProtocol,
      public platform::extensionhost::PrincipalObject,
      public std::enable_shared_from_this<GXBroadcastActivityExtensionViewController> {
 public:
  using MainQueue = std::function<void(std::function<void()>)>;
  // `performOnMain` queues a task on the main queue; `defaultsDomain` names
  // the extension's standard user defaults.
  GXBroadcastActivityExtensionViewController(MainQueue performOnMain, std::string defaultsDomain);

  std::shared_ptr<streamsheet::QNExtensionContext> beginRequest(
      streamsheet::ExtensionItems inputItems, std::string hostSigningIdentifier,
      std::shared_ptr<streamsheet::GXBroadcastActivityCommunicationHostProtocol> host) override;
  streamsheet::ViewControllerPtr viewController() override { return shared_from_this(); }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  using HostInfoHandler =
      std::function<void(std::optional<std::string> bundleID, std::optional<std::string> appName,
                         std::shared_ptr<streamsheet::VLImage> icon, std::optional<std::string> preferredExtension,
                         std::optional<std::string> alertTitle, std::optional<std::string> alertMessage)>;
  void loadHostAppInfo(HostInfoHandler handler);

  using ActivitiesHandler = std::function<void(std::vector<std::shared_ptr<GXStreamingActivity>>)>;
  void loadStreamingActivitiesWithHandler(ActivitiesHandler handler);

  std::vector<std::string> _autoOptedInExtensionBundleIdentifiers() const;
  // Adds the extension to the stored opted-in list and asks it to opt in,
  // once. The list's read, append and write are one step for every
  // controller of the process (one process-wide mutex) and for other
  // processes (an advisory lock of optInLockFile()), so no writer drops
  // another's entry.
  void _autoOptInExtensionIfNeverOptedIn(const streamsheet::ExtensionPtr& extension);
  // The lock file beside the defaults' domain files.
  std::filesystem::path optInLockFile() const;
  // Test-only: called, when set, as an opt-in begins, when another
  // controller of the process or another process holds the list (the call
  // then waits for it), and once the list has been read.
  enum class OptInStage { Entered, WaitingForProcess, WaitingForFileLock, ListRead };
  static inline std::function<void(OptInStage)> optInTestHook;

  // Reads returned items: `handler` gets (bundle identifier, configuration,
  // user info, service URL) once every item has loaded; `failed` runs
  // instead when the list is empty or any item could not be read.
  using ItemsHandler = std::function<void(std::optional<std::string> bundleID, platform::Bytes configuration,
                                          platform::Dictionary userInfo, std::optional<std::string> serviceURL)>;
  void loadItems(const streamsheet::ExtensionItems& items, ItemsHandler handler, std::function<void()> failed);

  void extensionDidFinishWithLaunchURL(std::optional<std::string> launchURL, std::optional<std::string> broadcastURL,
                                       std::optional<std::string> extensionBundleID, bool cancelled);

  std::shared_ptr<GXBroadcastActivityExtensionContext> broadcastExtensionContext() const;

  std::shared_ptr<streamsheet::VLAlertController> alertController;  // not set by any flow
  static const char* const kStoreFeaturePageURL;

 private:
  // One choice of the user: reports at most once to the host.
  struct Choice {
    std::atomic<bool> reported{false};
  };
  using ChoicePtr = std::shared_ptr<Choice>;

  void setUpActivityViewController(std::optional<std::string> appName, std::optional<std::string> hostBundleID,
                                   std::shared_ptr<streamsheet::VLImage> icon,
                                   std::vector<std::shared_ptr<GXStreamingActivity>> activities, ChoicePtr choice);
  void setupSingleExtensionView(std::optional<std::string> hostBundleID, const std::string& preferredExtension,
                                std::shared_ptr<streamsheet::VLImage> icon, std::optional<std::string> appName,
                                std::vector<std::shared_ptr<GXStreamingActivity>> activities, ChoicePtr choice);
  void showNotInstalledAlert(std::optional<std::string> appName, std::optional<std::string> title,
                             std::optional<std::string> message, ChoicePtr choice);
  void setUpBroadcast(std::optional<std::string> hostBundleID, std::optional<std::string> bundleID,
                      platform::Bytes configuration, platform::Dictionary userInfo,
                      std::optional<std::string> serviceURL, bool dismissFirst, ChoicePtr choice);
  void report(const ChoicePtr& choice, std::optional<std::string> launchURL, std::optional<std::string> broadcastURL,
              std::optional<std::string> bundleID, bool cancelled);
  void reportCancellation(const ChoicePtr& choice) { report(choice, std::nullopt, std::nullopt, std::nullopt, true); }

  // Ends a discovery: opts in what was found, keeps the list and answers
  // every handler that waited for it, in call order (on the reply queue).
  void finishDiscovery(std::vector<streamsheet::ExtensionPtr> setupUI, std::vector<streamsheet::ExtensionPtr> legacy);

  MainQueue fPerformOnMain;
  platform::prefs::Store fDefaults;
  mutable std::mutex fMutex;
  std::shared_ptr<GXBroadcastActivityExtensionContext> fContext;          // guarded by fMutex
  std::optional<std::vector<std::shared_ptr<GXStreamingActivity>>> fStreamingActivities;  // guarded by fMutex
  std::optional<platform::dispatch::Queue> fReplyQueue;                  // guarded by fMutex
  // Handlers of the discovery under way, in call order; empty when none is.
  std::vector<ActivitiesHandler> fActivitiesWaiting;                     // guarded by fMutex
};
