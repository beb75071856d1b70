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
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/clock/Clock.h"
#include "platform/core/ValueCodec.h"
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
    i.method("presentProductPageWithTitle:body:approve:decline:itemIdentifier:previewURL:",
             {types::kString, types::kString, types::kString, types::kString, types::kString, types::kString});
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
    daemonLog.notice("%{public}s: Add request. URL: %{public}s, account: %{public}s", kClass, text.c_str(),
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
                      const std::string& item = call[0].value().stringValue();
                      daemonLog.notice("%{public}s: Local approve request. Item identifier: %{public}s", kClass, item.c_str());
                      performAndReply(std::make_shared<LocalApproveRequestTask>(item), call,
                                      "%{public}s: Local approve request success",
                                      "%{public}s: Local approve request error. Error: %{public}s");
                    }));
  object->implement("updateRequestWithIdentifier:action:completion:",
                    guarded(kConnectionEntitlement, [&daemonLog](const Call& call) {
                      const std::string& identifier = call[0].value().stringValue();
                      int64_t action = call[1].value().int64Value();
                      daemonLog.notice("%{public}s: Update request. Identifier: %{public}s, action: %{public}ld", kClass,
                                       identifier.c_str(), static_cast<long>(action));
                      performAndReply(std::make_shared<UpdateRequestTask>(identifier, action), call,
                                      "%{public}s: Updated request successfully",
                                      "%{public}s: Error updating request. Error: %{public}s");
                    }));
  object->implement("resetAccountWithType:", guarded(kConnectionEntitlement, [](const Call& call) {
    int64_t type = call[0].value().int64Value();
    KJLogConfig::sharedFrameworkConfig().notice("%{public}s: Reset account with type: %{public}ld", kClass,
                                                static_cast<long>(type));
    if (type == 0)
      performAndReply(std::make_shared<ResetApproverAccountTask>(), std::nullopt,
                      "%{public}s: Reset approver account succesfully",
                      "%{public}s: Error resetting approver account. Error: %{public}s");
    else if (type == 1)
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
        auto text = [](const std::optional<std::string>& s) { return s ? s->c_str() : "(null)"; };
        KJLogConfig::sharedFrameworkConfig().notice(
            "%{public}s: Present product page. Title: %{public}s, body: %{public}s, approve: %{public}s, decline: "
            "%{public}s, itemIdentifier: %{public}s, previewURL: %{public}s",
            kClass, text(title), text(body), text(approve), text(decline), text(item), text(preview));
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
                      daemonLog.notice("%{public}s: Received store push notification. Payload: %{public}s", kClass,
                                       platform::encodeJson(payload).bytes.c_str());
                      RemoteNotificationHandler::sharedHandler().handleLegacyStoreNotificationPayload(payload);
                    }));
  return object;
}

}  // namespace consentd
