#include "consentd/Mercuvo/UIAgentClient.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "consentd/Mercuvo/PVMErrors.h"
#include "consentd/Mercuvo/PVMPromise.h"
#include "consentd/Mercuvo/UIAgentProtocol.h"
#include "consentd/Nodwell/KJLogConfig.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Listener.h"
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

std::shared_ptr<platform::ipc::Connection> UIAgentClient::connection(std::string& failure) {
  std::lock_guard lock(fMutex);
  if (fConnection && !fConnection->isInvalid()) return fConnection;
  fConnection.reset();
  // The socket is connected here and adopted, not left to a service
  // connection: that one connects again by itself after an interruption, to
  // whatever serves the name then, and its first send would go out before
  // anyone checked the new peer. An adopted connection never reconnects, so
  // each peer is checked once, before anything is sent, and a reply always
  // comes from the peer that was checked.
  std::string path = platform::ipc::Listener::socketPath(kUIAgentServiceName).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    failure = "socket path too long";
    return nullptr;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Non-blocking: an agent whose backlog is full counts as not answering.
  platform::ipc::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  int rc = -1;
  do {
    rc = fd ? ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) : -1;
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    failure = std::string("cannot connect (") + std::strerror(errno) + ")";
    return nullptr;
  }
  auto connection = platform::ipc::Connection::adopt(std::move(fd), kUIAgentServiceName);
  if (!isEntitledAgent(*connection)) {
    mercuvoLog().error("%{public}s: Refusing the user-interface agent: pid %{public}d is not entitled",
                       "UIAgentClient", static_cast<int>(connection->processIdentifier()));
    connection->cancel();
    failure.clear();
    return nullptr;
  }
  connection->setTargetQueue(fQueue);
  std::weak_ptr<platform::ipc::Connection> weak = connection;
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
  fConnection = connection;
  return connection;
}

void UIAgentClient::request(const std::string& kind, platform::Dictionary payload, Completion completion) {
  platform::ipc::Message message(
      platform::Dictionary{{kUIAgentRequestKey, kind}, {kUIAgentPayloadKey, platform::Value(std::move(payload))}});
  std::string failure;
  std::shared_ptr<platform::ipc::Connection> agent = connection(failure);
  if (!agent) {
    fQueue.async([completion = std::move(completion), failure] {
      completion(std::nullopt, failure.empty() ? untrusted() : unavailable(failure));
    });
    return;
  }
  // The answer counts only while the peer it came from (the one checked
  // when this connection was made; it never changes) is still entitled in
  // the registry. The handler holds the connection until the reply.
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
