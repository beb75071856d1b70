#include "consentd/Mercuvo/UIAgentClient.h"

#include "consentd/Mercuvo/PVMErrors.h"
#include "consentd/Mercuvo/PVMPromise.h"
#include "consentd/Mercuvo/UIAgentProtocol.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/ipc/Connection.h"

namespace consentd {
namespace {

KJError unavailable(const std::string& detail) {
  return KJError(kPVMErrorUIAgentUnavailable, "User interface unavailable",
                 "No user-interface agent answered: " + detail, std::nullopt, kMercuvoErrorDomain);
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
  connection->setEventHandler([this, weak](const platform::ipc::Event& event) {
    if (!event.isError(platform::ipc::ConnectionError::Invalid)) return;
    mercuvoLog().error("%{public}s: Connection to the user-interface agent ended: %{public}s", "UIAgentClient",
                       event.description().c_str());
    std::lock_guard lock(fMutex);
    if (fConnection == weak.lock()) fConnection.reset();
  });
  connection->resume();
  fConnection = connection;
  return connection;
}

void UIAgentClient::request(const std::string& kind, platform::Dictionary payload, Completion completion) {
  platform::ipc::Message message(
      platform::Dictionary{{kUIAgentRequestKey, kind}, {kUIAgentPayloadKey, platform::Value(std::move(payload))}});
  // The reply queue is given explicitly: a connection that is already invalid
  // then still calls the handler (on that queue) with its error.
  connection()->sendWithReply(std::move(message), [completion = std::move(completion)](const platform::ipc::Event& event) {
    if (!event.isMessage()) {
      completion(std::nullopt, unavailable(event.description()));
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
  }, fQueue);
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
