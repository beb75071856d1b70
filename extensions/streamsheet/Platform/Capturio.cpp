/*
 * Models the extension platform inside the process: a registry that answers discovery queries,
 * extensions that carry request blocks, the daemon that takes broadcast setups, and the context
 * that leads to the host. Registry queries answer on the caller's thread unless answers are held,
 * while the daemon replies from the global queue. Shared state is read or changed under a mutex,
 * and stored blocks and completions run after it is released, so they may call back into the same
 * object. The registry and the daemon proxy are process-wide, so what one user installs or sets
 * stays until reset().
 */
#include "extensions/streamsheet/Platform/Capturio.h"

#include <unordered_map>

#include "platform/dispatch/Queue.h"

namespace streamsheet {

GXBroadcastActivityCommunicationHostProtocol::~GXBroadcastActivityCommunicationHostProtocol() = default;
GXBroadcastActivityCommunicationProtocol::~GXBroadcastActivityCommunicationProtocol() = default;
RemoteViewControllerProtocol::~RemoteViewControllerProtocol() = default;
QNExtensionContext::~QNExtensionContext() = default;

QNExtension::QNExtension(std::string identifier, std::string bundleIdentifier, std::string displayName)
    : fIdentifier(std::move(identifier)), fBundleIdentifier(std::move(bundleIdentifier)),
      fDisplayName(std::move(displayName)) {}

platform::Dictionary QNExtension::infoDictionary() const {
  return platform::Dictionary{{kZBBundleDisplayNameKey, platform::Value(fDisplayName)}};
}

// Counts the attempt whatever its outcome, and runs the completion before returning.
void QNExtension::attemptOptIn(OptInCompletion completion) {
  ++fOptInAttempts;
  if (completion) completion(optInError);
}

// Ignores the input items and answers before returning, with a new controller on each call, named
// for example "remote:x" for identifier "x".
void QNExtension::instantiateViewControllerWithInputItems(ExtensionItems, ViewControllerHandler handler) {
  ++fInstantiations;
  auto controller = std::make_shared<VLViewController>();
  controller->name = "remote:" + fIdentifier;
  if (handler) handler(controller, std::nullopt);
}

void QNExtension::setRequestCancellationBlock(ErrorBlock block) {
  std::lock_guard lock(fMutex);
  fCancellation = std::move(block);
}
void QNExtension::setRequestInterruptionBlock(ErrorBlock block) {
  std::lock_guard lock(fMutex);
  fInterruption = std::move(block);
}
void QNExtension::setRequestCompletionBlock(ItemsBlock block) {
  std::lock_guard lock(fMutex);
  fCompletion = std::move(block);
}

// Copies the block under the lock and runs it after release, so the block may set new request
// blocks. It stays stored, so a second call runs it again.
void QNExtension::completeRequest(ExtensionItems items) {
  ItemsBlock block;
  {
    std::lock_guard lock(fMutex);
    block = fCompletion;
  }
  if (block) block(std::move(items));
}
void QNExtension::cancelRequest() {
  ErrorBlock block;
  {
    std::lock_guard lock(fMutex);
    block = fCancellation;
  }
  if (block) block(QNError{"com.lumaro.extension", 1});
}
// Passes code 2 where cancelRequest() passes 1, which lets a shared handler tell the two endings
// apart.
void QNExtension::interruptRequest() {
  ErrorBlock block;
  {
    std::lock_guard lock(fMutex);
    block = fInterruption;
  }
  if (block) block(QNError{"com.lumaro.extension", 2});
}

ExtensionRegistry& ExtensionRegistry::shared() {
  // Allocated once and never deleted, so threads still running at process exit can use it.
  static auto* registry = new ExtensionRegistry;
  return *registry;
}

void ExtensionRegistry::install(const std::string& point, ExtensionPtr extension, std::string activationRule) {
  std::lock_guard lock(fMutex);
  // Keeps install order and does not look for duplicates: an extension installed twice under a
  // point is found twice.
  fInstalled[point].push_back({std::move(extension), std::move(activationRule)});
}

void ExtensionRegistry::failQueries(const std::string& point, QNError error) {
  std::lock_guard lock(fMutex);
  fErrors[point] = std::move(error);
}

// Held answers are dropped without being run, so the completions of those queries are never
// called.
void ExtensionRegistry::reset() {
  std::lock_guard lock(fMutex);
  fInstalled.clear();
  fErrors.clear();
  fQueries = 0;
  fHold = false;
  fHeld.clear();
}

int ExtensionRegistry::queries() const {
  std::lock_guard lock(fMutex);
  return fQueries;
}

void ExtensionRegistry::extensionsWithMatchingPointName(const std::string& point, const Completion& completion) {
  extensionsWithMatchingPointName(point, std::string(), completion);
}

// An empty rule matches everything under the point, otherwise the rule must be equal as text. With
// rules "A" and "B" installed, asking for "A" finds one extension and asking for "" finds both.
void ExtensionRegistry::extensionsWithMatchingPointName(const std::string& point, const std::string& activationRule,
                                                        const Completion& completion) {
  std::vector<ExtensionPtr> found;
  std::optional<QNError> error;
  {
    std::lock_guard lock(fMutex);
    ++fQueries;
    // A set error wins over installed extensions: the query then answers with an empty list and
    // that error. It stays in force for the point until replaced or reset.
    if (auto e = fErrors.find(point); e != fErrors.end()) {
      error = e->second;
    } else if (auto it = fInstalled.find(point); it != fInstalled.end()) {
      for (const auto& installed : it->second)
        if (activationRule.empty() || installed.rule == activationRule) found.push_back(installed.extension);
    }
    if (fHold) {
      // Captures copies of the result, so an install or error set later does not change an answer
      // already held.
      fHeld.push_back([completion, found, error] {
        if (completion) completion(found, error);
      });
      return;
    }
  }
  if (completion) completion(std::move(found), error);
}

// Switching the hold off does not release what is queued. That waits for answerHeld(), and newer
// queries may be answered before it.
void ExtensionRegistry::holdAnswers(bool hold) {
  std::lock_guard lock(fMutex);
  fHold = hold;
}

size_t ExtensionRegistry::heldAnswers() const {
  std::lock_guard lock(fMutex);
  return fHeld.size();
}

void ExtensionRegistry::answerHeld() {
  std::vector<std::function<void()>> held;
  {
    std::lock_guard lock(fMutex);
    // Empties the list before running the answers, so a completion can query again. While the hold
    // is on, that new answer waits for the next answerHeld().
    held.swap(fHeld);
  }
  for (auto& answer : held) answer();
}

// Drops the last dotted part when there are at least two dots: "a.b.c.d" gives "a.b.c", "a.b.c"
// gives "a.b", and "a.b" stays whole.
std::string baseIdentifier(const std::string& bundleIdentifier) {
  size_t dots = 0;
  for (char c : bundleIdentifier) dots += c == '.';
  if (dots < 2) return bundleIdentifier;
  return bundleIdentifier.substr(0, bundleIdentifier.rfind('.'));
}

GXDaemonProxy& GXDaemonProxy::daemonProxy() {
  static auto* proxy = new GXDaemonProxy;
  return *proxy;
}

void GXDaemonProxy::setupBroadcastWithHostBundleID(std::optional<std::string> hostBundleID,
                                                   std::optional<std::string> extensionBundleID,
                                                   platform::Bytes configuration, platform::Dictionary userInfo,
                                                   Handler handler) {
  std::optional<QNError> error;
  {
    std::lock_guard lock(fMutex);
    // Records the request even when an error is set, so requests() also lists failed setups.
    fRequests.push_back({std::move(hostBundleID), std::move(extensionBundleID), std::move(configuration),
                         std::move(userInfo)});
    // Taken at the time of the call: a later setSetupError() affects later requests, not this one.
    error = fSetupError;
  }
  platform::dispatch::Queue::global().async([handler = std::move(handler), error] {
    if (handler) handler(error);
  });
}

void GXDaemonProxy::setSetupError(std::optional<QNError> error) {
  std::lock_guard lock(fMutex);
  fSetupError = std::move(error);
}

std::vector<GXDaemonProxy::Request> GXDaemonProxy::requests() const {
  std::lock_guard lock(fMutex);
  return fRequests;
}

void GXDaemonProxy::reset() {
  std::lock_guard lock(fMutex);
  fRequests.clear();
  fSetupError.reset();
}

QNExtensionContext::QNExtensionContext(ExtensionItems inputItems, std::string hostSigningIdentifier,
                                       std::shared_ptr<GXBroadcastActivityCommunicationHostProtocol> host)
    : fInputItems(std::move(inputItems)), fHostSigningIdentifier(std::move(hostSigningIdentifier)),
      fHost(std::move(host)) {}

std::shared_ptr<GXBroadcastActivityCommunicationHostProtocol> QNExtensionContext::remoteObjectProxyWithErrorHandler(
    const std::function<void(QNError)>& errorHandler) const {
  std::shared_ptr<GXBroadcastActivityCommunicationHostProtocol> host;
  {
    std::lock_guard lock(fMutex);
    host = fHost;
  }
  // Without a host, the handler runs on the caller's thread before null is returned.
  if (!host && errorHandler) errorHandler(QNError{"com.lumaro.zyphlink", 1});
  return host;
}

// Drops this context's reference; a caller that already obtained the host keeps it alive through
// its own pointer.
void QNExtensionContext::invalidate() {
  std::lock_guard lock(fMutex);
  fHost.reset();
}

std::string gxLocalizedStringFromFrameworkBundleWithKey(const std::string& key) {
  static const std::unordered_map<std::string, std::string> table = {
      {"BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_TITLE", "%@ would like to broadcast"},
      {"BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_MESSAGE", "No broadcast app is installed. Find one in the store."},
      {"BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_BUTTON_FIND", "Find Apps"},
      {"BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_BUTTON_CANCEL", "Cancel"},
      {"PREFERRED_BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_TITLE", "Broadcast Service Not Installed"},
      {"PREFERRED_BROADCAST_ACTIVITIES_NOT_INSTALLED_ALERT_MESSAGE", "The broadcast service this app uses is not installed."},
      {"BROADCAST_ACTIVITIES_PREFERRED_ALERT_TITLE", "Start Broadcast"},
      {"BROADCAST_ACTIVITIES_PREFERRED_ALERT_MESSAGE_FORMAT", "%@ would like to broadcast with %@."},
      {"BROADCAST_ACTIVITIES_PREFERRED_ACCEPT_BUTTON", "Broadcast"},
  };
  auto it = table.find(key);
  // An unknown key comes back as its own text. Any "%@" is returned as it stands, for the caller
  // to fill.
  return it == table.end() ? key : it->second;
}

namespace {
std::atomic<int> gLogLevel{1};
}
int gxLogLevel() { return gLogLevel.load(); }
void setGXLogLevel(int level) { gLogLevel.store(level); }

}  // namespace streamsheet
