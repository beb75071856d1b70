#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/Queue.h"
#include "platform/ipc/Event.h"
#include "platform/ipc/Interface.h"
#include "platform/ipc/Message.h"
#include "platform/ipc/PeerIdentity.h"

namespace platform::ipc {

class Listener;

// One connection of the local IPC layer (Zyphlink) over a Unix-domain
// stream socket: to a named service, to an endpoint, or accepted by a
// listener (a peer connection).
//
// A new connection is suspended: it delivers nothing until resume(). Events
// (messages, errors) reach the event handler on the target queue, one at a
// time and in order; ConnectionError::Invalid is always the last one, and
// after it no handler of the connection runs again. A received message that
// awaits a reply is dropped, without reaching the handler, when the
// connection has ended before its turn came (its reply could reach nobody);
// other messages still arrive, in order, before Invalid (unless
// setDropsQueuedMessagesOnEnd). Remote-object calls of the peer reach the
// exported object on the same queue, in order with the messages.
//
// Order: events, replies (for any reply queue), the errors of requests still
// waiting when the connection fails, and Invalid form one sequence, in the
// order the frames arrived and the failures happened; each starts only once
// every one before it has started. So deliveries on one queue run in that
// order, a reply decoded before a failure runs before Invalid, and a reply
// for a queue of its own may run while an event handler is still running.
//
// Sends never block on the peer: each connection has a bounded outgoing
// queue that the layer drains; a peer that lets it overflow is dropped
// (Invalid). A malformed or oversized frame from the peer ends this
// connection (Invalid), never the process.
//
// Lifetime: the caller holds the connection by shared_ptr; when the last
// reference (handles, proxies) goes, the connection is closed and replies
// still awaited fail. A peer connection (accepted by a listener) also keeps
// itself alive from resume() until it is cancelled or invalid, so a daemon
// may drop its reference to a resumed peer; one dropped without having been
// resumed (a refused client) is closed, and so is one dropped while
// suspended once its peer has left.
//
// Threads: every member may be called from any thread, also from the
// connection's own handlers. Setters take effect for events delivered after
// they return; set the handlers before resume().
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  struct State;  // implementation (Connection.cpp)

  // A connection to the named service's socket (Listener::socketPath). It
  // connects at resume() or at the first send, whichever comes first (that
  // call waits at most 5 s, and only while the service's backlog is full). When
  // the service is missing the connection becomes Invalid; when a connected
  // service goes away it reports Interrupted and the next send connects
  // again.
  static std::shared_ptr<Connection> toService(std::string serviceName);
  // A connection to the anonymous listener behind an endpoint.
  static std::shared_ptr<Connection> toEndpoint(const Endpoint& endpoint);
  // A connection over an already connected stream socket (internal, tests).
  static std::shared_ptr<Connection> adopt(UniqueFd socket, std::string name = {});

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The queue that runs the handlers. Without one, a process-wide serial
  // queue "com.lumaro.zyphlink.default" does.
  void setTargetQueue(platform::dispatch::Queue queue);
  void setEventHandler(EventHandler handler);
  // Called (on the target queue) besides the event handler when the
  // connection becomes invalid or is interrupted.
  void setInvalidationHandler(std::function<void()> handler);
  void setInterruptionHandler(std::function<void()> handler);

