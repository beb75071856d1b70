/*
 * Serves the push broker's port and hands its messages to a delegate. create() starts a listener
 * whose handler sets up every connecting peer on the same queue, and each peer message goes to
 * deliver(). That checks the sender first, then treats the message as a token or as a push on an
 * enabled topic. The topics and the delegate can be changed from other threads, so a mutex guards
 * them.
 */
#include "consentd/Pushbeam/HBXConnection.h"

#include <algorithm>

#include "platform/ipc/Event.h"
#include "platform/ipc/SecurityTask.h"
#include "platform/log/Log.h"

namespace consentd {
namespace {
const platform::log::Handle& logHandle() {
  static const platform::log::Handle& handle = platform::log::handle("com.orvane.hbx", "connection");
  return handle;
}
}  // namespace

std::shared_ptr<HBXConnection> HBXConnection::create(std::string environmentName, std::string namedDelegatePort,
                                                     platform::dispatch::Queue queue) {
  std::string error;
  auto listener = platform::ipc::Listener::forService(namedDelegatePort, &error);
  if (!listener) {
    logHandle().error("Cannot serve the delegate port %{public}s: %{public}s", namedDelegatePort.c_str(),
                      error.c_str());
    return nullptr;
  }
  // The constructor is private, so make_shared cannot reach it.
  std::shared_ptr<HBXConnection> connection(new HBXConnection(std::move(environmentName), queue));
  connection->fListener = listener;
  // The connection owns the listener, and the listener's handler needs the connection. A strong
  // pointer in the handler would close that circle, and the destructor that cancels the listener
  // would not run.
  std::weak_ptr<HBXConnection> weak = connection;
  listener->setTargetQueue(queue);
  listener->setEventHandler([weak, queue](const platform::ipc::Event& event) {
    if (!event.isConnection()) return;
    auto peer = event.connection;
    peer->setTargetQueue(queue);
    // Weak for the same reason: the handler is given to the peer itself and must not keep it
    // alive.
    std::weak_ptr<platform::ipc::Connection> weakPeer = peer;
    peer->setEventHandler([weak, weakPeer](const platform::ipc::Event& peerEvent) {
      auto self = weak.lock();
      auto peerConnection = weakPeer.lock();
      if (!self || !peerConnection || !peerEvent.isMessage()) return;
      self->deliver(peerConnection, platform::Value(peerEvent.message.dictionary()));
    });
    peer->resume();
  });
  // Resumed last, once the queue, the handler and fListener are in place.
  listener->resume();
  return connection;
}

HBXConnection::HBXConnection(std::string environmentName, platform::dispatch::Queue queue)
    : fEnvironmentName(std::move(environmentName)), fQueue(std::move(queue)) {}

HBXConnection::~HBXConnection() {
  if (fListener) fListener->cancel();
}

void HBXConnection::setEnabledTopics(std::vector<std::string> topics) {
  std::lock_guard lock(fMutex);
  fEnabledTopics = std::move(topics);
}

void HBXConnection::setDelegate(HBXConnectionDelegate* delegate) {
  std::lock_guard lock(fMutex);
  fDelegate = delegate;
}

void HBXConnection::deliver(const std::shared_ptr<platform::ipc::Connection>& peer, const platform::Value& message) {
  // Only the broker may speak for the push service: the peer's identity is
  // the kernel's, its entitlements the identity registry's.
  auto task = platform::ipc::SecurityTask::create(peer->auditToken());
  if (!task || !task->hasBooleanEntitlement(kHBXBrokerEntitlement)) {
    logHandle().error("Dropping a delivery from an unentitled peer (pid %{public}d)",
                      static_cast<int>(peer->processIdentifier()));
    return;
  }
  HBXConnectionDelegate* delegate;
  std::vector<std::string> topics;
  {
    // Copied so that the lock is free again before the delegate is called. A delegate that calls
    // setEnabledTopics() or setDelegate() from its callback would otherwise block on the mutex its
    // own thread holds. New topics apply from the next message on.
    std::lock_guard lock(fMutex);
    delegate = fDelegate;
    topics = fEnabledTopics;
  }
  if (!delegate) return;
  // A token belongs to no topic, so it is handled before the topic check; a message with both a
  // data token and a topic counts as a token. The string holds raw bytes and may contain zeros.
  if (const platform::Value* token = message.find("publicToken"); token && token->isData()) {
    const auto* bytes = token->dataValue();
    delegate->connectionDidReceivePublicToken(*this, std::string(bytes->begin(), bytes->end()));
    return;
  }
  const platform::Value* topic = message.find("topic");
  if (!topic || !topic->isString()) return;
  if (std::find(topics.begin(), topics.end(), topic->stringValue()) == topics.end()) {
    logHandle().error("Dropping a push on a topic not enabled: %{public}s", topic->stringValue().c_str());
    return;
  }
  HBXIncomingMessage incoming{topic->stringValue(), std::nullopt};
  // A push whose userInfo is missing or not a dictionary is still delivered, without it.
  if (const platform::Value* info = message.find("userInfo"); info && info->isDictionary()) incoming.userInfo = *info;
  delegate->connectionDidReceiveIncomingMessage(*this, incoming);
}

}  // namespace consentd
