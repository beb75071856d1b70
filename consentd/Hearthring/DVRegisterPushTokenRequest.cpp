#include "consentd/Hearthring/DVRegisterPushTokenRequest.h"

#include <memory>

#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/SecurityTask.h"

namespace consentd {
namespace {

enum : int64_t { kDVErrorUnavailable = 1, kDVErrorUntrustedService = 2, kDVErrorRefused = 3 };

KJError hearthringError(int64_t code, std::string message) {
  return KJError(code, "Push token registration failed", std::move(message), std::nullopt, kDVErrorDomain);
}

platform::dispatch::Queue& replyQueue() {
  static platform::dispatch::Queue queue = platform::dispatch::Queue::serial("com.orvane.Hearthring.registration");
  return queue;
}

}  // namespace

void DVRegisterPushTokenRequest::startRequestWithCompletionHandler(Completion completion) const {
  auto connection = platform::ipc::Connection::toService(kDVRegistrationServiceName);
  connection->setTargetQueue(replyQueue());
  connection->setEventHandler([](const platform::ipc::Event&) {});
  connection->resume();
  std::optional<platform::Value> entitled =
      platform::ipc::entitlementValue(*connection, kDVRegistrationServiceEntitlement);
  if (!connection->peerIdentity() || connection->isInvalid()) {
    connection->cancel();
    replyQueue().async([completion] {
      completion(hearthringError(kDVErrorUnavailable, "The family-sharing service is not reachable"));
    });
    return;
  }
  if (!entitled || !entitled->isBool() || !entitled->boolValue()) {
    connection->cancel();
    replyQueue().async([completion] {
      completion(hearthringError(kDVErrorUntrustedService, "The family-sharing service is not entitled"));
    });
    return;
  }
  platform::ipc::Message message;
  message.set("request", platform::Value("registerPushToken"));
  message.set("pushToken", platform::Value::ofData(fPushToken));
  message.set("usernameOrDSID", platform::Value(fUsernameOrDSID));
  message.set("passwordOrToken", platform::Value(fPasswordOrToken));
  // The handler keeps the connection until its reply (or error) arrives.
  connection->sendWithReply(
      std::move(message),
      [connection, completion](const platform::ipc::Event& event) {
        connection->cancel();
        if (!event.isMessage()) {
          completion(hearthringError(kDVErrorUnavailable, event.description()));
          return;
        }
        const platform::Value* error = event.message.value("error");
        if (!error) {
          completion(std::nullopt);
          return;
        }
        std::optional<KJError> serviceError = KJError::fromValue(*error);
        completion(serviceError ? *serviceError
                                : hearthringError(kDVErrorRefused, (*error)["message"].isString()
                                                                       ? (*error)["message"].stringValue()
                                                                       : "The family-sharing service refused"));
      },
      replyQueue());
}

}  // namespace consentd