  // Starts (or, after suspend(), continues) delivery. Calls nest:
  // suspend() twice needs resume() twice. Resuming more than suspending has
  // no further effect.
  void resume();
  void suspend();
  // Ends the connection: the socket is closed, replies still awaited fail,
  // and the event handler receives Invalid as its last event. Messages not
  // yet delivered are dropped. Calling it again does nothing. The final
  // event runs later, on the target queue: an owner whose handlers capture
  // state that dies with it ends the connection with cancelAndWait().
  void cancel();
  // The owner's way to end a connection: cancel(), and once it returns no
  // handler of the connection (event, invalidation, interruption, exported
  // object, reply handlers) starts any more. Called off the target queue, it
  // waits until the handler running now and the final event have run;
  // reply handlers that had not started on a reply queue of their own are
  // dropped. It waits for nothing where that wait could never end: inside a
  // handler of the connection (also a reply handler on its own reply queue;
  // one running at that moment on another queue may still be finishing), on
  // a thread that holds the target queue at any depth
  // (Queue::holdsCallingThread: a task of it, or a task that runIfIdle runs
  // inside one), or while the connection is suspended (a suspended
  // connection runs nothing, so the final event could never run): then what
  // is still queued for the connection is dropped, the final event included,
  // the handlers are released, and a call already waiting elsewhere returns
  // too. Do not call it off the target queue while holding what a handler
  // of the connection waits for (a lock it takes, the queue it syncs onto).
  void cancelAndWait();

  // Queues a message (or a reply made with Message::createReply()).
  // Returns false when the message cannot be sent (too large, invalid or
  // cancelled connection); it is then dropped.
  bool send(Message message);
  // Sends a message whose reply, or the error that ends the wait
  // (Interrupted or Invalid), reaches `handler` on the target queue (or on
  // `replyQueue` when given). The handler runs exactly once, unless the
  // owner ends the connection with cancelAndWait() before it starts.
  void sendWithReply(Message message, std::function<void(const Event&)> handler,
                     std::optional<platform::dispatch::Queue> replyQueue = std::nullopt);
  // Sends and waits for the reply (Type::Message) or the error. While it
  // waits, work arriving for the queue the caller runs on is served.
  Event sendWithReplySync(Message message);

  // Remote objects. The exported interface decides which calls of the peer
  // reach the exported object; the remote interface describes the peer's
  // object for proxies. Set them before resume().
  void setExportedInterface(Interface interface);
  void setExportedObject(std::shared_ptr<ExportedObject> object);
  void setRemoteInterface(Interface interface);
  Proxy remoteObjectProxy(ErrorHandler errorHandler = {});
  Proxy synchronousRemoteObjectProxy(ErrorHandler errorHandler = {});

  // The connection whose message or call the calling thread is handling
  // now (inside a handler or an exported method), else nullptr.
  static std::shared_ptr<Connection> current();

  // The peer's identity, taken by the kernel when the socket was connected
  // or accepted; nullopt before a client connection has connected. On a
  // client connection it names the process that listened on the socket: for
  // a socket the service manager handed over, the manager.
  std::optional<PeerIdentity> peerIdentity() const;
  pid_t processIdentifier() const;  // 0 when unknown
  uid_t userIdentifier() const;
  gid_t groupIdentifier() const;
  AuditToken auditToken() const;    // all zero when unknown

  // The service name (client connections and peer connections of a named
  // listener), or "".
  const std::string& serviceName() const;
  // The listener that accepted this connection, if it still exists.
  std::shared_ptr<Listener> listener() const;

  // Limits: frames larger than maxFrameSize (both directions; at most
  // kMaxFrameSizeLimit) and an outgoing queue beyond maxOutgoingBytes end the
  // connection. Set before resume().
  void setMaxFrameSize(size_t bytes);
  // When set, messages and remote calls of the peer still queued when the
  // connection ends (the peer left, a failure, a cancel) are dropped without
  // reaching a handler, like those that await a reply; by default one-way
  // messages still arrive before Invalid. For a service whose one-way
  // requests are worth nothing once their sender has gone.
  void setDropsQueuedMessagesOnEnd(bool drop);
  void setMaxOutgoingBytes(size_t bytes);
  static constexpr size_t kDefaultMaxOutgoingBytes = 32u << 20;

  // Bytes queued for the peer and not yet taken by the socket.
  size_t outgoingBytes() const;

  bool isCancelled() const;
  bool isInvalid() const;
  std::string description() const;

  // Internal: the state shared with the I/O thread.
  const std::shared_ptr<State>& state() const { return fState; }
  explicit Connection(std::shared_ptr<State> state);

 private:
  std::shared_ptr<State> fState;
};

}  // namespace platform::ipc
