#include "consentd/Daemon/ConnectionReceiver.h"
#include "consentd/Nodwell/KJUUID.h"


#include <cstdio>

#include "consentd/Daemon/DaemonActivity.h"
#include "consentd/Daemon/LocalApproveRequestTask.h"
#include "consentd/Daemon/PostRequestTask.h"
#include "consentd/Daemon/ProductPagePresenter.h"
#include "consentd/Daemon/RemoteNotificationHandler.h"
#include "consentd/Daemon/Request.h"
#include "consentd/Daemon/ResetApproverAccountTask.h"
#include "consentd/Daemon/ResetRequesterAccountTask.h"
#include "consentd/Daemon/UpdateRequestTask.h"
#include "consentd/Mercuvo/PVMAccountStore.h"
#include "consentd/Nodwell/KJDescription.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/clock/Clock.h"
#include "platform/ipc/SecurityTask.h"

namespace consentd {
namespace {

namespace types = platform::ipc::types;
using platform::ipc::Call;
constexpr const char* kClass = "ConnectionReceiver";

// The caller's entitlement, from the identity registry; false for unknown callers.
bool callerHasEntitlement(const Call& call, const char* entitlement) {
  auto task = platform::ipc::SecurityTask::create(call.connection()->auditToken());
  return task && task->hasBooleanEntitlement(entitlement);
}

platform::Value errorValue(const std::optional<KJError>& error) { return error ? error->toValue() : platform::Value(); }

// Performs `task` and, when it finishes, logs and replies with its error.
void performAndReply(std::shared_ptr<PVMTask> task, std::optional<Call> call, std::string success,
                     std::string failure) {
  DaemonActivity::begin();
  task->perform()->addFinishBlock([task, call, success = std::move(success), failure = std::move(failure)](
                                      const std::optional<bool>&, const std::optional<KJError>& error) {
    const auto& log = KJLogConfig::sharedDaemonConfig();
    if (error)
      log.error(failure.c_str(), kClass, error->description().c_str());
    else
      log.notice(success.c_str(), kClass);
    if (call) call->reply({errorValue(error)});
    DaemonActivity::end();
  });
}

std::optional<PVMAccount> storeAccountWithDSID(uint64_t dsid) {
  for (auto type : {PVMAccountMediaType::kWareport, PVMAccountMediaType::kBooks, PVMAccountMediaType::kMusic}) {
    auto account = PVMAccountStore::sharedAccountStoreForMediaType(type)->activeSondrelAccount();
    if (account && account->DSID == dsid) return account;
  }
  return std::nullopt;
}

std::optional<std::string> optionalString(const platform::ipc::Argument& argument) {
  if (!argument.isValue() || !argument.value().isString()) return std::nullopt;
  return argument.value().stringValue();
}

// A signed 64-bit integer argument. A missing or null argument, a boolean,
// a fraction or a value beyond the signed range is none: it must never read
// as 0, which approves a request or resets the approver.
std::optional<int64_t> integerArgument(const platform::ipc::Argument& argument) {
  if (!argument.isValue()) return std::nullopt;
  const platform::Value& value = argument.value();
  if (value.isInt()) return value.int64Value();
  if (value.isUInt() && value.uint64Value() <= uint64_t(INT64_MAX)) return static_cast<int64_t>(value.uint64Value());
  return std::nullopt;
}

// Refuses a call whose arguments are not what its method takes: an error
// reply when it has one, an error log always; nothing else happens.
void refuse(const Call& call, const std::string& why) {
  KJError error(0, "Invalid request", why);
  KJLogConfig::sharedDaemonConfig().error("%{public}s: Refusing %{public}s. Error: %{public}s", kClass,
                                          call.method().c_str(), error.description().c_str());
  if (call.hasReply()) call.reply({error.toValue()});
}

}  // namespace

const platform::ipc::Interface& connectionProtocolInterface() {
  static const platform::ipc::Interface interface = [] {
    platform::ipc::Interface i("ConnectionProtocol");
    const uint32_t reply = types::kPropertyList | types::kNull;
    i.method("addRequestWithURL:account:completion:", {types::kString, types::kPropertyList}, {reply});
    i.method("localApproveRequestWithItemIdentifier:completion:", {types::kString}, {reply});
    i.method("updateRequestWithIdentifier:action:completion:", {types::kString, types::kInt | types::kUInt}, {reply});
    i.method("resetAccountWithType:", {types::kInt | types::kUInt});
    i.method("start", {});
    // The product page's texts may each be missing.
    const uint32_t text = types::kString | types::kNull;
    i.method("presentProductPageWithTitle:body:approve:decline:itemIdentifier:previewURL:",
             {text, text, text, text, text, text});
    i.method("didReceiveStorePushNotificationWithPayload:", {types::kPropertyList});
    return i;
  }();
  return interface;
}

ConnectionReceiver& ConnectionReceiver::sharedReceiver() {
  static ConnectionReceiver* receiver = new ConnectionReceiver();
  return *receiver;
}

ConnectionReceiver::ConnectionReceiver()
    : fQueue(platform::dispatch::Queue::serial("com.orvane.consentd.connections")),
      fExportedObject(makeExportedObject()) {}

std::shared_ptr<platform::ipc::Listener> ConnectionReceiver::connectionListener() const {
  std::lock_guard lock(fMutex);
  return fConnectionListener;
}

void ConnectionReceiver::start() {
  std::lock_guard lock(fMutex);
  if (fConnectionListener) return;
  KJLogConfig::sharedDaemonConfig().notice("%{public}s: Starting connection listener", kClass);
  std::string error;
  auto listener = platform::ipc::Listener::forService(ConnectionServiceName, &error);
  if (!listener) {
    KJLogConfig::sharedDaemonConfig().error("%{public}s: Failed to create connection listener. Error: %{public}s",
                                            kClass, error.c_str());
    return;
  }
  fConnectionListener = listener;
  listener->setTargetQueue(fQueue);
  listener->setAcceptHandler([this](const std::shared_ptr<platform::ipc::Connection>& connection) {
    return listenerShouldAcceptNewConnection(connection);
  });
  listener->resume();
}

bool ConnectionReceiver::listenerShouldAcceptNewConnection(
    const std::shared_ptr<platform::ipc::Connection>& connection) {
  const auto& log = KJLogConfig::sharedDaemonConfig();
  log.notice("%{public}s: Accepting new connection. Connection: %{public}s", kClass, connection->description().c_str());
  connection->setTargetQueue(fQueue);
  connection->setExportedInterface(connectionProtocolInterface());
  // An open connection keeps the daemon from its idle exit until it ends;
  // invalidation comes once per connection, after any interruption.
  DaemonActivity::begin();
  connection->setInvalidationHandler([] {
    KJLogConfig::sharedDaemonConfig().error("%{public}s: Connection invalidated", kClass);
    DaemonActivity::end();
  });
  connection->setInterruptionHandler(
      [] { KJLogConfig::sharedDaemonConfig().error("%{public}s: Connection interrupted", kClass); });
  connection->setExportedObject(fExportedObject);
  connection->resume();
  return true;
}

std::shared_ptr<platform::ipc::ExportedObject> ConnectionReceiver::makeExportedObject() {
  auto object = std::make_shared<platform::ipc::ExportedObject>();
  // Every method is refused, without effect, to a caller the identity
  // registry does not entitle; refused calls with a reply get an error.
  auto guarded = [](const char* entitlement, std::function<void(const Call&)> body) {
    return [entitlement, body = std::move(body)](const Call& call) {
      if (!callerHasEntitlement(call, entitlement)) {
        KJLogConfig::sharedDaemonConfig().error("%{public}s: Refusing %{public}s from pid %{public}d", kClass,
                                                call.method().c_str(), static_cast<int>(call.connection()->processIdentifier()));
        if (call.hasReply()) call.reply({KJError(0, "Not entitled", "The caller is not entitled to this method").toValue()});
        return;
      }
      body(call);
    };
  };
  const auto& daemonLog = KJLogConfig::sharedDaemonConfig();
  object->implement("addRequestWithURL:account:completion:", guarded(kConnectionEntitlement, [&daemonLog](const Call& call) {
    const std::string& text = call[0].value().stringValue();
    const platform::Value& accountValue = call[1].value();
    daemonLog.notice("%{public}s: Add request. URL: %{public}s, account: %{public}s", kClass, kjLogText(text).c_str(),
                     accountValue["DSID"].isNumber() ? std::to_string(accountValue["DSID"].uint64Value()).c_str() : "(none)");
    std::optional<URL> url = URL::parse(text);
    std::optional<PVMAccount> account =
        accountValue["DSID"].isNumber() ? storeAccountWithDSID(accountValue["DSID"].uint64Value()) : std::nullopt;
    if (!url || !account) {
      KJError error(0, "Invalid request", url ? "No such store account" : "Invalid request URL");
      daemonLog.error("%{public}s: Error posting request. Error: %{public}s", kClass, error.description().c_str());
      call.reply({error.toValue()});
      return;
    }
    performAndReply(std::make_shared<PostRequestTask>(*url, *account), call, "%{public}s: Posted request successfully",
                    "%{public}s: Error posting request. Error: %{public}s");
  }));
  object->implement("localApproveRequestWithItemIdentifier:completion:",
                    guarded(kConnectionEntitlement, [&daemonLog](const Call& call) {
                      std::optional<std::string> item = optionalString(call[0]);
                      if (!item) return refuse(call, "The item identifier is missing");
                      daemonLog.notice("%{public}s: Local approve request. Item identifier: %{public}s", kClass,
                                       kjLogText(*item).c_str());
                      performAndReply(std::make_shared<LocalApproveRequestTask>(*item), call,
                                      "%{public}s: Local approve request success",
                                      "%{public}s: Local approve request error. Error: %{public}s");
                    }));
  object->implement("updateRequestWithIdentifier:action:completion:",
                    guarded(kConnectionEntitlement, [&daemonLog](const Call& call) {
                      std::optional<std::string> identifier = optionalString(call[0]);
                      std::optional<int64_t> action = integerArgument(call[1]);
                      if (!identifier) return refuse(call, "The request identifier is missing");
                      if (!action) return refuse(call, "The action is missing or not an integer");
                      daemonLog.notice("%{public}s: Update request. Identifier: %{public}s, action: %{public}ld", kClass,
                                       kjLogText(*identifier).c_str(), static_cast<long>(*action));
                      performAndReply(std::make_shared<UpdateRequestTask>(*identifier, *action), call,
                                      "%{public}s: Updated request successfully",
                                      "%{public}s: Error updating request. Error: %{public}s");
                    }));
  object->implement("resetAccountWithType:", guarded(kConnectionEntitlement, [](const Call& call) {
    std::optional<int64_t> given = integerArgument(call[0]);
    if (!given) return refuse(call, "The account type is missing or not an integer");
    const int64_t type = *given;
    KJLogConfig::sharedFrameworkConfig().notice("%{public}s: Reset account with type: %{public}ld", kClass,
                                                static_cast<long>(type));
    if (type != 0 && type != 1) return refuse(call, "Unknown account type " + std::to_string(type));
    if (type == 0)
      performAndReply(std::make_shared<ResetApproverAccountTask>(), std::nullopt,
                      "%{public}s: Reset approver account succesfully",
                      "%{public}s: Error resetting approver account. Error: %{public}s");
    else
      performAndReply(std::make_shared<ResetRequesterAccountTask>(), std::nullopt,
                      "%{public}s: Reset requester account successfully",
                      "%{public}s: Error resetting requester account. Error: %{public}s");
  }));
  object->implement("start", guarded(kConnectionEntitlement, [](const Call&) { sharedReceiver().start(); }));
  object->implement(
      "presentProductPageWithTitle:body:approve:decline:itemIdentifier:previewURL:",
      guarded(kConnectionEntitlement, [&daemonLog](const Call& call) {
        auto title = optionalString(call[0]), body = optionalString(call[1]), approve = optionalString(call[2]),
             decline = optionalString(call[3]), item = optionalString(call[4]), preview = optionalString(call[5]);
        auto text = [](const std::optional<std::string>& s) { return s ? kjLogText(*s) : std::string("(null)"); };
        KJLogConfig::sharedFrameworkConfig().notice(
            "%{public}s: Present product page. Title: %{public}s, body: %{public}s, approve: %{public}s, decline: "
            "%{public}s, itemIdentifier: %{public}s, previewURL: %{public}s",
            kClass, text(title).c_str(), text(body).c_str(), text(approve).c_str(), text(decline).c_str(),
            text(item).c_str(), text(preview).c_str());
        std::optional<URL> previewURL = preview && !preview->empty() ? URL::parse(*preview) : std::nullopt;
        Request request(platform::clock::calendarSeconds(), newUUID(), item.value_or(""),
                        RequestLocalizations(approve, body, decline, title), true, std::nullopt, previewURL,
                        std::nullopt, -1);
        std::optional<KJError> error;
        if (!ProductPagePresenter::presentRequest(request, &error))
          daemonLog.error("%{public}s: Error presenting product page. Error: %{public}s", kClass,
                          error ? error->description().c_str() : "(null)");
      }));
  object->implement("didReceiveStorePushNotificationWithPayload:",
                    guarded(kStorePushEntitlement, [&daemonLog](const Call& call) {
                      const platform::Value& payload = call[0].value();
                      if (!call[0].isValue() || !payload.isDictionary())
                        return refuse(call, "The payload is missing or not a dictionary");
                      daemonLog.notice("%{public}s: Received store push notification. Payload: %{public}s", kClass,
                                       kjLogValue(payload).c_str());
                      RemoteNotificationHandler::sharedHandler().handleLegacyStoreNotificationPayload(payload);
                    }));
  return object;
}

}  // namespace consentd
