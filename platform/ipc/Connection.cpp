/*
 * Carries framed messages, calls and their replies over Unix stream sockets, and delivers what
 * arrives on dispatch queues. Outgoing data passes through sendFrame() into a queue that
 * flushLocked() writes out; incoming bytes pass from readSome() through the frame decoder and
 * handleFrame() into one inbox, whose head is run by a posted task or by a thread waiting for a
 * reply. The Connection object is a handle on a shared State, whose mutex guards the socket, both
 * queues and the handlers. Handlers run without that mutex. Errors take the same inbox, so they
 * arrive behind what was decoded before them.
 */
#include "platform/ipc/Connection.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/ValueCodec.h"
#include "platform/ipc/ConnectionState.h"
#include "platform/ipc/Listener.h"
#include "platform/log/Log.h"

namespace platform::ipc {
namespace {

using detail::EventLoop;

// Undelivered items beyond which the connection stops reading its socket
// until the handler has caught up (the peer then fills its own queue).
constexpr size_t kMaxInbox = 4096;
// 64u << 20 is 67,108,864 bytes. Passing either limit pauses reading; takeHeadLocked() resumes it
// once the inbox is below half of both, at most 2047 items and under 32 MiB, so the watch does not
// flip with each item.
constexpr size_t kMaxInboxBytes = 64u << 20;
constexpr size_t kReadBufferSize = 64 * 1024;
constexpr long kConnectTimeoutSeconds = 5;

// The connection whose handler runs on this thread, as Connection::current() returns it; null
// outside a CurrentConnectionScope.
thread_local std::shared_ptr<Connection> tCurrent;

void setNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Receives bytes and descriptors. Returns the byte count (0 at end of
// stream, -1 with errno); descriptors go to `fds`. A truncated control
// message (more descriptors than the buffer holds) is reported as EPROTO.
ssize_t receive(int fd, void* buffer, size_t size, std::vector<UniqueFd>& fds) {
  // Aligned for cmsghdr because the CMSG macros read headers directly out of this buffer.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFrameDescriptors)];
  iovec iov{buffer, size};
  msghdr header{};
  header.msg_iov = &iov;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = ::recvmsg(fd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return n;
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      // cmsg_len covers the control header as well, so that is taken off first: with 4-byte ints,
      // 12 bytes of payload are 3 descriptors.
      size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      const int* received = reinterpret_cast<const int*>(CMSG_DATA(c));
      // Each descriptor gets an owner before the truncation check below, so those that did arrive
      // are closed with the vector when the message is refused.
      for (size_t i = 0; i < count; ++i) fds.emplace_back(received[i]);
    }
  }
  if (header.msg_flags & MSG_CTRUNC) {
    errno = EPROTO;
    return -1;
  }
  return n;
}

}  // namespace

namespace detail {

ssize_t sendWithDescriptors(int fd, const void* bytes, size_t size,
                            const std::vector<Descriptor>& descriptors) {
  iovec iov{const_cast<void*>(bytes), size};
  return sendWithDescriptors(fd, &iov, 1, descriptors);
}

// Sends as much as the socket takes now, without blocking or raising SIGPIPE, and returns the byte
// count or -1 with errno. The control buffer has room for kMaxFrameDescriptors descriptors; a
// caller must not pass more.
ssize_t sendWithDescriptors(int fd, const iovec* parts, size_t count,
                            const std::vector<Descriptor>& descriptors) {
  msghdr header{};
  header.msg_iov = const_cast<iovec*>(parts);
  header.msg_iovlen = count;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFrameDescriptors)];
  if (!descriptors.empty()) {
    size_t length = sizeof(int) * descriptors.size();
    header.msg_control = control;
    header.msg_controllen = CMSG_SPACE(length);
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(length);
    int* out = reinterpret_cast<int*>(CMSG_DATA(c));
    for (size_t i = 0; i < descriptors.size(); ++i) out[i] = descriptors[i].get();
  }
  ssize_t n;
  do {
    n = ::sendmsg(fd, &header, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t receiveWithDescriptors(int fd, void* buffer, size_t size, std::vector<UniqueFd>& fds) {
  return receive(fd, buffer, size, fds);
}

const platform::log::Handle& log() {
  static const auto& handle = platform::log::handle("com.lumaro.platform", "ipc");
  return handle;
}

platform::dispatch::Queue defaultQueue() {
  static platform::dispatch::Queue queue =
      platform::dispatch::Queue::serial("com.lumaro.zyphlink.default");
  return queue;
}

std::string encodeBody(const Value& value, bool* ok) {
  auto result = platform::encodeBinary(value);
  if (ok) *ok = result.ok();
  return std::move(result.bytes);
}

// Scopes nest: the previous connection is kept here and put back by the destructor, so a handler
// run inside another one leaves the outer handler's current connection intact.
CurrentConnectionScope::CurrentConnectionScope(std::shared_ptr<Connection> connection)
    : previous(std::exchange(tCurrent, std::move(connection))) {}

CurrentConnectionScope::~CurrentConnectionScope() { tCurrent = std::move(previous); }

}  // namespace detail

// ---- State ---------------------------------------------------------------

Connection::State::State(Kind kind, std::string name) : kind(kind), name(std::move(name)) {}

Connection::State::~State() {
  if (loopId) EventLoop::shared().remove(loopId, socket.get());
}

// Moves the socket and its loop registration out and marks the state unconnected. The caller must
// remove the id from the event loop before it closes the socket, since a closed descriptor number
// may be reused at once.
void Connection::State::detachSocketLocked(UniqueFd& socketOut, uint64_t& idOut) {
  socketOut = std::move(socket);
  idOut = std::exchange(loopId, 0);
  watched = 0;
  connected = false;
  handshaking = false;
}

// Brings the event mask in line with the state; needed after a change to outgoing, readingPaused
// or handshaking. Write readiness is asked for only while data waits, because an idle socket is
// nearly always writable. During the handshake queued frames do not count, as this socket is not
// the one they will travel on.
void Connection::State::updateWatchLocked() {
  if (!loopId) return;
  uint32_t mask = EPOLLRDHUP;
  if (handshaking) {
    mask |= EPOLLIN;
  } else {
    if (!readingPaused) mask |= EPOLLIN;
    if (!outgoing.empty()) mask |= EPOLLOUT;
  }
  if (mask != watched) {
    watched = mask;
    EventLoop::shared().modify(loopId, socket.get(), mask);
  }
}

// Opens the socket for a service or starts the handshake for an endpoint, and registers it with
// the event loop. On failure it changes no connection flag: the caller, which holds the mutex, has
// to unlock and then call fail().
bool Connection::State::connectLocked(std::string& error) {
  if (kind == Kind::Service) {
    std::string path = Listener::socketPath(name).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating NUL must fit too: with the 108-byte sun_path of Linux, a path of 107
    // characters is accepted and one of 108 refused.
    if (path.size() >= sizeof address.sun_path) {
      error = "socket path too long: " + path;
      return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
      error = std::string("socket: ") + std::strerror(errno);
      return false;
    }
    // Connecting waits only while the service's backlog is full, and at
    // most kConnectTimeout for a service that stopped accepting.
    timeval limit{kConnectTimeoutSeconds, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int rc;
    do {
      rc = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    // A zero timeval removes the limit again; it was meant for connect() alone.
    timeval none{0, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    if (rc != 0) {
      error = "no such service (" + std::string(std::strerror(errno)) + ")";
      return false;
    }
    setNonBlocking(fd.get());
    peer = PeerIdentity::fromSocket(fd.get());
    socket = std::move(fd);
    connected = true;
  } else if (kind == Kind::Endpoint) {
    // Hand one end of a fresh pair to the anonymous listener, which answers
    // on it with the stream socket of the connection (so each side reads
    // the other's credentials from a socket the other made).
    int pair[2];
    if (!endpoint.valid() ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
      error = "endpoint not usable";
      return false;
    }
    UniqueFd mine(pair[0]);
    std::vector<Descriptor> theirs{Descriptor(UniqueFd(pair[1]))};
    // Descriptors travel as ancillary data, which a stream socket needs at least one ordinary byte
    // to carry.
    char request = 'c';
    if (detail::sendWithDescriptors(endpoint.descriptor().get(), &request, 1, theirs) != 1) {
      error = "the endpoint's listener is gone";
      return false;
    }
    socket = std::move(mine);
    // Not connected yet: frames sent from now on collect in outgoing until handleHandshake() has
    // the real stream socket and flushes them.
    handshaking = true;
  } else {
    // An adopted or peer connection was handed its socket and has no address to connect to again.
    error = "connection closed";
    return false;
  }
  // Keeps resume() from connecting a second time; after an interruption the next sendFrame()
  // reconnects instead.
  everConnected = true;
  // A fresh decoder, so that half a frame left from an earlier socket is not joined to the bytes
  // of the new one.
  decoder = FrameDecoder(maxFrameSize);
  watched = EPOLLIN | EPOLLRDHUP;
  loopId = EventLoop::shared().add(socket.get(), watched, weak_from_this());
  updateWatchLocked();
  return true;
}

// Writes queued frames until the queue is empty or the socket is full. False means a real send
// error, after which the caller must call fail() without the mutex. While unconnected it does
// nothing and reports success.
bool Connection::State::flushLocked(std::string& error) {
  if (!connected) return true;
  while (!outgoing.empty()) {
    Outgoing& front = outgoing.front();
    static const std::vector<Descriptor> kNone;
    iovec parts[2];
    size_t count = 0;
    if (front.offset < front.header.size())
      parts[count++] = {front.header.data() + front.offset, front.header.size() - front.offset};
    // The offset runs over header and body as one stretch. With a 24-byte header, a 100-byte body
    // and 40 bytes already sent, the header part is skipped, bodyOffset is 16 and 84 bytes remain.
    size_t bodyOffset = front.offset > front.header.size() ? front.offset - front.header.size() : 0;
    if (bodyOffset < front.body.size())
      parts[count++] = {front.body.data() + bodyOffset, front.body.size() - bodyOffset};
    // Descriptors go with the first bytes of their frame. Sending them again with a later part
    // would hand the peer duplicates; after EAGAIN at offset 0 they have not left yet and go with
    // the retry.
    ssize_t n = detail::sendWithDescriptors(socket.get(), parts, count,
                                            front.offset == 0 ? front.descriptors : kNone);
    if (n < 0) {
      // The rest stays queued; updateWatchLocked() below then asks for EPOLLOUT, and
      // handleEvents() continues from the stored offset.
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      error = std::string("send failed (") + std::strerror(errno) + ")";
      return false;
    }
    front.offset += size_t(n);
    if (front.offset == front.size()) {
      // A frame counts with its full size until its last byte is sent, so a partly sent one still
      // weighs fully against maxOutgoingBytes.
      outgoingBytes -= front.size();
      outgoing.pop_front();
    }
  }
  updateWatchLocked();
  return true;
}

namespace {

// The connections whose delivery the calling thread runs now, innermost
// first (a waiter in sendWithReplySync may run another inside one).
struct RunFrame {
  // The frames live on the stack of runItem() and are linked outwards, so nested deliveries need
  // no allocation.
  const Connection::State* state;
  const RunFrame* outer;
};
thread_local const RunFrame* tRunning = nullptr;

// Searches the whole chain, not just the innermost delivery: a wait for this connection would also
// deadlock from a handler further out on the same stack.
bool runningHere(const Connection::State* state) {
  for (const RunFrame* frame = tRunning; frame; frame = frame->outer)
    if (frame->state == state) return true;
  return false;
}

}  // namespace

platform::dispatch::Queue Connection::State::queueOfLocked(const InboxItem& item) const {
  return item.queue ? *item.queue : *queue;
}

// Appends an item and, when it is the head and may run, adds its task to posts. The caller must
// hand posts to post() after unlocking, because a task may run in place and locks this mutex
// itself.
void Connection::State::enqueueLocked(InboxItem item, Posts& posts) {
  if (!queue) queue = detail::defaultQueue();
  inboxBytes += item.bytes;
  inbox.push_back(std::move(item));
  scheduleLocked(posts);
  if ((inbox.size() > kMaxInbox || inboxBytes > kMaxInboxBytes) && !readingPaused) {
    readingPaused = true;
    updateWatchLocked();
  }
}

void Connection::State::deliver(InboxItem item) {
  Posts posts;
  {
    std::lock_guard lock(mutex);
    enqueueLocked(std::move(item), posts);
  }
  post(posts);
  // A thread blocked in a synchronous request may hold the very queue this item needs, so it is
  // woken to look at the inbox.
  detail::notifySyncWaiters();
}

void Connection::State::post(Posts& posts) {
  // From a handler on the I/O thread the task may run right there when its
  // queue is idle (see EventLoop::post): it takes the head all the same.
  for (auto& [queue, task] : posts) EventLoop::shared().post(queue, std::move(task));
  posts.clear();
}

// Keeps at most one valid task outstanding, for the head of the inbox, which preserves the order
// in which items start. The ticket ties the task to that head; raising it elsewhere turns an older
// task into a no-op.
void Connection::State::scheduleLocked(Posts& posts) {
  if (headPosted || suspendCount > 0 || inbox.empty()) return;
  // Nothing runs after the final event: it waits for what started before it.
  if (inbox.front().final && running > 0) return;
  headPosted = true;
  const uint64_t mine = ++ticket;
  platform::dispatch::Queue target = queueOfLocked(inbox.front());
  // A weak reference, so a task still waiting in a queue does not keep a released connection's
  // state alive.
  posts.emplace_back(target, [weak = weak_from_this(), mine, target] {
    if (auto state = weak.lock()) state->runHead(mine, target);
  });
}

// Removes the head if it may start here. With a queue given, that queue must be the item's own;
// with null, the calling thread must hold the item's queue. A refused head stays in place for
// scheduleLocked() to post again.
bool Connection::State::takeHeadLocked(const platform::dispatch::Queue* here, InboxItem& item) {
  if (suspendCount > 0 || inbox.empty()) return false;
  if (inbox.front().final && running > 0) return false;
  platform::dispatch::Queue target = queueOfLocked(inbox.front());
  // The target queue may have been changed by setTargetQueue() since the task was posted; the item
  // then belongs to another queue and must not run on this one.
  if (here ? !(target == *here) : !target.holdsCallingThread()) return false;
  item = std::move(inbox.front());
  inbox.pop_front();
  inboxBytes -= item.bytes;
  if (readingPaused && inbox.size() < kMaxInbox / 2 && inboxBytes < kMaxInboxBytes / 2) {
    readingPaused = false;
    updateWatchLocked();
  }
  // After a silent end the item still passes through the counters but calls nothing.
  if (silenced) item.run = nullptr;
  // Raised under the same lock that removes the item, so endAndWait() cannot see an empty inbox
  // and no delivery running while this one is about to start.
  ++running;
  return true;
}

// Runs an item taken by takeHeadLocked(), without the mutex, so that a handler can send on or
// cancel its own connection. It must follow each successful take, since it lowers the running
// count again.
void Connection::State::runItem(InboxItem& item) {
  {
    const RunFrame frame{this, tRunning};
    tRunning = &frame;
    // Done by a destructor so that the chain is also restored if the item throws; otherwise
    // tRunning would point into a dead stack frame.
    struct Restore {
      const RunFrame* outer;
      ~Restore() { tRunning = outer; }
    } restore{frame.outer};
    if (item.run) item.run();
    item.run = nullptr;  // what it captured goes before a waiting owner goes on
  }
  Posts posts;
  {
    std::lock_guard lock(mutex);
    if (--running == 0) quiet.notify_all();
    scheduleLocked(posts);  // the final event waits for this one
  }
  post(posts);
}

void Connection::State::runHead(uint64_t mine, const platform::dispatch::Queue& here) {
  Posts posts;
  InboxItem item;
  bool taken;
  {
    std::lock_guard lock(mutex);
    // serveOneHere() may have run this head already, or endAndWait() dropped it; both raise the
    // ticket. Going on would clear headPosted for a newer task and let two be outstanding.
    if (!headPosted || mine != ticket) return;  // the head was taken or changed meanwhile
    headPosted = false;
    taken = takeHeadLocked(&here, item);
    // The next delivery may start on its own queue now; one for this queue
    // waits behind this task there.
    scheduleLocked(posts);
  }
  post(posts);
  if (taken) runItem(item);
}

// Lets a thread that holds the target queue run the head itself instead of waiting for a task that
// cannot start there. Returns false when the head may not run on this thread or the inbox is
// empty.
bool Connection::State::serveOneHere() {
  Posts posts;
  InboxItem item;
  {
    std::lock_guard lock(mutex);
    if (!takeHeadLocked(nullptr, item)) return false;
    headPosted = false;  // a task posted for this head finds another ticket
    ++ticket;
    scheduleLocked(posts);
  }
  post(posts);
  runItem(item);
  return true;
}

// Second half of cancelAndWait(), called after fail() has queued the final event. The locals
// declared ahead of the lock take over handlers, items and the retained connection, so their
// destructors, which may run foreign code, do not run under the mutex.
void Connection::State::endAndWait() {
  std::deque<InboxItem> dropped;
  EventHandler oldHandler;
  std::function<void()> oldInvalidation, oldInterruption;
  std::shared_ptr<ExportedObject> oldObject;
  std::shared_ptr<Connection> retained;
  Posts posts;
  std::unique_lock lock(mutex);
  // Inside a delivery of this connection, on a thread that holds its target
  // queue (at any depth), or while suspended, nothing queued could run
  // before the caller returns: it is dropped, the final event included, and
  // the handlers are let go now, without a wait.
  const bool here = runningHere(this) || (queue && queue->holdsCallingThread()) ||
                    suspendCount > 0;
  if (here) {
    silenced = true;
    dropped = std::move(inbox);
    inbox.clear();
    inboxBytes = 0;
    headPosted = false;
    ++ticket;
    oldHandler = std::move(handler);
    oldInvalidation = std::move(invalidationHandler);
    oldInterruption = std::move(interruptionHandler);
    oldObject = std::move(exportedObject);
    // A moved-from std::function has an unspecified value, so each handler is emptied explicitly.
    handler = nullptr;
    invalidationHandler = nullptr;
    interruptionHandler = nullptr;
    retained = std::move(retain);
    // An owner already waiting elsewhere waits for no final event now.
    quiet.notify_all();
  } else {
    // Replies for a queue of their own that have not started are dropped;
    // what is left runs on the target queue, the final event last.
    const bool headWasReply = !inbox.empty() && inbox.front().queue &&
                              queue && !(*inbox.front().queue == *queue);
    for (auto it = inbox.begin(); it != inbox.end();) {
      if (it->queue && !(queue && *it->queue == *queue)) {
        inboxBytes -= it->bytes;
        dropped.push_back(std::move(*it));
        it = inbox.erase(it);
      } else {
        ++it;
      }
    }
    // The outstanding task belonged to a reply that has just been dropped. Under a new ticket it
    // does nothing, and scheduleLocked() can post one for the new head on its own queue.
    if (headWasReply && headPosted) {
      headPosted = false;
      ++ticket;
    }
    scheduleLocked(posts);
    // Posting may run the task on this thread, which would lock the mutex again, so it is released
    // for that moment.
    if (!posts.empty()) {
      lock.unlock();
      post(posts);
      lock.lock();
    }
    if (auto hook = detail::testHooks().beforeEndWait.load()) hook();
    // The final event alone is not enough: finalRan is set while that item still runs, and running
    // drops to 0 after its captures are gone. The silenced flag ends the wait when another caller
    // dropped the final event.
    quiet.wait(lock, [&] { return running == 0 && (finalRan || silenced); });
  }
  silenced = true;
  lock.unlock();
  // Released outside the lock: they may hold the last references.
}

// The common path for an interruption, an end or a cancel: detaches the socket, drops unsent data,
// fails the waiting requests and queues the event for the handlers. Must be called without the
// mutex. Interrupted leaves the state usable for a later sendFrame(); Invalid is permanent.
void Connection::State::fail(ConnectionError error, std::string detail, bool byCancel) {
  UniqueFd oldSocket;
  uint64_t oldId = 0;
  Posts posts;
  std::shared_ptr<Connection> release;
  {
    std::lock_guard lock(mutex);
    // A cancel always counts, also on a connection the peer already ended.
    if (byCancel) cancelled = true;
    // Makes the end happen once: when a cancel and a peer's close meet, the first to get here
    // queues the final event and the second adds nothing.
    if (invalid) return;
    bool final = error == ConnectionError::Invalid;
    if (!final && !connected && !handshaking) return;  // already interrupted
    detachSocketLocked(oldSocket, oldId);
    outgoing.clear();
    outgoingBytes = 0;
    readingPaused = false;
    if (final) invalid = true;
    if (!queue) queue = detail::defaultQueue();
    // The errors of the waiting requests and the final event join the one
    // sequence behind whatever was decoded before the failure.
    auto waiting = std::move(pending);
    // Emptied at once, so a late reply finds no entry and a request is not answered twice.
    pending.clear();
    for (auto& [serial, entry] : waiting) {
      if (entry.slot) {
        // A synchronous caller gets its error straight into the slot on its stack, without an
        // inbox item, and is woken at the end of this method.
        entry.slot->done = true;
        entry.slot->error = error;
        entry.slot->detail = detail;
        continue;
      }
      InboxItem item;
      item.run = [complete = std::move(entry.complete), error, detail] {
        complete(std::nullopt, error, detail);
      };
      item.queue = std::move(entry.replyQueue);
      enqueueLocked(std::move(item), posts);
    }
    InboxItem last;
    // Marks the item that has to wait for running deliveries. After an interruption more may
    // follow, so that event is an ordinary item.
    last.final = final;
    // Holds the state strongly, so the event can still be delivered after the Connection object is
    // gone; owner.lock() then gives null as the current connection.
    last.run = [self = shared_from_this(), error, detail, final] {
          EventHandler eventHandler;
          std::function<void()> extra;
          std::shared_ptr<Connection> connection;
          {
            std::lock_guard lock(self->mutex);
            // Copied under the lock and called without it, so a handler may replace handlers or
            // send from inside the call.
            eventHandler = self->handler;
            extra = final ? self->invalidationHandler : self->interruptionHandler;
            connection = self->owner.lock();
          }
          {
            detail::CurrentConnectionScope scope(connection);
            if (eventHandler) eventHandler(Event::ofError(error, detail));
            if (extra) extra();
          }
          if (final) {
            std::shared_ptr<Connection> retained;
            EventHandler oldHandler;
            std::function<void()> oldInvalidation, oldInterruption;
            std::shared_ptr<ExportedObject> oldObject;
            {
              std::lock_guard lock(self->mutex);
              // Handlers often capture their own connection, and the exported object may hold it
              // too. Letting all of them go after the final event breaks such cycles.
              oldHandler = std::move(self->handler);
              oldInvalidation = std::move(self->invalidationHandler);
              oldInterruption = std::move(self->interruptionHandler);
              oldObject = std::move(self->exportedObject);
              retained = std::move(self->retain);
              self->finalRan = true;
            }
            self->quiet.notify_all();
            // Released outside the lock: they may hold the last reference.
          }
        };
    enqueueLocked(std::move(last), posts);
    // A suspended connection delivers nothing now; let it go when nobody
    // else holds it.
    if (final && suspendCount > 0) release = std::move(retain);
  }
  // The loop lets go of the descriptor before it is closed, or it could act on an unrelated file
  // that got the same number.
  if (oldId) EventLoop::shared().remove(oldId, oldSocket.get());
  oldSocket.reset();
  post(posts);
  detail::notifySyncWaiters();
}

// Tells the event handler of an error without ending anything: socket, waiting requests and later
// messages are left as they are. The notice takes its turn in the inbox and is dropped if the
// connection is cancelled before then.
void Connection::State::deliverNotice(ConnectionError error, std::string detail) {
  {
    std::lock_guard lock(mutex);
    if (invalid) return;
    if (!queue) queue = detail::defaultQueue();
  }
  InboxItem item;
  item.run = [self = shared_from_this(), error, detail = std::move(detail)] {
    EventHandler eventHandler;
    std::shared_ptr<Connection> connection;
    {
      std::lock_guard lock(self->mutex);
      if (self->cancelled) return;
      eventHandler = self->handler;
      connection = self->owner.lock();
    }
    if (!eventHandler) return;
    detail::CurrentConnectionScope scope(connection);
    eventHandler(Event::ofError(error, detail));
  };
  deliver(std::move(item));
}

void Connection::State::close() {
  // The owner is gone: its handlers hear nothing more; replies still
  // awaited fail (their handlers do run).
  EventHandler oldHandler;
  std::function<void()> oldInvalidation, oldInterruption;
  {
    std::lock_guard lock(mutex);
    oldHandler = std::move(handler);
    oldInvalidation = std::move(invalidationHandler);
    oldInterruption = std::move(interruptionHandler);
    handler = nullptr;
    invalidationHandler = nullptr;
    interruptionHandler = nullptr;
  }
  // Passed as a cancel, so messages and calls still queued are skipped when their turn comes,
  // while the completions of failed requests go through.
  fail(ConnectionError::Invalid, "connection released", true);
  // Nobody can resume it any more: what waits in a suspended inbox (which
  // holds this state) is dropped.
  std::deque<InboxItem> dropped;
  {
    std::lock_guard lock(mutex);
    if (suspendCount > 0) {
      dropped = std::move(inbox);
      inbox.clear();
      inboxBytes = 0;
      headPosted = false;
      ++ticket;
    }
  }
}

// Queues one frame and writes what the socket takes, connecting first if there is no socket. With
// an entry the frame asks for a reply, and a failure is reported through that entry as well as by
// the result. True means queued or sent, not that the peer has read it.
bool Connection::State::sendFrame(Frame frame, std::vector<Descriptor> descriptors,
                                  std::optional<Pending> entry, uint64_t* serialOut) {
  std::string bytes;
  std::string failure;
  bool dropConnection = false;
  {
    std::unique_lock lock(mutex);
    // Answers the entry of a frame that was not queued: a slot is filled at once, a completion
    // goes through the inbox on its reply queue, so it does not run inside the caller's
    // sendWithReply().
    auto refuse = [&](ConnectionError error, const std::string& why) {
      if (!entry) return;
      if (entry->slot) {
        entry->slot->done = true;
        entry->slot->error = error;
        entry->slot->detail = why;
        return;
      }
      InboxItem item;
      item.run = [complete = std::move(entry->complete), error, why] {
        complete(std::nullopt, error, why);
      };
      item.queue = std::move(entry->replyQueue);
      Posts posts;
      enqueueLocked(std::move(item), posts);
      // The mutex is still held, so these tasks are queued with async(); State::post() may run one
      // in place, and it would lock the mutex again.
      for (auto& [target, task] : posts) target.async(std::move(task));
    };
    if (cancelled || invalid) {
      refuse(ConnectionError::Invalid, "connection invalid");
      return false;
    }
    // Reached on a first send before resume() and on the first send after a service was
    // interrupted.
    if (!connected && !handshaking) {
      if (!connectLocked(failure)) {
        refuse(ConnectionError::Invalid, failure);
        // fail() locks the same mutex, so it has to be free by now.
        lock.unlock();
        fail(ConnectionError::Invalid, failure, false);
        return false;
      }
    }
    // A frame without an entry keeps the serial it came with. The serial is the key under which
    // handleFrame() finds the entry when the reply names it in replyTo.
    if (entry) {
      frame.serial = nextSerial++;
      frame.flags |= kFrameExpectsReply;
    }
    std::string encodeError;
    // Kinds and descriptors are read in step by the receiver, so a list of another length is
    // replaced by one Plain for each descriptor.
    if (frame.descriptorKinds.size() != descriptors.size())
      frame.descriptorKinds.assign(descriptors.size(), DescriptorKind::Plain);
    // Checked before anything is queued: a frame that cannot be encoded fails alone and the
    // connection stays up.
    if (!encodeFrameHeader(frame, maxFrameSize, bytes, &encodeError)) {
      detail::log().error("zyphlink: message not sent on %{public}s: %{public}s", name.c_str(),
                          encodeError.c_str());
      refuse(ConnectionError::Invalid, encodeError);
      return false;
    }
    if (serialOut) *serialOut = frame.serial;
    // Registered ahead of the flush, so that when sending fails, fail() finds the entry among the
    // pending ones and answers it.
    if (entry) pending.emplace(frame.serial, std::move(*entry));
    outgoingBytes += bytes.size() + frame.body.size();
    outgoing.push_back({std::move(bytes), std::move(frame.body), 0, std::move(descriptors)});
    // The new frame is already counted. With a limit of 1000 bytes and 900 unsent, a 200-byte
    // frame makes 1100 and drops the connection without a further attempt to send.
    if (outgoingBytes > maxOutgoingBytes) {
      failure = "peer is not reading (outgoing queue full)";
      dropConnection = true;
    } else if (!flushLocked(failure)) {
      dropConnection = true;
    }
  }
  if (dropConnection) {
    // A service can be connected again by the next send, so losing it is an interruption; for the
    // other kinds the loss is final.
    fail(kind == Kind::Service ? ConnectionError::Interrupted : ConnectionError::Invalid,
         failure, false);
    if (failure.starts_with("peer is not reading")) {
      detail::log().error("zyphlink: dropping %{public}s: %{public}s", name.c_str(),
                          failure.c_str());
    }
  }
  return !dropConnection;
}

// Called with the epoll events of the socket. Writing comes first, and a failed write ends the
// handling, since fail() has then detached the socket.
void Connection::State::handleEvents(uint32_t events) {
  bool handshake;
  {
    std::lock_guard lock(mutex);
    handshake = handshaking;
  }
  if (handshake) {
    handleHandshake();
    return;
  }
  if (events & EPOLLOUT) {
    std::string failure;
    bool ok;
    {
      std::lock_guard lock(mutex);
      ok = flushLocked(failure);
    }
    if (!ok) {
      fail(kind == Kind::Service ? ConnectionError::Interrupted : ConnectionError::Invalid,
           failure, false);
      return;
    }
  }
  // Hang-ups and errors are also handled by reading: bytes the peer sent before closing are still
  // taken, and the end shows as a read of 0 or an error.
  if (events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)) readSome();
}

// Takes the listener's answer to connectLocked()'s request: exactly one byte with one descriptor,
// which must be a Unix stream socket. That descriptor replaces the handshake socket. Anything else
// ends the connection.
void Connection::State::handleHandshake() {
  int fd;
  {
    std::lock_guard lock(mutex);
    fd = socket.get();
  }
  char byte;
  std::vector<UniqueFd> fds;
  ssize_t n = receive(fd, &byte, 1, fds);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  int domain = 0, type = 0;
  socklen_t length = sizeof domain;
  bool good = n == 1 && fds.size() == 1 &&
              ::getsockopt(fds[0].get(), SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0 &&
              domain == AF_UNIX &&
              (length = sizeof type,
               ::getsockopt(fds[0].get(), SOL_SOCKET, SO_TYPE, &type, &length) == 0) &&
              type == SOCK_STREAM;
  if (!good) {
    fail(ConnectionError::Invalid, "the endpoint's listener refused the connection", false);
    return;
  }
  std::string failure;
  bool ok;
  {
    std::lock_guard lock(mutex);
    // The connection may have been cancelled while the answer was read; the received socket then
    // closes with fds.
    if (!handshaking) return;
    UniqueFd old;
    uint64_t oldId;
    detachSocketLocked(old, oldId);
    EventLoop::shared().remove(oldId, old.get());  // on the loop thread: no wait
    setNonBlocking(fds[0].get());
    // Read from the new socket, not from the pair made here, whose credentials would be this
    // process's own.
    peer = PeerIdentity::fromSocket(fds[0].get());
    socket = std::move(fds[0]);
    connected = true;
    watched = EPOLLIN | EPOLLRDHUP;
    loopId = EventLoop::shared().add(socket.get(), watched, weak_from_this());
    // Sends what callers queued during the handshake, in their order, and sets the watch for
    // whatever remains.
    ok = flushLocked(failure);
  }
  if (!ok) fail(ConnectionError::Invalid, failure, false);
}

// Reads and handles frames for at most 16 rounds of 64 KiB, 1 MiB in a call, so a busy peer cannot
// keep the thread for good. The loop id taken at the start identifies the socket; once it differs,
// the socket was detached or replaced and this reader stops.
void Connection::State::readSome() {
  static thread_local std::vector<uint8_t> buffer(kReadBufferSize);
  uint64_t id;
  {
    std::lock_guard lock(mutex);
    if (!connected) return;
    id = loopId;
  }
  ConnectionError endError =
      kind == Kind::Service ? ConnectionError::Interrupted : ConnectionError::Invalid;
  for (int round = 0; round < 16; ++round) {
    std::vector<UniqueFd> fds;
    std::vector<Frame> frames;
    ssize_t n;
    int readError = 0;
    bool ok = true;
    bool idle;
    std::string decodeError;
    {
      // Read and decode under the lock, once the socket is known to be the
      // one this reader took: another thread may fail the connection (a
      // caller waiting in sendWithReplySync reads it too) and close the
      // socket, whose number may then name another descriptor of this
      // process, or connect again and reset the decoder.
      std::lock_guard lock(mutex);
      if (loopId != id || !connected) return;
      n = receive(socket.get(), buffer.data(), buffer.size(), fds);
      if (n < 0) readError = errno;
      if (n > 0) {
        // setMaxFrameSize() may have changed the limit since the last read.
        decoder.setMaxFrameSize(maxFrameSize);
        // Added before the bytes they arrived with, so that frames completed by feed() can claim
        // them.
        if (!fds.empty()) decoder.addDescriptors(std::move(fds));
        ok = decoder.feed(buffer.data(), size_t(n), frames);
        if (!ok) decodeError = decoder.error();
      }
      idle = decoder.idle();
    }
    if (n < 0) {
      if (readError == EAGAIN || readError == EWOULDBLOCK) return;
      if (readError == EPROTO) {
        fail(ConnectionError::Invalid, "too many descriptors in one message", false);
        return;
      }
      n = 0;  // reset by the peer: handled as its end
    }
    // An idle decoder holds no partial frame, which tells an orderly close from one in the middle
    // of a message.
    if (n == 0) {
      fail(endError, idle ? "peer closed the connection" : "peer closed mid-message", false);
      return;
    }
    for (auto& frame : frames) {
      handleFrame(std::move(frame));
      std::lock_guard lock(mutex);
      if (loopId != id) return;  // failed or replaced while handling
    }
    // Checked after the loop above, so intact frames decoded ahead of the malformed one are still
    // handled.
    if (!ok) {
      detail::log().error("zyphlink: malformed frame on %{public}s: %{public}s", name.c_str(),
                          decodeError.c_str());
      fail(ConnectionError::Invalid, "malformed message (" + decodeError + ")", false);
      return;
    }
    {
      std::lock_guard lock(mutex);
      // Handling the frames may have filled the inbox past its limit; what is left in the socket
      // then waits until takeHeadLocked() resumes reading.
      if (readingPaused || loopId != id) return;
    }
    // A short read emptied the socket; the loop reports more when it comes.
    if (size_t(n) < buffer.size()) return;
  }
}

// Sorts one decoded frame: replies go to the request that waits for them, messages and calls into
// the inbox, control frames are answered right here. Runs without the mutex, as fail(), deliver()
// and sendFrame() lock it themselves.
void Connection::State::handleFrame(Frame frame) {
  auto self = shared_from_this();
  if (frame.replyTo != 0) {
    std::optional<Pending> entry;
    {
      std::lock_guard lock(mutex);
      auto it = pending.find(frame.replyTo);
      // A reply counts only if its kind matches the request's; otherwise it is ignored and the
      // entry keeps waiting for a proper one.
      if (it == pending.end() || it->second.kind != frame.kind) return;  // unknown reply
      entry = std::move(it->second);
      pending.erase(it);
      if (entry->slot) {
        entry->slot->reply = std::move(frame);
        entry->slot->done = true;
      }
    }
    if (entry->slot) {
      detail::notifySyncWaiters();
      return;
    }
    InboxItem item;
    // Shared so that the callable stays copyable, which a Frame with its move-only descriptors
    // would not be.
    item.run = [complete = std::move(entry->complete),
                reply = std::make_shared<Frame>(std::move(frame))]() mutable {
      complete(std::move(*reply), ConnectionError::Invalid, {});
    };
    item.queue = std::move(entry->replyQueue);
    deliver(std::move(item));
    return;
  }
  switch (frame.kind) {
    case FrameKind::Message: {
      // Decoded before queueing, so a malformed body ends the connection right away and its error
      // takes its place in the sequence.
      auto decoded = platform::decodeBinary(frame.body, {.maxBytes = maxFrameSize});
      if (!decoded.ok() || !decoded.value.isDictionary()) {
        fail(ConnectionError::Invalid,
             "malformed message (" + (decoded.ok() ? "not a dictionary" : decoded.error) + ")",
             false);
        return;
      }
      Message message(std::move(*decoded.value.mutableDictionary()));
      std::vector<Message::Attachment> attachments;
      for (size_t i = 0; i < frame.descriptors.size(); ++i)
        attachments.push_back({Descriptor(std::move(frame.descriptors[i])),
                               frame.descriptorKinds[i] == DescriptorKind::Endpoint});
      message.setAttachments(std::move(attachments));
      message.setReceived(frame.serial, frame.expectsReply());
      InboxItem item;
      // The encoded size stands for the message in inboxBytes and is taken off again when the item
      // leaves the inbox.
      item.bytes = frame.body.size();
      item.run = [self, message = std::move(message)] {
        EventHandler eventHandler;
        std::shared_ptr<Connection> connection;
        {
          std::lock_guard lock(self->mutex);
          // Its reply could reach nobody: a message that awaits one is
          // dropped once the connection has ended (and, when the owner
          // asked, every message still queued then).
          if (self->cancelled ||
              (self->invalid && (message.expectsReply() || self->dropQueuedOnEnd)))
            return;
          eventHandler = self->handler;
          connection = self->owner.lock();
        }
        if (!eventHandler) return;
        detail::CurrentConnectionScope scope(connection);
        eventHandler(Event::ofMessage(message));
      };
      deliver(std::move(item));
      return;
    }
    // The call stays encoded here and is left to dispatchCall() on the target queue. It follows
    // the same rule as a message about what is dropped after the end.
    case FrameKind::Invoke: {
      InboxItem item;
      item.bytes = frame.body.size();
      auto shared = std::make_shared<Frame>(std::move(frame));
      item.run = [self, shared] {
        {
          std::lock_guard lock(self->mutex);
          if (self->cancelled ||
              (self->invalid && (shared->expectsReply() || self->dropQueuedOnEnd)))
            return;
        }
        detail::dispatchCall(self, std::move(*shared));
      };
      deliver(std::move(item));
      return;
    }
    case FrameKind::Control: {
      auto decoded = platform::decodeBinary(frame.body, {.maxBytes = maxFrameSize});
      if (!decoded.ok()) {
        fail(ConnectionError::Invalid, "malformed control message", false);
        return;
      }
      // Unknown control events are ignored without an acknowledgement, even when one was asked
      // for.
      if (decoded.value["event"].stringValue() != "termination-imminent") return;
      std::shared_ptr<Listener> owner;
      uid_t sender;
      {
        std::lock_guard lock(mutex);
        owner = listener.lock();
        // Without a known peer the uid becomes -1 and not 0, which would pass as root below.
        sender = peer ? peer->uid() : uid_t(-1);
      }
      // Only the platform (root) or the service's own user may ask.
      bool allowed = sender == 0 || sender == ::geteuid();
      if (!allowed)
        detail::log().error("zyphlink: termination request from uid %d refused", int(sender));
      else if (owner)
        detail::terminationImminentFromPeer(owner, this);
      // Both outcomes are acknowledged; "refused" in the body is what requestTerminationImminent()
      // looks for. The acknowledgement is sent after the listener has been told.
      if (frame.expectsReply()) {
        Frame ack;
        ack.kind = FrameKind::Control;
        ack.replyTo = frame.serial;
        Value body = Value::emptyDictionary();
        if (!allowed) body.set("refused", Value("not allowed"));
        bool ok;
        ack.body = detail::encodeBody(body, &ok);
        sendFrame(std::move(ack), {});
      }
      return;
    }
  }
}

// ---- Connection ----------------------------------------------------------

namespace {

// A connection to the service's control socket; to the service's own socket
// when it has none (a socket handed over without its control socket).
std::shared_ptr<Connection> controlConnection(const std::string& serviceName) {
  const std::string path = Listener::controlSocketPath(serviceName).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that does not fit is no error here; it leads to the service's own socket below.
  if (path.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int rc;
    do {
      rc = fd ? ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) : -1;
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
      auto connection = Connection::adopt(std::move(fd), serviceName);
      connection->setEventHandler([](const Event&) {});
      connection->resume();
      return connection;
    }
  }
  return Connection::toService(serviceName);
}

}  // namespace

// Sends the control event and blocks until it is acknowledged or the connection fails. False with
// a reason in error when there was no answer or the service refused.
bool requestTerminationImminent(const std::string& serviceName, std::string* error) {
  auto connection = controlConnection(serviceName);
  Frame frame;
  frame.kind = FrameKind::Control;
  bool ok;
  frame.body = detail::encodeBody(Value(Dictionary{{"event", Value("termination-imminent")}}), &ok);
  SyncSlot slot;
  std::optional<Connection::State::Pending> entry{Connection::State::Pending{}};
  entry->kind = FrameKind::Control;
  // The slot lives on this stack, so the function must not leave before waitServing() has seen it
  // filled. A failed send fills it too, which is why the result of sendFrame() is not checked.
  entry->slot = &slot;
  connection->state()->sendFrame(std::move(frame), {}, std::move(entry));
  detail::waitServing(connection->state(), slot);
  connection->cancel();
  if (!slot.reply) {
    if (error) *error = slot.detail.empty() ? "no answer" : slot.detail;
    return false;
  }
  auto answer = platform::decodeBinary(slot.reply->body);
  if (answer.value.find("refused")) {
    if (error) *error = "refused by the service";
    return false;
  }
  return true;
}

namespace detail {

// Common constructor of all kinds. With a socket the state is connected and watched at once;
// without one it connects on resume() or on the first send. An identity passed in takes precedence
// over the one read from the socket.
std::shared_ptr<Connection> makeConnection(Connection::State::Kind kind, UniqueFd socket,
                                           std::optional<PeerIdentity> identity, std::string name,
                                           std::weak_ptr<Listener> listener) {
  auto state = std::make_shared<Connection::State>(kind, std::move(name));
  auto connection = std::make_shared<Connection>(state);
  // A weak back reference: the Connection owns its State, and a strong one would keep both alive
  // for good.
  state->owner = connection;
  state->listener = std::move(listener);
  if (socket) {
    setNonBlocking(socket.get());
    if (!identity) identity = PeerIdentity::fromSocket(socket.get());
    std::lock_guard lock(state->mutex);
    state->peer = std::move(identity);
    state->socket = std::move(socket);
    state->connected = true;
    state->everConnected = true;
    state->watched = EPOLLIN | EPOLLRDHUP;
    state->loopId = EventLoop::shared().add(state->socket.get(), state->watched, state);
  }
  registerConnection(state);
  return connection;
}

}  // namespace detail

Connection::Connection(std::shared_ptr<State> state) : fState(std::move(state)) {}

Connection::~Connection() { fState->close(); }

std::shared_ptr<Connection> Connection::toService(std::string serviceName) {
  return detail::makeConnection(State::Kind::Service, {}, std::nullopt, std::move(serviceName), {});
}

std::shared_ptr<Connection> Connection::toEndpoint(const Endpoint& endpoint) {
  auto connection =
      detail::makeConnection(State::Kind::Endpoint, {}, std::nullopt, "endpoint", {});
  std::lock_guard lock(connection->fState->mutex);
  connection->fState->endpoint = endpoint;
  return connection;
}

std::shared_ptr<Connection> Connection::adopt(UniqueFd socket, std::string name) {
  return detail::makeConnection(State::Kind::Adopted, std::move(socket), std::nullopt,
                                std::move(name), {});
}

// Deliveries not yet started move to the new queue: a task already posted to the old one finds
// that the queues differ, leaves the item and posts it anew.
void Connection::setTargetQueue(platform::dispatch::Queue queue) {
  std::lock_guard lock(fState->mutex);
  fState->queue = std::move(queue);
}

void Connection::setEventHandler(EventHandler handler) {
  std::lock_guard lock(fState->mutex);
  fState->handler = std::move(handler);
}

void Connection::setInvalidationHandler(std::function<void()> handler) {
  std::lock_guard lock(fState->mutex);
  fState->invalidationHandler = std::move(handler);
}

void Connection::setInterruptionHandler(std::function<void()> handler) {
  std::lock_guard lock(fState->mutex);
  fState->interruptionHandler = std::move(handler);
}

// Undoes one suspend(); after two suspends the second resume starts delivery, and a surplus call
// does nothing. The first effective call also connects a service or endpoint, so an unreachable
// one is reported through the handlers without any send.
void Connection::resume() {
  std::string failure;
  bool connectFailed = false;
  State::Posts posts;
  {
    std::lock_guard lock(fState->mutex);
    if (fState->suspendCount == 0) return;
    if (--fState->suspendCount > 0) return;
    if (!fState->queue) fState->queue = detail::defaultQueue();
    // A peer connection keeps itself alive until its final event has been
    // delivered (a daemon need not hold it); the caller owns the others.
    if (fState->kind == State::Kind::Peer && !fState->retain) fState->retain = shared_from_this();
    if (!fState->invalid && !fState->cancelled && !fState->everConnected &&
        (fState->kind == State::Kind::Service || fState->kind == State::Kind::Endpoint)) {
      connectFailed = !fState->connectLocked(failure);
    }
    fState->scheduleLocked(posts);
  }
  State::post(posts);
  // Reported after unlocking. By now delivery is on, so the error arrives as the final event on
  // the target queue.
  if (connectFailed) fState->fail(ConnectionError::Invalid, failure, false);
}

// Holds back deliveries that have not started; one already running goes on. The socket is still
// read until the inbox reaches its limits.
void Connection::suspend() {
  std::lock_guard lock(fState->mutex);
  ++fState->suspendCount;
}

// Returns without waiting; the handlers hear of it later through the final event on their queue.
void Connection::cancel() { fState->fail(ConnectionError::Invalid, "cancelled", true); }

void Connection::cancelAndWait() {
  auto state = fState;  // the wait may release the last handle of this object
  state->fail(ConnectionError::Invalid, "cancelled", true);
  state->endAndWait();
}

// Sends a message without waiting for an answer. A message made as a reply carries the serial of
// its request, which goes into replyTo. False when it cannot be encoded, is refused or the
// connection drops.
bool Connection::send(Message message) {
  Frame frame;
  frame.kind = FrameKind::Message;
  frame.replyTo = message.replySerial();
  bool ok;
  frame.body = detail::encodeBody(Value(message.dictionary()), &ok);
  if (!ok) return false;
  std::vector<Descriptor> descriptors;
  for (const auto& attachment : message.attachments()) {
    descriptors.push_back(attachment.descriptor);
    frame.descriptorKinds.push_back(attachment.endpoint ? DescriptorKind::Endpoint
                                                        : DescriptorKind::Plain);
  }
  return fState->sendFrame(std::move(frame), std::move(descriptors));
}

namespace {

// Turns the outcome of a request into an event. A malformed reply becomes an error for that
// request alone, whereas handleFrame() ends the connection over a malformed message.
Event replyEvent(std::optional<Frame> reply, ConnectionError error, const std::string& detail,
                 size_t maxFrameSize) {
  if (!reply) return Event::ofError(error, detail);
  auto decoded = platform::decodeBinary(reply->body, {.maxBytes = maxFrameSize});
  if (!decoded.ok() || !decoded.value.isDictionary())
    return Event::ofError(ConnectionError::Invalid, "malformed reply");
  Message message(std::move(*decoded.value.mutableDictionary()));
  std::vector<Message::Attachment> attachments;
  for (size_t i = 0; i < reply->descriptors.size(); ++i)
    attachments.push_back({Descriptor(std::move(reply->descriptors[i])),
                           reply->descriptorKinds[i] == DescriptorKind::Endpoint});
  message.setAttachments(std::move(attachments));
  return Event::ofMessage(std::move(message));
}

// Encodes the body and fills descriptors and descriptorKinds in step; sendFrame() would reset the
// kinds to Plain if their counts differed. When ok comes back false the frame must not be sent.
Frame messageFrame(const Message& message, std::vector<Descriptor>& descriptors, bool& ok) {
  Frame frame;
  frame.kind = FrameKind::Message;
  frame.body = detail::encodeBody(Value(message.dictionary()), &ok);
  for (const auto& attachment : message.attachments()) {
    descriptors.push_back(attachment.descriptor);
    frame.descriptorKinds.push_back(attachment.endpoint ? DescriptorKind::Endpoint
                                                        : DescriptorKind::Plain);
  }
  return frame;
}

}  // namespace

void Connection::sendWithReply(Message message, std::function<void(const Event&)> handler,
                               std::optional<platform::dispatch::Queue> replyQueue) {
  std::vector<Descriptor> descriptors;
  bool ok;
  Frame frame = messageFrame(message, descriptors, ok);
  size_t maxFrameSize;
  {
    std::lock_guard lock(fState->mutex);
    maxFrameSize = fState->maxFrameSize;
  }
  std::optional<State::Pending> entry{State::Pending{}};
  entry->kind = FrameKind::Message;
  // Without a reply queue the completion runs on the connection's target queue, in sequence with
  // its messages.
  if (replyQueue) entry->replyQueue = std::make_shared<platform::dispatch::Queue>(*replyQueue);
  // The weak reference keeps a waiting request from holding its connection open; after a release
  // the handler still runs, with an error and no current connection.
  entry->complete = [handler = std::move(handler), maxFrameSize, weak = weak_from_this()](
                       std::optional<Frame> reply, ConnectionError error,
                       const std::string& detail) {
    detail::CurrentConnectionScope scope(weak.lock());
    if (handler) handler(replyEvent(std::move(reply), error, detail, maxFrameSize));
  };
  if (!ok) {
    // The one case where the handler runs on the calling thread, before this method returns.
    entry->complete(std::nullopt, ConnectionError::Invalid, "message cannot be encoded");
    return;
  }
  fState->sendFrame(std::move(frame), std::move(descriptors), std::move(entry));
}

// Blocks until the reply or an error is in the slot. Meanwhile the thread may run other deliveries
// of queues it holds, so a caller on the target queue must expect its own handlers to run inside
// this call.
Event Connection::sendWithReplySync(Message message) {
  std::vector<Descriptor> descriptors;
  bool ok;
  Frame frame = messageFrame(message, descriptors, ok);
  if (!ok) return Event::ofError(ConnectionError::Invalid, "message cannot be encoded");
  SyncSlot slot;
  std::optional<State::Pending> entry{State::Pending{}};
  entry->kind = FrameKind::Message;
  entry->slot = &slot;
  fState->sendFrame(std::move(frame), std::move(descriptors), std::move(entry));
  detail::waitServing(fState, slot);
  size_t maxFrameSize;
  {
    std::lock_guard lock(fState->mutex);
    maxFrameSize = fState->maxFrameSize;
  }
  return replyEvent(std::move(slot.reply), slot.error, slot.detail, maxFrameSize);
}

void Connection::setExportedInterface(Interface interface) {
  std::lock_guard lock(fState->mutex);
  fState->exportedInterface = std::make_shared<const Interface>(std::move(interface));
}

void Connection::setExportedObject(std::shared_ptr<ExportedObject> object) {
  std::lock_guard lock(fState->mutex);
  fState->exportedObject = std::move(object);
}

void Connection::setRemoteInterface(Interface interface) {
  std::lock_guard lock(fState->mutex);
  fState->remoteInterface = std::make_shared<const Interface>(std::move(interface));
}

// shared_from_this() requires that the Connection is owned by a shared_ptr, as those from the
// factory functions are.
Proxy Connection::remoteObjectProxy(ErrorHandler errorHandler) {
  return Proxy(shared_from_this(), std::move(errorHandler), false);
}

Proxy Connection::synchronousRemoteObjectProxy(ErrorHandler errorHandler) {
  return Proxy(shared_from_this(), std::move(errorHandler), true);
}

std::shared_ptr<Connection> Connection::current() { return tCurrent; }

std::optional<PeerIdentity> Connection::peerIdentity() const {
  std::lock_guard lock(fState->mutex);
  return fState->peer;
}

pid_t Connection::processIdentifier() const {
  auto identity = peerIdentity();
  return identity ? identity->pid() : 0;
}

uid_t Connection::userIdentifier() const {
  auto identity = peerIdentity();
  // An unknown peer gives -1, because 0 would read as root.
  return identity ? identity->uid() : uid_t(-1);
}

gid_t Connection::groupIdentifier() const {
  auto identity = peerIdentity();
  return identity ? identity->gid() : gid_t(-1);
}

AuditToken Connection::auditToken() const {
  auto identity = peerIdentity();
  return identity ? identity->auditToken() : AuditToken{};
}

// Adopted and endpoint connections have a name for logs and description(), but give an empty
// string here. The reference is valid as long as the connection's state.
const std::string& Connection::serviceName() const {
  static const std::string kNone;
  return fState->kind == State::Kind::Service || fState->kind == State::Kind::Peer ? fState->name
                                                                                  : kNone;
}

std::shared_ptr<Listener> Connection::listener() const {
  std::lock_guard lock(fState->mutex);
  return fState->listener.lock();
}

// Clamped between the size of a bare header and the fixed upper limit: 0 becomes kFrameHeaderSize.
// It applies to frames sent or read from now on, and to the decoding of their bodies.
void Connection::setMaxFrameSize(size_t bytes) {
  std::lock_guard lock(fState->mutex);
  fState->maxFrameSize = std::min(std::max(bytes, kFrameHeaderSize), kMaxFrameSizeLimit);
}

// Concerns queued messages and calls that expect no reply; those that expect one are dropped after
// the end in either case.
void Connection::setDropsQueuedMessagesOnEnd(bool drop) {
  std::lock_guard lock(fState->mutex);
  fState->dropQueuedOnEnd = drop;
}

// Compared when the next frame is queued, so lowering it below the present backlog does not drop
// the connection by itself.
void Connection::setMaxOutgoingBytes(size_t bytes) {
  std::lock_guard lock(fState->mutex);
  fState->maxOutgoingBytes = bytes;
}

size_t Connection::outgoingBytes() const {
  std::lock_guard lock(fState->mutex);
  return fState->outgoingBytes;
}

// True after this side cancelled or released the connection. An end caused by the peer or by an
// error sets invalid alone, so isInvalid() can be true while this is false.
bool Connection::isCancelled() const {
  std::lock_guard lock(fState->mutex);
  return fState->cancelled;
}

bool Connection::isInvalid() const {
  std::lock_guard lock(fState->mutex);
  return fState->invalid;
}

std::string Connection::description() const {
  std::lock_guard lock(fState->mutex);
  std::string text = "<connection " + fState->name;
  if (fState->peer) text += " pid " + std::to_string(fState->peer->pid());
  if (fState->invalid) text += " invalid";
  return text + ">";
}

}  // namespace platform::ipc
