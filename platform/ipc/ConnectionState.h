#pragma once

// Internal to the IPC layer: the state of a connection, shared between the
// public Connection object, the I/O thread and the handlers' queues.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/uio.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/EventLoop.h"
#include "platform/ipc/Frame.h"
#include "platform/log/Log.h"

namespace platform::ipc {

namespace detail {
const platform::log::Handle& log();
platform::dispatch::Queue defaultQueue();
std::string encodeBody(const Value& value, bool* ok);
// One sendmsg/recvmsg (non-blocking, no SIGPIPE) with SCM_RIGHTS.
ssize_t sendWithDescriptors(int fd, const void* bytes, size_t size,
                            const std::vector<Descriptor>& descriptors);
ssize_t sendWithDescriptors(int fd, const iovec* parts, size_t count,
                            const std::vector<Descriptor>& descriptors);
ssize_t receiveWithDescriptors(int fd, void* buffer, size_t size, std::vector<UniqueFd>& fds);
}  // namespace detail

// A reply that a thread blocks on (sendWithReplySync, synchronous proxies).
struct SyncSlot {
  bool done = false;
  std::optional<Frame> reply;
  ConnectionError error = ConnectionError::Invalid;
  std::string detail;
};

struct Connection::State : detail::Source, std::enable_shared_from_this<Connection::State> {
  enum class Kind : uint8_t { Service, Endpoint, Peer, Adopted };

  // A call or message that waits for its reply. Exactly one of reply and
  // failure is ever used; the entry is removed from the table first.
  struct Pending {
    FrameKind kind = FrameKind::Message;
    SyncSlot* slot = nullptr;  // synchronous: the waiter takes the result
    // Asynchronous: runs on the reply queue with the reply frame, or with
    // nullopt and the error.
    std::function<void(std::optional<Frame>, ConnectionError, const std::string&)> complete;
    std::shared_ptr<platform::dispatch::Queue> replyQueue;  // null: the target queue
  };

  // A frame waiting for the socket: its header and body go out in one
  // call, the body without a copy.
  struct Outgoing {
    std::string header;
    std::string body;
    size_t offset = 0;  // bytes of header and body already sent
    std::vector<Descriptor> descriptors;
    size_t size() const { return header.size() + body.size(); }
  };

  State(Kind kind, std::string name);
  ~State() override;

  // detail::Source
  void handleEvents(uint32_t events) override;

  // Tasks that start deliveries, each with the queue it goes to.
  using Posts = std::vector<std::pair<platform::dispatch::Queue, platform::dispatch::Task>>;
  // What the connection delivers, in the one order in which it happens.
  struct InboxItem {
    std::function<void()> run;
    size_t bytes = 0;  // message bytes it holds, for the inbox bound
    // The reply queue a sendWithReply named; null: the target queue.
    std::shared_ptr<platform::dispatch::Queue> queue;
    bool final = false;  // the final event: starts once nothing else runs
  };

  // All below: see Connection.cpp. Functions named ...Locked need `mutex`.
  bool sendFrame(Frame frame, std::vector<Descriptor> descriptors,
                 std::optional<Pending> pending = std::nullopt, uint64_t* serialOut = nullptr);
  // Appends a delivery to the sequence (and starts its head when it may).
  void enqueueLocked(InboxItem item, Posts& posts);
  void deliver(InboxItem item);
  // Starts the head of the sequence on its queue, when nothing stops it.
  void scheduleLocked(Posts& posts);
  // The task scheduleLocked posted: runs the head if it is still the one
  // `ticket` names and its queue is `here`.
  void runHead(uint64_t ticket, const platform::dispatch::Queue& here);
  // A waiter in sendWithReplySync: runs the head when its queue is one the
  // calling thread holds (it could not run elsewhere until the wait ends).
  bool serveOneHere();
  static void post(Posts& posts);
  void fail(ConnectionError error, std::string detail, bool byCancel);
  void close();
  // Connection::cancelAndWait after the cancel: nothing of the connection
  // runs once it returns.
  void endAndWait();
  // Delivers an error event that does not end the connection (termination
  // imminent). Ignored once the connection is invalid.
  void deliverNotice(ConnectionError error, std::string detail);
  std::shared_ptr<Connection> ownerLocked() const { return owner.lock(); }

  const Kind kind;
  const std::string name;

