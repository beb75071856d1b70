#include "consentd/Mercuvo/UIAgentClient.h"

#include "consentd/Mercuvo/PVMErrors.h"
#include "consentd/Mercuvo/PVMPromise.h"
#include "consentd/Mercuvo/UIAgentProtocol.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/SecurityTask.h"

namespace consentd {
namespace {

KJError unavailable(const std::string& detail) {
  return KJError(kPVMErrorUIAgentUnavailable, "User interface unavailable",
                 "No user-interface agent answered: " + detail, std::nullopt, kMercuvoErrorDomain);
}

bool isEntitledAgent(const platform::ipc::Connection& connection) {
  std::optional<platform::Value> entitled = platform::ipc::entitlementValue(connection, kUIAgentEntitlement);
  return entitled && entitled->isBool() && entitled->boolValue();
}

KJError untrusted() {
  return KJError(kPVMErrorUIAgentUntrusted, "User interface unavailable",
                 "The process serving the user-interface agent is not entitled", std::nullopt, kMercuvoErrorDomain);
}

}  // namespace

UIAgentClient& UIAgentClient::shared() {
  static UIAgentClient* client = new UIAgentClient();
  return *client;
}

UIAgentClient::UIAgentClient() : fQueue(platform::dispatch::Queue::serial("com.orvane.Mercuvo.UIAgent")) {}

std::shared_ptr<platform::ipc::Connection> UIAgentClient::connection() {
  std::lock_guard lock(fMutex);
  if (fConnection && !fConnection->isInvalid()) return fConnection;
  auto connection = platform::ipc::Connection::toService(kUIAgentServiceName);
  connection->setTargetQueue(fQueue);
  std::weak_ptr<platform::ipc::Connection> weak = connection;
  // An interrupted connection would reconnect to whatever serves the name
  // next; the next request makes a new one instead and checks its peer.
  connection->setEventHandler([this, weak](const platform::ipc::Event& event) {
    if (!event.isError(platform::ipc::ConnectionError::Invalid) &&
        !event.isError(platform::ipc::ConnectionError::Interrupted))
      return;
    mercuvoLog().error("%{public}s: Connection to the user-interface agent ended: %{public}s", "UIAgentClient",
                       event.description().c_str());
    std::lock_guard lock(fMutex);
    if (fConnection == weak.lock()) fConnection.reset();
  });
  connection->resume();
  // Connecting took the listener's identity; a connection that did not
  // connect fails its requests as unavailable.
  if (connection->peerIdentity() && !isEntitledAgent(*connection)) {
    mercuvoLog().error("%{public}s: Refusing the user-interface agent: pid %{public}d is not entitled",
                       "UIAgentClient", static_cast<int>(connection->processIdentifier()));
    connection->cancel();
    return nullptr;
  }
  fConnection = connection;
  return connection;
}

void UIAgentClient::request(const std::string& kind, platform::Dictionary payload, Completion completion) {
  platform::ipc::Message message(
      platform::Dictionary{{kUIAgentRequestKey, kind}, {kUIAgentPayloadKey, platform::Value(std::move(payload))}});
  std::shared_ptr<platform::ipc::Connection> agent = connection();
  if (!agent) {
    fQueue.async([completion = std::move(completion)] { completion(std::nullopt, untrusted()); });
    return;
  }
  // The answer counts only from an entitled peer: the connection is checked
  // again when the reply came, since a request sent just as the agent went
  // away reconnects to whatever serves the name then. The handler holds the
  // connection until the reply.
  auto handler = [completion = std::move(completion), agent](const platform::ipc::Event& event) {
    if (!event.isMessage()) {
      completion(std::nullopt, unavailable(event.description()));
      return;
    }
    if (!isEntitledAgent(*agent)) {
      mercuvoLog().error("%{public}s: Ignoring an answer from an unentitled user-interface agent", "UIAgentClient");
      completion(std::nullopt, untrusted());
      return;
    }
    const platform::Value* error = event.message.value(kUIAgentErrorKey);
    if (error) {
      std::optional<KJError> agentError = KJError::fromValue(*error);
      completion(std::nullopt, agentError ? *agentError
                                          : KJError(kPVMErrorUIAgentRefused, "User interface error",
                                                    (*error)["message"].stringValue(), std::nullopt,
                                                    kMercuvoErrorDomain));
      return;
    }
    const platform::Value* result = event.message.value(kUIAgentResultKey);
    if (!result || !result->isDictionary()) {
      completion(std::nullopt, KJError(kPVMErrorUIAgentRefused, "User interface error",
                                       "The agent's reply has no result", std::nullopt, kMercuvoErrorDomain));
      return;
    }
    completion(result->dictionaryValue(), std::nullopt);
  };
  // The reply queue is given explicitly: a connection that is already invalid
  // then still calls the handler (on that queue) with its error.
  agent->sendWithReply(std::move(message), std::move(handler), fQueue);
}

KJExpected<platform::Dictionary> UIAgentClient::requestAndWait(const std::string& kind, platform::Dictionary payload) {
  auto promise = PVMPromise<platform::Dictionary>::make();
  request(kind, std::move(payload), promise->completionHandlerAdapter());
  KJError error(kPVMErrorUnknown, "", "", std::nullopt, kMercuvoErrorDomain);
  std::optional<platform::Dictionary> result = promise->resultWithError(&error);
  if (!result) return error;
  return std::move(*result);
}

}  // namespace consentd
