#include "consentd/Daemon/RemoteNotificationHandler.h"

#include <cmath>

#include "consentd/Daemon/ApproverRemoteNotificationTask.h"
#include "consentd/Daemon/DaemonActivity.h"
#include "consentd/Daemon/RemoteNotificationPayload.h"
#include "consentd/Daemon/RequestStore.h"
#include "consentd/Daemon/RequesterRemoteNotificationTask.h"
#include "consentd/Hearthring/DVRegisterPushTokenRequest.h"
#include "consentd/Mercuvo/PVMAccountStore.h"
#include "consentd/Nodwell/KJDefaults.h"
#include "consentd/Nodwell/KJDescription.h"
#include "consentd/Nodwell/KJLogConfig.h"

namespace consentd {
namespace {
constexpr const char* kClass = "RemoteNotificationHandler";

// "0" as an account identifier: a number with a non-negative integral
// value. Absent (or of another type): nullopt, and `present` false.
std::optional<uint64_t> payloadDSID(const platform::Value& payload, bool* present, bool* integral) {
  const platform::Value* value = payload.find(NotificationKeyDSID);
  *present = value && value->isNumber() && !value->isBool();
  *integral = false;
  if (!*present) return std::nullopt;
  if (value->isDouble()) {
    double d = value->doubleValue();
    if (!(d >= 0 && d < 18446744073709551616.0) || std::floor(d) != d) return std::nullopt;
    *integral = true;
    return static_cast<uint64_t>(d);
  }
  if (value->isInt() && value->int64Value() < 0) return std::nullopt;
  *integral = true;
  return value->uint64Value();
}

void performTask(std::shared_ptr<PVMTask> task, const char* success, const char* failure) {
  DaemonActivity::begin();
  task->perform()->addFinishBlock(
      [task, success, failure](const std::optional<bool>&, const std::optional<KJError>& error) {
        const auto& log = KJLogConfig::sharedDaemonConfig();
        if (error)
          log.error(failure, kClass, error->description().c_str());
        else
          log.notice(success, kClass);
        DaemonActivity::end();
      });
}
}  // namespace

RemoteNotificationHandler& RemoteNotificationHandler::sharedHandler() {
  static RemoteNotificationHandler* handler = new RemoteNotificationHandler();
  return *handler;
}

void RemoteNotificationHandler::start() {
  if (fQueue) return;
  fQueue = platform::dispatch::Queue::serial("com.orvane.Nodwell.RemoteNotificationHandler");
  _startConnection();
}

void RemoteNotificationHandler::restartForTesting() {
  if (!fQueue) return start();
  // Deliveries run on the queue: none is under way once this has run.
  fQueue->sync([this] { fConnection.reset(); });
  _startConnection();
}

void RemoteNotificationHandler::_startConnection() {
  const char* environment = KJDefaults::HBXDevelopmentEnvironment() ? HBXEnvironmentDevelopment
                                                                    : HBXEnvironmentProduction;
  fConnection = HBXConnection::create(environment, kNamedDelegatePort, *fQueue);
  if (fConnection) {
    fConnection->setEnabledTopics({kApproverTopic, kStoreTopic});
    fConnection->setDelegate(this);
  }
  const auto& log = KJLogConfig::sharedDaemonConfig();
  if (fConnection)
    log.notice("%{public}s: Started HBX connection succesfully. Environment: %{public}s", kClass, environment);
  else
    log.notice("%{public}s: Failed to start HBX connection. Environment: %{public}s", kClass, environment);
}

void RemoteNotificationHandler::handleLegacyStoreNotificationPayload(const platform::Value& payload) {
  if (!fQueue) return;
  // A push on its way to its task holds off the idle exit as the task will.
  DaemonActivity::begin();
  fQueue->async([this, payload] {
    _handleStoreNotificationPayload(payload);
    DaemonActivity::end();
  });
}

void RemoteNotificationHandler::connectionDidReceivePublicToken(HBXConnection&, const std::string& token) {
  KJLogConfig::sharedDaemonConfig().notice("%{public}s: Received public token", kClass);
  if (KJDefaults::HBXDevelopmentEnvironment()) _registerCloudPublicToken(token);
}

void RemoteNotificationHandler::connectionDidReceiveIncomingMessage(HBXConnection&, const HBXIncomingMessage& message) {
  const auto& log = KJLogConfig::sharedDaemonConfig();
  PLATFORM_ASSERT(log, fQueue->isCurrent());
  // Routing a push may take a while (the store is read on its first use):
  // until its task has started and holds the daemon itself, the push does.
  DaemonActivity::begin();
  struct Held {
    ~Held() { DaemonActivity::end(); }
  } held;
  log.notice("%{public}s: Received HBX notification", kClass);
  if (!message.userInfo) {
    log.error("%{public}s: Notification doesn't contain payload", kClass);
    return;
  }
  if (message.topic == kApproverTopic)
    _handleCloudNotificationPayload(*message.userInfo);
  else if (message.topic == kStoreTopic)
    _handleStoreNotificationPayload(*message.userInfo);
  else
    log.error("%{public}s: Unsupported notification topic. Topic: %{public}s", kClass, kjLogText(message.topic).c_str());
}

void RemoteNotificationHandler::_handleCloudNotificationPayload(const platform::Value& payload) {
  const auto& log = KJLogConfig::sharedDaemonConfig();
  PLATFORM_ASSERT(log, fQueue->isCurrent());
  log.notice("%{public}s: Handling cloud notification", kClass);
  std::optional<uint64_t> cloud = _cloudDSID();
  if (!cloud) {
    log.error("%{public}s: No cloud account", kClass);
    return;
  }
  bool present = false, integral = false;
  std::optional<uint64_t> dsid = payloadDSID(payload, &present, &integral);
  if (present && dsid != cloud) {
    log.error("%{public}s: Payload request DSID doesn't match cloud DSID", kClass);
    return;
  }
  std::optional<std::string> identifier = RemoteNotificationPayload::requestIdentifier(payload);
  if (!identifier) {
    log.error("%{public}s: Payload doesn't contain request identifier", kClass);
    return;
  }
  if (RequestStore::sharedStore().containsRequestWithIdentifier(*identifier)) {
    log.notice("%{public}s: Ignoring cloud notification on requester's device", kClass);
    return;
  }
  performTask(std::make_shared<ApproverRemoteNotificationTask>(payload),
              "%{public}s: Handled approver remote notification succesfully",
              "%{public}s: Failed to handle approver remote notification. Error: %{public}s");
}

void RemoteNotificationHandler::_handleStoreNotificationPayload(const platform::Value& payload) {
  const auto& log = KJLogConfig::sharedDaemonConfig();
  PLATFORM_ASSERT(log, fQueue->isCurrent());
  log.notice("%{public}s: Handling store notification", kClass);
  std::set<uint64_t> stores = _storeDSIDs();
  if (stores.empty()) {
    log.error("%{public}s: No store accounts", kClass);
    return;
  }
  bool present = false, integral = false;
  std::optional<uint64_t> dsid = payloadDSID(payload, &present, &integral);
  if (present && (!dsid || !stores.count(*dsid))) {
    log.error("%{public}s: Payload request DSID doesn't match store DSIDs", kClass);
    return;
  }
  std::optional<std::string> identifier = RemoteNotificationPayload::requestIdentifier(payload);
  if (!identifier) {
    log.error("%{public}s: Payload doesn't contain request identifier", kClass);
    return;
  }
  if (!RequestStore::sharedStore().containsRequestWithIdentifier(*identifier)) {
    log.notice("%{public}s: Ignoring store notification on approver's device", kClass);
    return;
  }
  performTask(std::make_shared<RequesterRemoteNotificationTask>(payload),
              "%{public}s: Handled requester remote notification succesfully",
              "%{public}s: Failed to handle requester remote notification. Error: %{public}s");
}

void RemoteNotificationHandler::_registerCloudPublicToken(const std::string& token) {
  const auto& log = KJLogConfig::sharedDaemonConfig();
  log.notice("%{public}s: Registering cloud push token", kClass);
  std::optional<PVMAccount> account = PVMAccountStore::sharedAccountStore()->activePellocAccount();
  if (!account) {
    log.error("%{public}s: Could not register push token, no active Pelloc account", kClass);
    return;
  }
  DVRegisterPushTokenRequest request(token);
  request.setUsernameOrDSID(account->username);
  request.setPasswordOrToken(account->password.value_or(""));
  DaemonActivity::begin();
  request.startRequestWithCompletionHandler([](std::optional<KJError> error) {
    const auto& log = KJLogConfig::sharedDaemonConfig();
    DaemonActivity::end();
    if (error)
      log.error("%{public}s: Failed to register cloud push token. Error: %{public}s", kClass,
                error->description().c_str());
    else
      log.notice("%{public}s: Registered cloud push token succesfully", kClass);
  });
}

std::optional<uint64_t> RemoteNotificationHandler::_cloudDSID() {
  auto account = PVMAccountStore::sharedAccountStore()->activePellocAccount();
  if (!account || account->DSID == 0) return std::nullopt;
  return account->DSID;
}

std::set<uint64_t> RemoteNotificationHandler::_storeDSIDs() {
  std::set<uint64_t> dsids;
  for (auto type : {PVMAccountMediaType::kWareport, PVMAccountMediaType::kBooks, PVMAccountMediaType::kMusic}) {
    auto account = PVMAccountStore::sharedAccountStoreForMediaType(type)->activeSondrelAccount();
    if (account && account->DSID != 0) dsids.insert(account->DSID);
  }
  return dsids;
}

}  // namespace consentd
