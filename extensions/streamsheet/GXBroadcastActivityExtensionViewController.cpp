#include "extensions/streamsheet/GXBroadcastActivityExtensionViewController.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "platform/dispatch/Group.h"
#include "platform/log/Log.h"

using namespace streamsheet;

namespace {

constexpr const char* kHostInfo = "GXBroadcastExtensionKeyExtensionHostInfo";
constexpr const char* kHostInfoBundleID = "GXBroadcastExtensionKeyExtensionHostInfoBundleID";
constexpr const char* kHostInfoAppName = "GXBroadcastExtensionKeyExtensionHostInfoAppName";
constexpr const char* kHostInfoAppIcon = "GXBroadcastExtensionKeyExtensionHostInfoAppIcon";
constexpr const char* kHostInfoPreferred = "GXBroadcastExtensionKeyExtensionHostInfoPreferredExtension";
constexpr const char* kHostInfoAlertTitle =
    "GXBroadcastExtensionKeyExtensionHostInfoBroadcastActivitiesNotInstalledAlertTitle";
constexpr const char* kHostInfoAlertMessage =
    "GXBroadcastExtensionKeyExtensionHostInfoBroadcastActivitiesNotInstalledAlertMessage";

constexpr const char* kReturnedBundleID = "GXBroadcastExtensionKeyExtensionBundleIdentifier";
constexpr const char* kReturnedUserInfo = "GXBroadcastExtensionKeyExtensionUserInfo";
constexpr const char* kReturnedConfiguration = "GXBroadcastExtensionKeyBroadcastConfiguration";
constexpr const char* kReturnedServiceURL = "kGXBroadcastExtensionKeyExtensionServiceURL";

constexpr const char* kSetupUIPoint = "com.orvane.broadcast-services-setupui";
constexpr const char* kLegacyPoint = "com.orvane.broadcast-services";
constexpr const char* kLegacyRule = "QNExtensionActivationSupportsCapturioStreaming";
constexpr const char* kReplyQueueLabel = "com.orvane.Capturio.GXBroadcastActivityExtension.replyQueue";
constexpr const char* kAutoOptedIn = "autoOptedInExtensions";
#if STREAMSHEET_TEST_RUNNER_BYPASS
constexpr const char* kTestRunner = "com.orvane.capturio.CapturioTestRunnerLumaro";
#endif

#define GX_CLASS "GXBroadcastActivityExtensionViewController"

const platform::log::Handle& defaultLog() { return platform::log::handle("", ""); }

// Level gates of the framework's shared log level.
bool infoEnabled() { return gxLogLevel() < 2; }
bool errorEnabled() { return gxLogLevel() < 3; }

std::string localized(const char* key) { return gxLocalizedStringFromFrameworkBundleWithKey(key); }

// Fills "%@" placeholders in order; the arguments are never read as formats.
std::string formatWith(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
      if (next < args.size()) out += args[next];
      ++next;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::optional<std::string> stringAt(const platform::Dictionary& d, const char* key) {
  const auto* v = d.find(key);
  if (!v || !v->isString()) return std::nullopt;
  return v->stringValue();
}

// A loaded value as bytes: data as it is, a string as its characters.
std::optional<platform::Bytes> bytesOf(const platform::Value& v) {
  if (const auto* data = v.dataValue()) return *data;
  if (v.isString()) return platform::Bytes(v.stringValue().begin(), v.stringValue().end());
  return std::nullopt;
}

// The host information arrives as a dictionary, or as data of an archived one.
std::optional<platform::Dictionary> dictionaryOf(const platform::Value& v) {
  if (v.isDictionary()) return v.dictionaryValue();
  if (const auto* data = v.dataValue()) return unarchiveDictionary(*data);
  return std::nullopt;
}

std::optional<std::string> stringOf(const platform::Value& v) {
  if (v.isString()) return v.stringValue();
  if (const auto* data = v.dataValue()) return std::string(data->begin(), data->end());
  return std::nullopt;
}

// Holds an exclusive advisory lock of a file (created when missing) while
// alive. Without it (the file cannot be opened) the caller goes on with the
// process-wide mutex only, after an error log line.
class OptInFileLock {
 public:
  explicit OptInFileLock(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    fFd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fFd >= 0) {
      if (::flock(fFd, LOCK_EX | LOCK_NB) == 0) return;
      if (errno == EWOULDBLOCK) {
        using Controller = GXBroadcastActivityExtensionViewController;
        if (Controller::optInTestHook) Controller::optInTestHook(Controller::OptInStage::WaitingForFileLock);
        int rc;
        while ((rc = ::flock(fFd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc == 0) return;
      }
    }
    if (errorEnabled())
      defaultLog().error(" [ERROR] %{public}s:%d Cannot lock %{public}s: %{public}s", GX_CLASS ".optInLock",
                         __LINE__, file.c_str(), std::strerror(errno));
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
  }
  ~OptInFileLock() {
    if (fFd >= 0) ::close(fFd);  // closing releases the lock
  }
  OptInFileLock(const OptInFileLock&) = delete;
  OptInFileLock& operator=(const OptInFileLock&) = delete;

 private:
  int fFd = -1;
};

}  // namespace

const char* const GXBroadcastActivityExtensionViewController::kStoreFeaturePageURL =
    "https://apps.lumaro.example/feature/broadcast-apps";

GXBroadcastActivityExtensionViewController::GXBroadcastActivityExtensionViewController(MainQueue performOnMain,
                                                                                       std::string defaultsDomain)
    : fPerformOnMain(std::move(performOnMain)), fDefaults(std::move(defaultsDomain)) {}

std::shared_ptr<QNExtensionContext> GXBroadcastActivityExtensionViewController::beginRequest(
    ExtensionItems inputItems, std::string hostSigningIdentifier,
    std::shared_ptr<GXBroadcastActivityCommunicationHostProtocol> host) {
  auto context = std::make_shared<GXBroadcastActivityExtensionContext>(std::move(inputItems),
                                                                       std::move(hostSigningIdentifier), std::move(host));
  std::lock_guard lock(fMutex);
  fContext = context;
  return context;
}

std::shared_ptr<GXBroadcastActivityExtensionContext> GXBroadcastActivityExtensionViewController::broadcastExtensionContext()
    const {
  std::lock_guard lock(fMutex);
  return fContext;
}

void GXBroadcastActivityExtensionViewController::loadView() {
  if (infoEnabled()) defaultLog().info(" [INFO] %{public}s:%d %p", GX_CLASS ".loadView", __LINE__, this);
  VLViewController::loadView();
}

void GXBroadcastActivityExtensionViewController::viewDidLoad() {
  if (infoEnabled()) defaultLog().info(" [INFO] %{public}s:%d %p", GX_CLASS ".viewDidLoad", __LINE__, this);
  VLViewController::viewDidLoad();
  std::weak_ptr<GXBroadcastActivityExtensionViewController> weak = weak_from_this();
  fPerformOnMain([weak] {
    if (auto self = weak.lock()) self->backgroundClear = true;
  });
}

void GXBroadcastActivityExtensionViewController::viewWillAppear(bool animated) {
  if (infoEnabled()) defaultLog().info(" [INFO] %{public}s:%d %p", GX_CLASS ".viewWillAppear:", __LINE__, this);
  VLViewController::viewWillAppear(animated);
}

void GXBroadcastActivityExtensionViewController::viewDidAppear(bool animated) {
  if (infoEnabled()) defaultLog().info(" [INFO] %{public}s:%d %p", GX_CLASS ".viewDidAppear:", __LINE__, this);
  VLViewController::viewDidAppear(animated);
  {
    // One serial reply queue for every appearance: the handlers of
    // overlapping appearances run one after the other, in order.
    std::lock_guard lock(fMutex);
    if (!fReplyQueue) fReplyQueue = platform::dispatch::Queue::serial(kReplyQueueLabel);
  }
  // The handlers wait on loads and queries that may never answer, and the
  // one waiting for the discovery is kept by this controller: they hold it
  // weakly, so that a controller its host let go is not kept alive by them.
  std::weak_ptr<GXBroadcastActivityExtensionViewController> weak = weak_from_this();
  auto choice = std::make_shared<Choice>();
  loadHostAppInfo([weak, choice](std::optional<std::string> bundleID, std::optional<std::string> appName,
                                 std::shared_ptr<VLImage> icon, std::optional<std::string> preferred,
                                 std::optional<std::string> alertTitle, std::optional<std::string> alertMessage) {
    auto self = weak.lock();
    if (!self) return;
    self->loadStreamingActivitiesWithHandler([weak, choice, bundleID, appName, icon, preferred, alertTitle,
                                              alertMessage](std::vector<std::shared_ptr<GXStreamingActivity>> list) {
      auto self = weak.lock();
      if (!self) return;
      if (list.empty() && !preferred) {
        // Only the alert: a sheet prepared as well would end the choice a
        // second time.
        self->showNotInstalledAlert(appName, alertTitle, alertMessage, choice);
        return;
      }
      if (preferred)
        self->setupSingleExtensionView(bundleID, *preferred, icon, appName, std::move(list), choice);
      else
        self->setUpActivityViewController(appName, bundleID, icon, std::move(list), choice);
    });
  });
}

void GXBroadcastActivityExtensionViewController::loadHostAppInfo(HostInfoHandler handler) {
  if (infoEnabled()) defaultLog().info(" [INFO] %{public}s:%d %p", GX_CLASS ".loadHostAppInfo:", __LINE__, this);
  struct Read {
    std::mutex mutex;
    std::optional<platform::Dictionary> info;
    std::shared_ptr<VLImage> icon;
  };
  auto read = std::make_shared<Read>();
  platform::dispatch::Group group;
  auto context = broadcastExtensionContext();
  if (context) {
    for (const auto& item : context->inputItems()) {
      if (item.attachments.empty()) continue;
      const auto& provider = item.attachments.front();
      if (!provider || !provider->hasItemConformingToTypeIdentifier(kTypeIdentifierData)) continue;
      group.enter();
      provider->loadItemForTypeIdentifier(
          kTypeIdentifierData, [read, group, title = item.attributedTitle](std::optional<platform::Value> value,
                                                                  std::optional<QNError> error) {
            if (error || !value) {
              if (infoEnabled())
                defaultLog().info(" [INFO] %{public}s:%d Error loading input item for type",
                                  GX_CLASS ".loadHostAppInfo: (block)", __LINE__);
            } else if (title == kHostInfo) {
              std::lock_guard lock(read->mutex);
              read->info = dictionaryOf(*value);
              read->icon.reset();
              if (read->info)
                if (const auto* iconData = read->info->find(kHostInfoAppIcon))
                  if (auto bytes = bytesOf(*iconData)) read->icon = decodePNG(*bytes);
            }
            group.leave();
          });
    }
  }
  platform::dispatch::Queue queue = [this] {
    std::lock_guard lock(fMutex);
    return fReplyQueue ? *fReplyQueue : platform::dispatch::Queue::serial(kReplyQueueLabel);
  }();
  group.notify(queue, [read, handler = std::move(handler)] {
    if (!handler) return;
    std::lock_guard lock(read->mutex);
    platform::Dictionary info = read->info.value_or(platform::Dictionary{});
    handler(stringAt(info, kHostInfoBundleID), stringAt(info, kHostInfoAppName), read->icon,
            stringAt(info, kHostInfoPreferred), stringAt(info, kHostInfoAlertTitle),
            stringAt(info, kHostInfoAlertMessage));
  });
}

void GXBroadcastActivityExtensionViewController::loadStreamingActivitiesWithHandler(ActivitiesHandler handler) {
  if (infoEnabled())
    defaultLog().info(" [INFO] %{public}s:%d %p Loading streaming activities",
                      GX_CLASS ".loadStreamingActivitiesWithHandler:", __LINE__, this);
  std::unique_lock lock(fMutex);
  if (fStreamingActivities) {
    auto list = *fStreamingActivities;
    lock.unlock();
    if (handler) handler(std::move(list));
    return;
  }
  // One discovery at a time: a caller that comes while one is under way
  // waits for its list, so that nothing is discovered or opted in twice.
  fActivitiesWaiting.push_back(std::move(handler));
  if (fActivitiesWaiting.size() > 1) return;
  platform::dispatch::Queue queue = fReplyQueue ? *fReplyQueue : platform::dispatch::Queue::serial(kReplyQueueLabel);
  lock.unlock();

  // The queries may answer on another thread and late: what they fill lives
  // as long as they do, and the discovery ends once both have answered.
  struct Found {
    std::mutex mutex;
    std::vector<ExtensionPtr> setupUI, legacy;
  };
  auto found = std::make_shared<Found>();
  platform::dispatch::Group group;
  auto answer = [found, group](bool legacyPoint) {
    auto once = std::make_shared<std::atomic<bool>>(false);
    return [found, group, legacyPoint, once](std::vector<ExtensionPtr> list, std::optional<QNError> error) {
      if (once->exchange(true)) return;
      if (error && errorEnabled() && !legacyPoint)
        defaultLog().error(" [ERROR] %{public}s:%d Error finding setup UI extensions : %i",
                           GX_CLASS ".loadStreamingActivitiesWithHandler: (block)", __LINE__,
                           int(error->code));
      if (error && errorEnabled() && legacyPoint)
        defaultLog().error(" [ERROR] %{public}s:%d Error finding legacy setup UI extensions : %i",
                           GX_CLASS ".loadStreamingActivitiesWithHandler: (block 2)", __LINE__,
                           int(error->code));
      auto Found::*slot = legacyPoint ? &Found::legacy : &Found::setupUI;
      {
        std::lock_guard lock(found->mutex);
        (*found).*slot = std::move(list);
      }
      group.leave();
    };
  };
  group.enter();
  group.enter();
  ExtensionRegistry::shared().extensionsWithMatchingPointName(kSetupUIPoint, answer(false));
  ExtensionRegistry::shared().extensionsWithMatchingPointName(kLegacyPoint, kLegacyRule, answer(true));
  std::weak_ptr<GXBroadcastActivityExtensionViewController> weak = weak_from_this();
  group.notify(queue, [weak, found] {
    auto self = weak.lock();
    if (!self) return;
    std::lock_guard lock(found->mutex);
    self->finishDiscovery(std::move(found->setupUI), std::move(found->legacy));
  });
}

void GXBroadcastActivityExtensionViewController::finishDiscovery(std::vector<ExtensionPtr> setupUI,
                                                                 std::vector<ExtensionPtr> legacy) {
  std::vector<std::shared_ptr<GXStreamingActivity>> list;
  std::set<std::string> bases;
  for (const auto& extension : setupUI) {
    if (!extension) continue;
    _autoOptInExtensionIfNeverOptedIn(extension);
    list.push_back(std::make_shared<GXStreamingActivity>(extension));
    bases.insert(baseIdentifier(extension->bundleIdentifier().value_or("")));
  }
  for (const auto& extension : legacy) {
    if (!extension || bases.count(baseIdentifier(extension->bundleIdentifier().value_or("")))) continue;
    _autoOptInExtensionIfNeverOptedIn(extension);
    list.push_back(std::make_shared<GXStreamingActivity>(extension));
  }

  std::vector<ActivitiesHandler> waiting;
  {
    std::lock_guard lock(fMutex);
    fStreamingActivities = list;
    waiting.swap(fActivitiesWaiting);
  }
  if (infoEnabled())
    defaultLog().info(" [INFO] %{public}s:%d Returning streaming activity count = %i",
                      GX_CLASS ".loadStreamingActivitiesWithHandler: (block 3)", __LINE__, int(list.size()));
  for (auto& handler : waiting)
    if (handler) handler(list);
}

std::vector<std::string> GXBroadcastActivityExtensionViewController::_autoOptedInExtensionBundleIdentifiers() const {
  std::vector<std::string> ids;
  auto value = fDefaults.value(kAutoOptedIn);
  if (value)
    for (const auto& v : value->arrayValue())
      if (v.isString()) ids.push_back(v.stringValue());
  return ids;
}

std::filesystem::path GXBroadcastActivityExtensionViewController::optInLockFile() const {
  return fDefaults.directory() / (fDefaults.applicationDomain() + "." + kAutoOptedIn + ".lock");
}

void GXBroadcastActivityExtensionViewController::_autoOptInExtensionIfNeverOptedIn(const ExtensionPtr& extension) {
  auto bundleID = extension->bundleIdentifier();
  if (!bundleID) return;
  if (optInTestHook) optInTestHook(OptInStage::Entered);
  {
    // Read, append and write as one step, so that no writer drops another's
    // entry: every controller of the process shares one mutex, and the
    // file lock keeps out other processes.
    static std::mutex processMutex;
    std::unique_lock lock(processMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
      if (optInTestHook) optInTestHook(OptInStage::WaitingForProcess);
      lock.lock();
    }
    OptInFileLock fileLock(optInLockFile());
    auto ids = _autoOptedInExtensionBundleIdentifiers();
    if (optInTestHook) optInTestHook(OptInStage::ListRead);
    for (const auto& id : ids)
      if (id == *bundleID) return;
    platform::Array list;
    for (auto& id : ids) list.emplace_back(id);
    list.emplace_back(*bundleID);
    fDefaults.setValue(kAutoOptedIn, platform::Value(std::move(list)));
    fDefaults.synchronize();
  }
  extension->attemptOptIn([bundleID](std::optional<QNError> error) {
    if (error && errorEnabled())
      defaultLog().error(" [ERROR] %{public}s:%d Error opting in extension %@",
                         GX_CLASS "._autoOptInExtensionIfNeverOptedIn: (block)", __LINE__,
                         bundleID->c_str());
  });
}

void GXBroadcastActivityExtensionViewController::setUpActivityViewController(
    std::optional<std::string> appName, std::optional<std::string> hostBundleID, std::shared_ptr<VLImage> icon,
    std::vector<std::shared_ptr<GXStreamingActivity>> activities, ChoicePtr choice) {
  if (infoEnabled())
    defaultLog().info(" [INFO] %{public}s:%d %p",
                      GX_CLASS ".setUpActivityViewController:hostBundleID:iconImage:activities:weakSelf:",
                      __LINE__, this);
  auto source = std::make_shared<GXUIActivityItem>();
  source->appName = appName;
  source->appIcon = icon;
  platform::Dictionary archived;
  if (appName) archived.set(kHostInfoAppName, platform::Value(*appName));
  if (hostBundleID) archived.set(kHostInfoBundleID, platform::Value(*hostBundleID));
  if (icon) archived.set(kHostInfoAppIcon, platform::Value::ofData(icon->pngData));
  std::vector<ObjectPtr> items = {source, std::make_shared<GXStreamingActivityKey>(),
                                  std::make_shared<QNData>(archivedDataWithRootObject(archived))};

  auto self = shared_from_this();
  fPerformOnMain([self, items = std::move(items), activities = std::move(activities), hostBundleID, choice] {
    std::vector<std::shared_ptr<VLActivity>> applicationActivities(activities.begin(), activities.end());
    auto sheet = std::make_shared<VLActivityViewController>(items, applicationActivities);
    sheet->excludedActivityCategories = 1;
    sheet->excludedActivityTypes = {VLActivityTypeBeamtoss};
    for (const auto& activity : activities) sheet->includedActivityTypes.push_back(activity->activityType());

    auto context = self->broadcastExtensionContext();
    auto host = context ? context->extensionObjectProxy() : nullptr;
    if (!host) return;  // no host to present for or to report to
    host->presentationInfoWithCompletion([self, sheet, hostBundleID, choice](int64_t style, Rect rect, uint64_t) {
      self->fPerformOnMain([self, sheet, style, rect] {
        sheet->modalPresentationStyle = style;
        if (style == VLPresentationStylePopover) {
          sheet->permittedArrowDirections = VLArrowDirectionsAll;
          sheet->popoverSourceView = self.get();
          sheet->popoverSourceRect = rect;
        }
      });
      sheet->completionWithItemsHandler = [self, hostBundleID, choice](std::string, bool completed,
                                                                       ExtensionItems returned,
                                                                       std::optional<QNError>) {
        if (!completed || returned.empty()) {
          self->reportCancellation(choice);
          return;
        }
        self->loadItems(
            returned,
            [self, hostBundleID, choice](std::optional<std::string> bundleID, platform::Bytes configuration,
                                         platform::Dictionary userInfo, std::optional<std::string> serviceURL) {
              self->setUpBroadcast(hostBundleID, std::move(bundleID), std::move(configuration), std::move(userInfo),
                                   std::move(serviceURL), false, choice);
            },
            [self, choice] { self->reportCancellation(choice); });
      };
      self->fPerformOnMain([self, sheet] { self->presentViewController(sheet, true); });
    });
  });
}

void GXBroadcastActivityExtensionViewController::setupSingleExtensionView(
    std::optional<std::string> hostBundleID, const std::string& preferredExtension, std::shared_ptr<VLImage> icon,
    std::optional<std::string> appName, std::vector<std::shared_ptr<GXStreamingActivity>> activities,
    ChoicePtr choice) {
  if (infoEnabled())
    defaultLog().info(
        " [INFO] %{public}s:%d %p",
        GX_CLASS ".setupSingleExtensionView:hostBundleID:preferredExtension:iconImage:appName:activities:",
        __LINE__, this);
  auto self = shared_from_this();
  for (const auto& activity : activities) {
    if (infoEnabled())
      defaultLog().info(" [INFO] %{public}s:%d %p checking activity",
                        GX_CLASS ".setupSingleExtensionView:hostBundleID:preferredExtension:iconImage:appName:"
                        "activities:",
                        __LINE__, this);
    const auto& extension = activity->applicationExtension();
    if (extension->identifier() != preferredExtension) continue;
    if (infoEnabled())
      defaultLog().info(" [INFO] %{public}s:%d %p found matching activity",
                        GX_CLASS ".setupSingleExtensionView:hostBundleID:preferredExtension:iconImage:appName:"
                        "activities:",
                        __LINE__, this);
    auto source = std::make_shared<GXUIActivityItem>();
    source->appIcon = icon;
    source->appName = appName;
    auto flat = std::make_shared<QNArray>();
    flat->value = {source, std::make_shared<GXStreamingActivityKey>()};
    if (hostBundleID) flat->value.push_back(std::make_shared<QNString>(*hostBundleID));
    if (appName) flat->value.push_back(std::make_shared<QNString>(*appName));
    if (icon) flat->value.push_back(icon);
    activity->prepareWithActivityItems({flat});

    // The extension outlives this controller's choice: its blocks hold the
    // controller weakly.
    std::weak_ptr<GXBroadcastActivityExtensionViewController> weak = self;
    extension->setRequestCancellationBlock([weak, choice](std::optional<QNError>) {
      if (auto strong = weak.lock()) strong->reportCancellation(choice);
    });
    extension->setRequestInterruptionBlock([weak, choice](std::optional<QNError>) {
      if (auto strong = weak.lock()) strong->reportCancellation(choice);
    });
    extension->setRequestCompletionBlock([weak, hostBundleID, choice](ExtensionItems returned) {
      auto self = weak.lock();
      if (!self) return;
      self->loadItems(
          returned,
          [self, hostBundleID, choice](std::optional<std::string> bundleID, platform::Bytes configuration,
                                       platform::Dictionary userInfo, std::optional<std::string> serviceURL) {
            self->setUpBroadcast(hostBundleID, std::move(bundleID), std::move(configuration), std::move(userInfo),
                                 std::move(serviceURL), true, choice);
          },
          [self, choice] {
            self->fPerformOnMain([self, choice] {
              self->dismissViewControllerAnimated(true);
              self->reportCancellation(choice);
            });
          });
    });

    auto presentRemote = [self, extension](bool announce) {
      extension->instantiateViewControllerWithInputItems(
          {}, [self, announce](ViewControllerPtr remote, std::optional<QNError>) {
            if (!remote) return;
            self->fPerformOnMain([self, remote, announce] {
              remote->modalPresentationStyle = VLPresentationStyleSheet;
              if (announce && infoEnabled())
                defaultLog().info(" [INFO] %{public}s:%d %p present remoteViewController for CapturioTestRunnerLumaro",
                                  GX_CLASS ".setupSingleExtensionView:hostBundleID:preferredExtension:iconImage:"
                                  "appName:activities: (block)",
                                  __LINE__, self.get());
              self->presentViewController(remote, true);
            });
          });
    };

#if STREAMSHEET_TEST_RUNNER_BYPASS
    // Test builds only: the screen-recording test runner, as the platform
    // identifies the host process, skips the alert.
    auto context = broadcastExtensionContext();
    if (context && context->hostSigningIdentifier() == kTestRunner) {
      if (infoEnabled())
        defaultLog().info(" [INFO] %{public}s:%d %p Bypass preferred extension alert for CapturioTestRunnerLumaro",
                          GX_CLASS ".setupSingleExtensionView:hostBundleID:preferredExtension:iconImage:appName:"
                          "activities:",
                          __LINE__, this);
      presentRemote(true);
      return;
    }
#endif
    std::string title = activity->activityTitle();
    fPerformOnMain([self, appName, title, presentRemote, choice] {
      auto alert = std::make_shared<VLAlertController>();
      alert->title = localized("BROADCAST_ACTIVITIES_PREFERRED_ALERT_TITLE");
      alert->message = formatWith(localized("BROADCAST_ACTIVITIES_PREFERRED_ALERT_MESSAGE_FORMAT"),
                                  {appName.value_or(""), title});
      alert->preferredStyle = VLAlertStyleAlert;
      alert->actions.push_back(
          {localized("BROADCAST_ACTIVITIES_PREFERRED_ACCEPT_BUTTON"), AlertActionStyle::kDefault,
           [presentRemote] { presentRemote(false); }});
      alert->actions.push_back({localized("BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_BUTTON_CANCEL"),
                                AlertActionStyle::kCancel, [self, choice] { self->reportCancellation(choice); }});
      self->presentViewController(alert, true);
    });
    return;
  }
  showNotInstalledAlert(appName, localized("PREFERRED_BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_TITLE"),
                        localized("PREFERRED_BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_MESSAGE"), choice);
}

void GXBroadcastActivityExtensionViewController::showNotInstalledAlert(std::optional<std::string> appName,
                                                                       std::optional<std::string> title,
                                                                       std::optional<std::string> message,
                                                                       ChoicePtr choice) {
  std::string alertTitle =
      title ? *title : formatWith(localized("BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_TITLE"), {appName.value_or("")});
  std::string alertMessage = message ? *message : localized("BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_MESSAGE");
  auto self = shared_from_this();
  fPerformOnMain([self, alertTitle, alertMessage, choice] {
    auto alert = std::make_shared<VLAlertController>();
    alert->title = alertTitle;
    alert->message = alertMessage;
    alert->preferredStyle = VLAlertStyleAlert;
    alert->actions.push_back({localized("BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_BUTTON_FIND"),
                              AlertActionStyle::kDefault, [self, choice] {
                                self->report(choice, std::string(kStoreFeaturePageURL), std::nullopt, std::nullopt,
                                             true);
                              }});
    alert->actions.push_back({localized("BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_BUTTON_CANCEL"),
                              AlertActionStyle::kCancel, [self, choice] { self->reportCancellation(choice); }});
    self->presentViewController(alert, true);
  });
}

void GXBroadcastActivityExtensionViewController::loadItems(const ExtensionItems& items, ItemsHandler handler,
                                                           std::function<void()> failed) {
  if (infoEnabled())
    defaultLog().info(" [INFO] %{public}s:%d %p", GX_CLASS ".loadItems:withHandler:", __LINE__, this);
  struct Read {
    std::mutex mutex;
    std::optional<std::string> bundleID;
    platform::Dictionary userInfo;
    platform::Bytes configuration;
    std::optional<std::string> serviceURL;
    size_t done = 0;
    bool anyFailed = false;
  };
  auto read = std::make_shared<Read>();
  const size_t total = items.size();
  // Runs once, after the last item has been accounted for.
  auto finish = [read, handler, failed] {
    if (read->anyFailed) {
      if (failed) failed();
    } else if (handler) {
      handler(read->bundleID, read->configuration, read->userInfo, read->serviceURL);
    }
  };
  if (total == 0) {
    if (failed) failed();
    return;
  }
  auto account = [read, total, finish](bool ok) {
    bool last;
    {
      std::lock_guard lock(read->mutex);
      if (!ok) read->anyFailed = true;
      last = ++read->done == total;
    }
    if (last) finish();
  };
  for (const auto& item : items) {
    std::shared_ptr<QNItemProvider> provider = item.attachments.empty() ? nullptr : item.attachments.front();
    if (!provider || !provider->hasItemConformingToTypeIdentifier(kTypeIdentifierData)) {
      account(false);
      continue;
    }
    provider->loadItemForTypeIdentifier(
        kTypeIdentifierData, [read, account, title = item.attributedTitle](std::optional<platform::Value> value,
                                                                   std::optional<QNError> error) {
          if (error || !value) {
            if (infoEnabled())
              defaultLog().info(" [INFO] %{public}s:%d Error loading input item for type",
                                GX_CLASS ".loadItems:withHandler: (block)", __LINE__);
            account(false);
            return;
          }
          {
            std::lock_guard lock(read->mutex);
            if (title == kReturnedBundleID) {
              read->bundleID = stringOf(*value);
            } else if (title == kReturnedUserInfo) {
              read->userInfo = dictionaryOf(*value).value_or(platform::Dictionary{});
            } else if (title == kReturnedConfiguration) {
              read->configuration = bytesOf(*value).value_or(platform::Bytes{});
            } else if (title == kReturnedServiceURL) {
              read->serviceURL = stringOf(*value);
            }
          }
          account(true);
        });
  }
}

void GXBroadcastActivityExtensionViewController::setUpBroadcast(std::optional<std::string> hostBundleID,
                                                                std::optional<std::string> bundleID,
                                                                platform::Bytes configuration,
                                                                platform::Dictionary userInfo,
                                                                std::optional<std::string> serviceURL,
                                                                bool dismissFirst, ChoicePtr choice) {
  if (infoEnabled())
    defaultLog().info(" [INFO] %{public}s:%d %p setupBroadcastWithHostBundleID",
                      GX_CLASS ".loadItems:withHandler: (block 2)", __LINE__, this);
  auto self = shared_from_this();
  GXDaemonProxy::daemonProxy().setupBroadcastWithHostBundleID(
      std::move(hostBundleID), bundleID, std::move(configuration), std::move(userInfo),
      [self, bundleID, serviceURL, dismissFirst, choice](std::optional<QNError> error) {
        if (error && errorEnabled())
          defaultLog().error(" [ERROR] %{public}s:%d Error setting up broadcast, error code: %i",
                             GX_CLASS ".setUpBroadcast (block)", __LINE__, int(error->code));
        // A broadcast the daemon refused is not set up: the host hears a
        // cancellation rather than a success.
        auto answer = [self, bundleID, serviceURL, choice, failed = error.has_value()] {
          if (failed)
            self->reportCancellation(choice);
          else
            self->report(choice, std::nullopt, serviceURL, bundleID, false);
        };
        if (dismissFirst) {
          self->fPerformOnMain([self, answer] {
            self->dismissViewControllerAnimated(true);
            answer();
          });
        } else {
          answer();
        }
      });
}

void GXBroadcastActivityExtensionViewController::report(const ChoicePtr& choice, std::optional<std::string> launchURL,
                                                        std::optional<std::string> broadcastURL,
                                                        std::optional<std::string> bundleID, bool cancelled) {
  if (choice->reported.exchange(true)) return;  // this choice has had its answer
  extensionDidFinishWithLaunchURL(std::move(launchURL), std::move(broadcastURL), std::move(bundleID), cancelled);
}

void GXBroadcastActivityExtensionViewController::extensionDidFinishWithLaunchURL(
    std::optional<std::string> launchURL, std::optional<std::string> broadcastURL,
    std::optional<std::string> extensionBundleID, bool cancelled) {
  auto context = broadcastExtensionContext();
  if (!context) return;
  if (auto host = context->extensionObjectProxy())
    host->extensionDidFinishWithLaunchURL(std::move(launchURL), std::move(broadcastURL), std::move(extensionBundleID),
                                          cancelled);
}
