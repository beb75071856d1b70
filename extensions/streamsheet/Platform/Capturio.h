#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extensions/streamsheet/Platform/Toolkit.h"
#include "platform/core/Value.h"

// Stand-ins of the extension-query class, the screen-recording framework's
// daemon proxy, strings and log level, and the extension context with its
// auxiliary connection to the host. All of it is scriptable and records what
// the extension asked, so a test can play the host, the installed extensions
// and the daemon. Safe to use from any thread.
namespace streamsheet {

// An installed app extension as the extension-query class describes it.
class QNExtension {
 public:
  using OptInCompletion = std::function<void(std::optional<QNError>)>;
  using ViewControllerHandler = std::function<void(ViewControllerPtr, std::optional<QNError>)>;
  using ItemsBlock = std::function<void(ExtensionItems)>;
  using ErrorBlock = std::function<void(std::optional<QNError>)>;

  QNExtension(std::string identifier, std::string bundleIdentifier, std::string displayName);

  const std::string& identifier() const { return fIdentifier; }
  // The identifier of the extension's bundle (none for a broken bundle).
  std::optional<std::string> bundleIdentifier() const { return fBundleIdentifier; }
  void setBundleIdentifier(std::optional<std::string> id) { fBundleIdentifier = std::move(id); }
  platform::Dictionary infoDictionary() const;
  std::vector<std::shared_ptr<VLImage>> icons() const { return fIcons; }
  void setIcons(std::vector<std::shared_ptr<VLImage>> icons) { fIcons = std::move(icons); }

  // Opting in completes at once (on the caller's thread) with `optInError`.
  void attemptOptIn(OptInCompletion completion);
  std::optional<QNError> optInError;
  int optInAttempts() const { return fOptInAttempts; }

  // Makes the extension's view controller (named "remote:<identifier>") and
  // hands it to the handler at once.
  void instantiateViewControllerWithInputItems(ExtensionItems items, ViewControllerHandler handler);
  int instantiations() const { return fInstantiations; }

  void setRequestCancellationBlock(ErrorBlock block);
  void setRequestInterruptionBlock(ErrorBlock block);
  void setRequestCompletionBlock(ItemsBlock block);

  // Test side: the extension's request ends. Each runs the block set, if any;
  // the errors are "com.lumaro.extension" 1 (cancelled) and 2 (interrupted).
  void completeRequest(ExtensionItems items);
  void cancelRequest();
  void interruptRequest();

 private:
  std::string fIdentifier;
  std::optional<std::string> fBundleIdentifier;
  std::string fDisplayName;
  std::vector<std::shared_ptr<VLImage>> fIcons;
  std::atomic<int> fOptInAttempts{0};
  std::atomic<int> fInstantiations{0};
  mutable std::mutex fMutex;
  ErrorBlock fCancellation;
  ErrorBlock fInterruption;
  ItemsBlock fCompletion;
};
using ExtensionPtr = std::shared_ptr<QNExtension>;

// The bundle display name key of an information dictionary.
inline constexpr const char* kZBBundleDisplayNameKey = "ZBBundleDisplayName";

// The extension-query class: what is installed at each extension point.
class ExtensionRegistry {
 public:
  using Completion = std::function<void(std::vector<ExtensionPtr>, std::optional<QNError>)>;
  static ExtensionRegistry& shared();

  // Test side. An extension is found by a query with an activation rule only
  // when it was installed with that rule.
  void install(const std::string& point, ExtensionPtr extension, std::string activationRule = {});
  void failQueries(const std::string& point, QNError error);
  void reset();
  int queries() const;

  // While answers are held, queries keep their completions for the test to
  // run later (answerHeld, on the test's thread).
  void holdAnswers(bool hold);
  size_t heldAnswers() const;
  void answerHeld();

  // Complete at once, on the caller's thread, unless answers are held.
  void extensionsWithMatchingPointName(const std::string& point, const Completion& completion);
  void extensionsWithMatchingPointName(const std::string& point, const std::string& activationRule,
                                       const Completion& completion);