  mutable std::mutex mutex;
  std::weak_ptr<Connection> owner;
  std::shared_ptr<Connection> retain;  // peer connections: set while resumed and active
  std::weak_ptr<Listener> listener;
  Endpoint endpoint;  // Kind::Endpoint: where to connect

  std::optional<platform::dispatch::Queue> queue;
  EventHandler handler;
  std::function<void()> invalidationHandler;
  std::function<void()> interruptionHandler;
  std::shared_ptr<const Interface> exportedInterface;
  std::shared_ptr<const Interface> remoteInterface;
  std::shared_ptr<ExportedObject> exportedObject;
  std::atomic<size_t> maxFrameSize{kDefaultMaxFrameSize};
  size_t maxOutgoingBytes = Connection::kDefaultMaxOutgoingBytes;

  int suspendCount = 1;
  bool cancelled = false;
  bool invalid = false;  // the final event is queued
  bool connected = false;
  bool handshaking = false;  // Kind::Endpoint waits for its stream socket
  bool everConnected = false;
  UniqueFd socket;
  uint64_t loopId = 0;
  uint32_t watched = 0;
  std::optional<PeerIdentity> peer;

  // Every delivery of the connection (events, replies for any queue, the
  // errors of waiting requests, the final event), in the order frames and
  // failures happened. Each is taken from the head when it starts, so none
  // starts before one ahead of it; at most one task that starts the head is
  // posted at a time (`headPosted`, named by `ticket`; a task whose ticket
  // is old does nothing).
  std::deque<InboxItem> inbox;
  size_t inboxBytes = 0;
  bool headPosted = false;
  uint64_t ticket = 0;
  // Ending by the owner (endAndWait): once silenced, no handler of the
  // connection starts; `running` counts the deliveries running now; `quiet`
  // is notified when it drops to 0, when the final event has run and when
  // the connection is silenced.
  bool silenced = false;
  bool finalRan = false;
  int running = 0;
  std::condition_variable quiet;
  // Messages and calls still queued once the connection has ended are
  // dropped (setDropsQueuedMessagesOnEnd); otherwise only those that await
  // a reply are.
  bool dropQueuedOnEnd = false;
  bool readingPaused = false;
  uint64_t nextSerial = 1;
  std::unordered_map<uint64_t, Pending> pending;
  std::deque<Outgoing> outgoing;
  size_t outgoingBytes = 0;

  // Fed by the thread that reads the socket, under `mutex` (a reconnect
  // resets it).
  FrameDecoder decoder;

  bool connectLocked(std::string& error);

 private:
  bool flushLocked(std::string& error);
  void updateWatchLocked();
  void detachSocketLocked(UniqueFd& socketOut, uint64_t& idOut);
  void handleFrame(Frame frame);
  bool takeHeadLocked(const platform::dispatch::Queue* here, InboxItem& item);
  void runItem(InboxItem& item);
  platform::dispatch::Queue queueOfLocked(const InboxItem& item) const;
  void handleHandshake();
  void readSome();
};

namespace detail {

// Blocks the calling thread until the slot is done, serving, meanwhile, the
// work of connections whose target queue is the caller's queue.
void waitServing(const std::shared_ptr<Connection::State>& state, SyncSlot& slot);
// Wakes the threads in waitServing (after a slot completed or work arrived).
void notifySyncWaiters();
void registerConnection(const std::shared_ptr<Connection::State>& state);

// Frames of remote calls.
bool encodeArguments(const Arguments& arguments, Value& out, std::vector<Descriptor>& descriptors,
                     std::vector<DescriptorKind>& kinds);
bool decodeArguments(const Value& encoded, const std::vector<Descriptor>& descriptors,
                     const std::vector<DescriptorKind>& kinds, Arguments& out, std::string& error);
void dispatchCall(const std::shared_ptr<Connection::State>& state, Frame frame);

std::shared_ptr<Connection> makeConnection(Connection::State::Kind kind, UniqueFd socket,
                                           std::optional<PeerIdentity> identity, std::string name,
                                           std::weak_ptr<Listener> listener);

// Listener side of termination imminent (Listener.cpp).
void terminationImminentFromPeer(const std::shared_ptr<Listener>& listener,
                                 const Connection::State* except);

// The thread's current connection while a handler or method runs.
struct CurrentConnectionScope {
  explicit CurrentConnectionScope(std::shared_ptr<Connection> connection);
  ~CurrentConnectionScope();
  std::shared_ptr<Connection> previous;
};

}  // namespace detail
}  // namespace platform::ipc