 private:
  struct Installed {
    ExtensionPtr extension;
    std::string rule;
  };
  mutable std::mutex fMutex;
  std::map<std::string, std::vector<Installed>> fInstalled;
  std::map<std::string, QNError> fErrors;
  int fQueries = 0;
  bool fHold = false;
  std::vector<std::function<void()>> fHeld;
};

// The bundle class's base identifier: the bundle identifier without its last
// dot-separated component when it has at least three, else itself.
std::string baseIdentifier(const std::string& bundleIdentifier);

// The screen-recording daemon's proxy.
class GXDaemonProxy {
 public:
  using Handler = std::function<void(std::optional<QNError>)>;
  static GXDaemonProxy& daemonProxy();

  struct Request {
    std::optional<std::string> hostBundleID;
    std::optional<std::string> broadcastExtensionBundleID;
    platform::Bytes configuration;
    platform::Dictionary userInfo;
  };
  // Answers on a global queue with `setupError`.
  void setupBroadcastWithHostBundleID(std::optional<std::string> hostBundleID,
                                      std::optional<std::string> extensionBundleID, platform::Bytes configuration,
                                      platform::Dictionary userInfo, Handler handler);
  void setSetupError(std::optional<QNError> error);
  std::vector<Request> requests() const;
  void reset();

 private:
  mutable std::mutex fMutex;
  std::optional<QNError> fSetupError;
  std::vector<Request> fRequests;
};

// The host's side of the auxiliary connection.
class GXBroadcastActivityCommunicationHostProtocol {
 public:
  virtual ~GXBroadcastActivityCommunicationHostProtocol();
  virtual void extensionDidFinishWithLaunchURL(std::optional<std::string> launchURL,
                                               std::optional<std::string> broadcastURL,
                                               std::optional<std::string> extensionBundleID, bool cancelled) = 0;
  virtual void presentationInfoWithCompletion(std::function<void(int64_t style, Rect rect, uint64_t)> completion) = 0;
};
// The extension's side: no methods.
class GXBroadcastActivityCommunicationProtocol {
 public:
  virtual ~GXBroadcastActivityCommunicationProtocol();
};

// The platform's extension context of one request session: the input items,
// the host process's signing identifier and the auxiliary connection.
class QNExtensionContext {
 public:
  QNExtensionContext(ExtensionItems inputItems, std::string hostSigningIdentifier,
                     std::shared_ptr<GXBroadcastActivityCommunicationHostProtocol> host);
  virtual ~QNExtensionContext();

  const ExtensionItems& inputItems() const { return fInputItems; }
  // The host process's signing identifier as the platform knows it.
  const std::string& hostSigningIdentifier() const { return fHostSigningIdentifier; }

  // The proxy of the host's object; when the connection is broken the error
  // handler runs (domain "com.lumaro.zyphlink", code 1) and null comes back.
  std::shared_ptr<GXBroadcastActivityCommunicationHostProtocol> remoteObjectProxyWithErrorHandler(
      const std::function<void(QNError)>& errorHandler) const;
  void invalidate();

 private:
  ExtensionItems fInputItems;
  std::string fHostSigningIdentifier;
  mutable std::mutex fMutex;
  std::shared_ptr<GXBroadcastActivityCommunicationHostProtocol> fHost;
};

// The extension point's protocol: what the host calls on the principal, on
// the main queue.
class RemoteViewControllerProtocol {
 public:
  virtual ~RemoteViewControllerProtocol();
  // Starts a request session: makes the extension's own context class with
  // the host's input items, the host process's signing identifier and the
  // host's side of the auxiliary connection, and keeps it.
  virtual std::shared_ptr<QNExtensionContext> beginRequest(
      ExtensionItems inputItems, std::string hostSigningIdentifier,
      std::shared_ptr<GXBroadcastActivityCommunicationHostProtocol> host) = 0;
  // The principal as a view controller, for the view life cycle.
  virtual ViewControllerPtr viewController() = 0;
};

// The screen-recording framework's strings ("BROADCAST_..."): the text of a
// key of its string table; an unknown key answers itself.
std::string gxLocalizedStringFromFrameworkBundleWithKey(const std::string& key);

// The framework's shared log level (__GXLogLevel): info is written below 2,
// errors below 3. Default 1.
int gxLogLevel();
void setGXLogLevel(int level);

}  // namespace streamsheet
