#include "platform/ipc/Listener.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <thread>

#include "platform/ipc/ConnectionState.h"
#include "platform/root/Root.h"

namespace platform::ipc {

using detail::EventLoop;

struct Listener::State : detail::Source, std::enable_shared_from_this<Listener::State> {
  // Wakes the listener for connections on its control socket.
  struct ControlSource : detail::Source {
    std::weak_ptr<State> listener;
    void handleEvents(uint32_t) override {
      if (auto state = listener.lock()) state->acceptControl();
    }
  };

  explicit State(std::string name) : name(std::move(name)) {}
  ~State() override {
    if (loopId) EventLoop::shared().remove(loopId, socket.get());
    if (controlLoopId) EventLoop::shared().remove(controlLoopId, controlSocket.get());
    if (!boundPath.empty()) ::unlink(boundPath.c_str());
    if (!controlBoundPath.empty()) ::unlink(controlBoundPath.c_str());
  }

  void handleEvents(uint32_t events) override;
  void acceptNamed();
  void acceptAnonymous();
  // Control connections are served by the layer and never announced: the
  // platform's requests reach a service that admits no new client.
  void acceptControl();
  void announce(std::shared_ptr<Connection> connection);
  void post(std::function<void()> task);
  // Out of descriptors: the pending connection would wake the loop again at
  // once, so stop watching for a moment instead of spinning.
  void pauseAccepting();

  const std::string name;  // "" for an anonymous listener
  std::mutex mutex;
  std::weak_ptr<Listener> owner;
  std::shared_ptr<Listener> retain;
  std::optional<platform::dispatch::Queue> queue;
  EventHandler handler;
  std::function<bool(const std::shared_ptr<Connection>&)> acceptHandler;
  int suspendCount = 1;
  bool cancelled = false;
  bool activated = false;
  UniqueFd socket;         // listening socket, or our end of the endpoint pair
  Descriptor endpointEnd;  // anonymous: the end that endpoints share
  UniqueFd lock;           // named and bound: flock that marks the live listener
  std::string boundPath;
  uint64_t loopId = 0;
  std::vector<std::weak_ptr<Connection>> accepted;
  UniqueFd controlSocket;  // named services: "<name>@control"
  std::string controlBoundPath;
  std::shared_ptr<ControlSource> controlSource;
  uint64_t controlLoopId = 0;
};

namespace {

bool validServiceName(std::string_view name) {
  if (name.empty() || name.size() > 96 || name == "." || name == "..") return false;
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'))
      return false;
  }
  return true;
}

// The descriptors that this process already adopted from the service manager.
std::mutex gAdoptedMutex;
std::set<int> gAdopted;

// The listening socket the service manager handed over for `name`, or -1.
// The protocol: LISTEN_PID is this process, LISTEN_FDS descriptors from 3
// on, LISTEN_FDNAMES their names separated by ':'.
int activatedSocket(const std::string& name, std::string& error, bool exactNameOnly = false) {
  const char* pidText = std::getenv("LISTEN_PID");
  const char* countText = std::getenv("LISTEN_FDS");
  if (!pidText || !countText) return -1;
  if (std::strtoll(pidText, nullptr, 10) != ::getpid()) return -1;
  long count = std::strtol(countText, nullptr, 10);
  if (count <= 0 || count > 64) return -1;
  std::vector<std::string> names;
  if (const char* namesText = std::getenv("LISTEN_FDNAMES")) {
    std::stringstream stream(namesText);
    std::string item;
    while (std::getline(stream, item, ':')) names.push_back(item);
  }
  int chosen = -1;
  for (long i = 0; i < count; ++i)
    if (size_t(i) < names.size() && names[size_t(i)] == name) chosen = int(3 + i);
  if (chosen < 0 && !exactNameOnly && count == 1 && (names.empty() || names[0].empty())) chosen = 3;
  if (chosen < 0) return -1;
  int accepting = 0, domain = 0, type = 0;
  socklen_t length = sizeof(int);
  bool usable = ::getsockopt(chosen, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) == 0 &&
                accepting == 1 &&
                (length = sizeof(int),
                 ::getsockopt(chosen, SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0) &&
                domain == AF_UNIX &&
                (length = sizeof(int),
                 ::getsockopt(chosen, SOL_SOCKET, SO_TYPE, &type, &length) == 0) &&
                type == SOCK_STREAM;
  if (!usable) {
    error = "descriptor " + std::to_string(chosen) + " from the service manager is not a " +
            "listening Unix stream socket";
    return -2;
  }
  std::lock_guard lock(gAdoptedMutex);
  if (!gAdopted.insert(chosen).second) {
    error = "the service manager's socket is already in use";
    return -2;
  }
  ::fcntl(chosen, F_SETFD, FD_CLOEXEC);
  ::fcntl(chosen, F_SETFL, ::fcntl(chosen, F_GETFL, 0) | O_NONBLOCK);
  return chosen;
}

// Creates the runtime directory where missing, each missing folder on the
// way with exactly 0755 whatever the umask (under umask 002 it would come out
// group-writable and be refused below), and refuses one that another user
// could place sockets in.
bool prepareRuntimeDirectory(const std::filesystem::path& directory, std::string& error) {
  std::filesystem::path partial;
  for (const auto& part : directory) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0755) == 0) ::chmod(partial.c_str(), 0755);
  }
  struct stat info{};
  if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "runtime directory " + directory.string() + " is missing";
    return false;
  }
  if ((info.st_uid != 0 && info.st_uid != ::geteuid()) || (info.st_mode & (S_IWGRP | S_IWOTH))) {
    error = "runtime directory " + directory.string() +
            " is not owned by root or is writable by others";
    return false;
  }
  return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool privateFileOfThisUser(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// A new private lock file beside `lockPath` under a temporary name (in
// `temporary`), already locked by this process.
UniqueFd lockedTemporary(const std::string& lockPath, std::string& temporary, std::string& error) {
  temporary = lockPath + ".XXXXXX";
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd || ::fchmod(fd.get(), 0600) != 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    error = "cannot make a new lock beside " + lockPath + " (" + std::strerror(errno) + ")";
    if (fd) ::unlink(temporary.c_str());
    return {};
  }
  return fd;
}

// Takes the lock that marks the live listener of a service: flock on the
// file at `lockPath`. flock is granted on any descriptor, a read-only one
// too, so whoever can open the file can hold the lock and keep the service
// from ever starting. Only this user may open it: it is created 0600 (fchmod
// on the new descriptor, whatever the umask), and an entry at the name that
// is not such a file of this user (another owner, group or other permission
// bits, as older listeners made it, a link, anything but a regular file) is
// replaced by a new one, so whoever holds that one keeps an unlinked file.
// Only root and this user can place an entry in the runtime directory (see
// prepareRuntimeDirectory).
//
// Listeners starting together must never end up holding locks on two
// different files. So the entry examined is never removed by name (another
// listener may have put its own fresh lock there meanwhile): the new lock is
// made under a temporary name and locked first, then swapped with whatever
// is at the name in one step (RENAME_EXCHANGE). What came out is removed
// only if it is the entry examined; anything else (another listener's lock)
// is swapped back until the listener has its own new file again. So the
// file at the name is always one that a live listener holds, or the stale
// entry, and a lock is only ever taken on the file at the name. An invalid descriptor, with the reason in `error`,
// when the lock is held (the service is served) or cannot be made.
UniqueFd takeServiceLock(const std::string& lockPath, std::string& error) {
  // About five seconds: a listener descheduled on a loaded machine while it
  // holds another's file gets that long to swap it back.
  constexpr int kMaxRestoringSwaps = 5000;
  // Each round either takes the lock, fails, or finds the name changed
  // under it; a few rounds are enough unless the entry keeps coming back.
  for (int round = 0; round < 8; ++round) {
    struct stat examined{};
    struct stat named{};
    UniqueFd fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) {
      if (::fchmod(fd.get(), 0600) != 0 || ::fstat(fd.get(), &examined) != 0) {
        error = "cannot set the mode of " + lockPath + " (" + std::strerror(errno) + ")";
        return {};
      }
    } else if (errno == EEXIST) {
      // O_NONBLOCK: opening a FIFO at the name must not wait for a writer.
      fd = UniqueFd(::open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
      if (fd ? ::fstat(fd.get(), &examined) != 0 : ::lstat(lockPath.c_str(), &examined) != 0) {
        if (errno == ENOENT) continue;  // removed meanwhile
        error = "cannot open " + lockPath + " (" + std::strerror(errno) + ")";
        return {};
      }
      if (!fd && S_ISDIR(examined.st_mode)) {
        error = "cannot open " + lockPath + " (a directory)";
        return {};
      }
    } else {
      error = "cannot create " + lockPath + " (" + std::strerror(errno) + ")";
      return {};
    }
    if (fd && privateFileOfThisUser(examined)) {
      if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
          error = "the service is already served by another listener";
        } else {
          error = "cannot lock " + lockPath + " (" + std::strerror(errno) + ")";
        }
        return {};
      }
      // The file locked must still be the one at the name.
      if (::lstat(lockPath.c_str(), &named) == 0 && sameFile(examined, named)) return fd;
      continue;
    }
    fd.reset();
    detail::log().notice("zyphlink: replacing %{public}s: not a private file of this user", lockPath.c_str());
    std::string temporary;
    UniqueFd fresh = lockedTemporary(lockPath, temporary, error);
    if (!fresh) return {};
    struct stat freshInfo{};
    ::fstat(fresh.get(), &freshInfo);
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, lockPath.c_str(), RENAME_EXCHANGE) != 0) {
      const int failure = errno;
      ::unlink(temporary.c_str());
      if (failure == ENOENT) continue;  // the entry went meanwhile
      error = "cannot replace " + lockPath + " (" + std::strerror(failure) + ")";
      return {};
    }
    struct stat out{};
    if (::lstat(temporary.c_str(), &out) == 0 && sameFile(out, examined) && !privateFileOfThisUser(out)) {
      ::unlink(temporary.c_str());
      return fresh;
    }
    // Not what was examined: another listener's lock had taken the name.
    // It goes back, and the next round finds it. Listeners replacing the
    // entry together hand one another's files around: each swaps with the
    // name until its own new file is back under its temporary name (one that
    // holds another listener's file for a while waits for it to act), so every
    // file that came out goes back, and the one left at the name is the lock
    // of the listener that took the entry examined.
    bool restored = false;
    for (int swap = 0; swap < kMaxRestoringSwaps && !restored; ++swap) {
      if (swap > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      restored = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, lockPath.c_str(), RENAME_EXCHANGE) == 0 &&
                 ::lstat(temporary.c_str(), &out) == 0 && sameFile(out, freshInfo);
    }
    if (!restored) {
      // Another listener's file may be under the temporary name: it stays.
      error = "cannot take the lock " + lockPath + ": it keeps being replaced";
      return {};
    }
    ::unlink(temporary.c_str());
  }
  error = "cannot take the lock " + lockPath + ": it keeps being replaced";
  return {};
}

// Binds and listens on `path`, under a temporary name renamed into place once
// it listens, so a client that sees the socket file can connect at once. The
// caller holds the service's lock, so a file left at `path` is stale.
UniqueFd bindListening(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string bindPath = path + ".n";
  if (bindPath.size() >= sizeof address.sun_path) {
    error = "socket path too long: " + path;
    return {};
  }
  std::memcpy(address.sun_path, bindPath.c_str(), bindPath.size() + 1);
  struct stat info{};
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) {
      error = path + " exists and is not a socket";
      return {};
    }
    ::unlink(path.c_str());
  }
  ::unlink(bindPath.c_str());  // left by a listener that ended mid-start
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(bindPath.c_str(), 0666) != 0 || ::listen(fd.get(), SOMAXCONN) != 0 ||
      ::rename(bindPath.c_str(), path.c_str()) != 0) {
    error = std::string("cannot bind ") + path + " (" + std::strerror(errno) + ")";
    ::unlink(bindPath.c_str());
    return {};
  }
  return fd;
}

}  // namespace

std::filesystem::path Listener::controlSocketPath(std::string_view serviceName) {
  // '@' is no character of a service name, so no service binds this path.
  if (!validServiceName(serviceName)) return runtimeDirectory() / ".invalid-service-name";
  return runtimeDirectory() / (std::string(serviceName) + "@control");
}

std::filesystem::path Listener::runtimeDirectory() {
  return platform::rootPath("/var/run/lumaro/ipc");
}

std::filesystem::path Listener::socketPath(std::string_view serviceName) {
  // An invalid name maps to a path no listener binds, so a connection to it
  // simply finds no service.
  if (!validServiceName(serviceName)) return runtimeDirectory() / ".invalid-service-name";
  return runtimeDirectory() / std::string(serviceName);
}

Listener::Listener(std::shared_ptr<State> state) : fState(std::move(state)) {}

Listener::~Listener() {
  std::lock_guard lock(fState->mutex);
  fState->cancelled = true;
}

std::shared_ptr<Listener> Listener::forService(std::string serviceName, std::string* errorOut) {
  std::string error;
  auto failed = [&]() -> std::shared_ptr<Listener> {
    detail::log().error("zyphlink: cannot listen for %{public}s: %{public}s", serviceName.c_str(),
                        error.c_str());
    if (errorOut) *errorOut = error;
    return nullptr;
  };
  if (!validServiceName(serviceName)) {
    error = "invalid service name";
    return failed();
  }
  auto state = std::make_shared<State>(serviceName);
  int activated = activatedSocket(serviceName, error);
  if (activated == -2) return failed();
  if (activated >= 0) {
    state->socket = UniqueFd(activated);
    state->activated = true;
    // A handed-over socket is served under the same lock as a bound one,
    // so a listener started by hand beside it finds the service served
    // (and does not replace its socket).
    auto directory = runtimeDirectory();
    if (!prepareRuntimeDirectory(directory, error)) return failed();
    state->lock = takeServiceLock((directory / serviceName).string() + ".lock", error);
    if (!state->lock) return failed();
    std::string ignored;
    int control = activatedSocket(serviceName + "@control", ignored, true);
    if (control >= 0) state->controlSocket = UniqueFd(control);
  } else {
    auto directory = runtimeDirectory();
    if (!prepareRuntimeDirectory(directory, error)) return failed();
    std::string path = (directory / serviceName).string();
    // The lock marks the live listener, so a stale socket file (its owner
    // ended without removing it) can be told from a served one.
    UniqueFd lockFd = takeServiceLock(path + ".lock", error);
    if (!lockFd) return failed();
    // The control socket first: once the service's socket exists, clients
    // and the platform find both.
    std::string controlPath = controlSocketPath(serviceName).string();
    UniqueFd control = bindListening(controlPath, error);
    if (!control) return failed();
    UniqueFd fd = bindListening(path, error);
    if (!fd) {
      ::unlink(controlPath.c_str());
      return failed();
    }
    state->socket = std::move(fd);
    state->lock = std::move(lockFd);
    state->boundPath = path;
    state->controlSocket = std::move(control);
    state->controlBoundPath = controlPath;
  }
  auto listener = std::make_shared<Listener>(state);
  state->owner = listener;
  return listener;
}

std::shared_ptr<Listener> Listener::anonymous() {
  auto state = std::make_shared<State>("");
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
    state->socket = UniqueFd(pair[0]);
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL, 0) | O_NONBLOCK);
    state->endpointEnd = Descriptor(UniqueFd(pair[1]));
  }
  auto listener = std::make_shared<Listener>(state);
  state->owner = listener;
  return listener;
}

void Listener::State::post(std::function<void()> task) {
  std::optional<platform::dispatch::Queue> target;
  {
    std::lock_guard guard(mutex);
    if (!queue) queue = detail::defaultQueue();
    target = queue;
  }
  target->async(std::move(task));
}

void Listener::State::pauseAccepting() {
  {
    std::lock_guard guard(mutex);
    if (!loopId && !controlLoopId) return;
    if (loopId) EventLoop::shared().modify(loopId, socket.get(), 0);
    if (controlLoopId) EventLoop::shared().modify(controlLoopId, controlSocket.get(), 0);
  }
  detail::log().error("zyphlink: %{public}s cannot accept: out of descriptors", name.c_str());
  platform::dispatch::Queue::global().after(100'000'000, [weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    std::lock_guard guard(self->mutex);
    if (self->cancelled) return;
    if (self->loopId && self->suspendCount == 0)
      EventLoop::shared().modify(self->loopId, self->socket.get(), EPOLLIN);
    if (self->controlLoopId) EventLoop::shared().modify(self->controlLoopId, self->controlSocket.get(), EPOLLIN);
  });
}

void Listener::State::handleEvents(uint32_t) {
  if (name.empty())
    acceptAnonymous();
  else
    acceptNamed();
}

void Listener::State::acceptNamed() {
  int fd;
  {
    std::lock_guard guard(mutex);
    if (cancelled || suspendCount > 0) return;
    fd = socket.get();
  }
  for (int i = 0; i < 64; ++i) {
    int accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (accepted < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        pauseAccepting();
      return;  // EAGAIN
    }
    announce(detail::makeConnection(Connection::State::Kind::Peer, UniqueFd(accepted),
                                    std::nullopt, name, owner));
  }
}

void Listener::State::acceptControl() {
  int fd;
  std::optional<platform::dispatch::Queue> target;
  {
    std::lock_guard guard(mutex);
    if (cancelled) return;
    fd = controlSocket.get();
    target = queue;
  }
  for (int i = 0; i < 64; ++i) {
    int accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (accepted < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
        pauseAccepting();
      return;  // EAGAIN
    }
    // The connection's listener is this one, so its control frames act on
    // this service; it keeps itself alive until the peer goes.
    auto connection = detail::makeConnection(Connection::State::Kind::Peer, UniqueFd(accepted),
                                             std::nullopt, name, owner);
    if (target) connection->setTargetQueue(*target);
    connection->setEventHandler([](const Event&) {});
    connection->resume();
  }
}

void Listener::State::acceptAnonymous() {
  int fd;
  {
    std::lock_guard guard(mutex);
    if (cancelled || suspendCount > 0) return;
    fd = socket.get();
  }
  for (int i = 0; i < 64; ++i) {
    char byte;
    std::vector<UniqueFd> fds;
    ssize_t n = detail::receiveWithDescriptors(fd, &byte, 1, fds);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0 && fds.empty()) {
      if (n < 0 && errno == EPROTO) continue;  // too many descriptors: ignored
      return;
    }
    if (n != 1 || fds.size() != 1) continue;  // not a connection request
    int domain = 0, type = 0;
    socklen_t length = sizeof domain;
    if (::getsockopt(fds[0].get(), SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 ||
        domain != AF_UNIX)
      continue;
    length = sizeof type;
    if (::getsockopt(fds[0].get(), SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
        type != SOCK_STREAM)
      continue;
    // The requester made the socket it sent, so its credentials are the
    // requester's; the stream pair made here carries ours to it.
    auto identity = PeerIdentity::fromSocket(fds[0].get());
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) continue;
    UniqueFd mine(pair[0]);
    std::vector<Descriptor> theirs{Descriptor(UniqueFd(pair[1]))};
    char answer = 's';
    if (detail::sendWithDescriptors(fds[0].get(), &answer, 1, theirs) != 1) continue;
    announce(detail::makeConnection(Connection::State::Kind::Peer, std::move(mine),
                                    std::move(identity), "", owner));
  }
}

void Listener::State::announce(std::shared_ptr<Connection> connection) {
  {
    std::lock_guard guard(mutex);
    std::erase_if(accepted, [](const auto& weak) { return weak.expired(); });
    accepted.push_back(connection);
  }
  post([self = shared_from_this(), connection = std::move(connection)] {
    EventHandler eventHandler;
    std::function<bool(const std::shared_ptr<Connection>&)> accept;
    std::shared_ptr<Listener> listener;
    {
      std::lock_guard guard(self->mutex);
      if (self->cancelled) return;
      eventHandler = self->handler;
      accept = self->acceptHandler;
      listener = self->owner.lock();
    }
    if (accept) {
      if (accept(connection))
        connection->resume();
      else
        connection->cancel();
    } else if (eventHandler) {
      eventHandler(Event::ofConnection(connection));
    }
    // Without a handler, or when the handler kept no reference, the
    // connection goes with this task.
  });
}

void Listener::setTargetQueue(platform::dispatch::Queue queue) {
  std::lock_guard lock(fState->mutex);
  fState->queue = std::move(queue);
}

void Listener::setEventHandler(EventHandler handler) {
  std::lock_guard lock(fState->mutex);
  fState->handler = std::move(handler);
}

void Listener::setAcceptHandler(std::function<bool(const std::shared_ptr<Connection>&)> handler) {
  std::lock_guard lock(fState->mutex);
  fState->acceptHandler = std::move(handler);
}

void Listener::resume() {
  std::lock_guard lock(fState->mutex);
  if (fState->suspendCount == 0 || fState->cancelled) return;
  if (--fState->suspendCount > 0) return;
  if (!fState->queue) fState->queue = detail::defaultQueue();
  if (!fState->retain) fState->retain = shared_from_this();
  if (!fState->socket) return;
  if (fState->loopId == 0)
    fState->loopId = EventLoop::shared().add(fState->socket.get(), EPOLLIN,
                                             std::weak_ptr<State>(fState));
  else
    EventLoop::shared().modify(fState->loopId, fState->socket.get(), EPOLLIN);
  // The control socket is served from the first resume on, also while the
  // listener is later suspended.
  if (fState->controlSocket && fState->controlLoopId == 0) {
    fState->controlSource = std::make_shared<State::ControlSource>();
    fState->controlSource->listener = fState;
    fState->controlLoopId = EventLoop::shared().add(fState->controlSocket.get(), EPOLLIN,
                                                    std::weak_ptr<State::ControlSource>(fState->controlSource));
  }
}

void Listener::suspend() {
  std::lock_guard lock(fState->mutex);
  if (fState->cancelled) return;
  if (++fState->suspendCount == 1 && fState->loopId)
    EventLoop::shared().modify(fState->loopId, fState->socket.get(), 0);
}

void Listener::cancel() {
  UniqueFd socket;
  UniqueFd control;
  uint64_t id;
  uint64_t controlId;
  std::string path;
  std::string controlPath;
  {
    std::lock_guard lock(fState->mutex);
    if (fState->cancelled) return;
    fState->cancelled = true;
    socket = std::move(fState->socket);
    id = std::exchange(fState->loopId, 0);
    path = std::move(fState->boundPath);
    fState->boundPath.clear();
    fState->endpointEnd = Descriptor();
    control = std::move(fState->controlSocket);
    controlId = std::exchange(fState->controlLoopId, 0);
    controlPath = std::move(fState->controlBoundPath);
    fState->controlBoundPath.clear();
  }
  if (id) EventLoop::shared().remove(id, socket.get());
  if (controlId) EventLoop::shared().remove(controlId, control.get());
  if (!path.empty()) ::unlink(path.c_str());
  if (!controlPath.empty()) ::unlink(controlPath.c_str());
  socket.reset();
  control.reset();
  fState->post([state = fState] {
    EventHandler eventHandler;
    std::shared_ptr<Listener> retained;
    {
      std::lock_guard lock(state->mutex);
      eventHandler = std::move(state->handler);
      state->acceptHandler = nullptr;
      retained = std::move(state->retain);
    }
    if (eventHandler) eventHandler(Event::ofError(ConnectionError::Invalid, "listener cancelled"));
  });
}

Endpoint Listener::endpoint() const {
  std::lock_guard lock(fState->mutex);
  return Endpoint(fState->endpointEnd);
}

const std::string& Listener::serviceName() const { return fState->name; }

bool Listener::socketActivated() const { return fState->activated; }

namespace detail {

void terminationImminentFromPeer(const std::shared_ptr<Listener>& listener,
                                 const Connection::State* except) {
  auto& state = listener->state();
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard lock(state->mutex);
    if (state->cancelled) return;
    for (const auto& weak : state->accepted)
      if (auto connection = weak.lock()) connections.push_back(std::move(connection));
  }
  detail::log().notice("zyphlink: termination imminent for %{public}s (%zu connections)",
                       state->name.c_str(), connections.size());
  state->post([state] {
    EventHandler eventHandler;
    {
      std::lock_guard lock(state->mutex);
      if (state->cancelled) return;
      eventHandler = state->handler;
    }
    if (eventHandler) eventHandler(Event::ofError(ConnectionError::TerminationImminent));
  });
  for (const auto& connection : connections) {
    if (connection->state().get() == except) continue;
    connection->state()->deliverNotice(ConnectionError::TerminationImminent, {});
  }
}

}  // namespace detail

void Listener::deliverTerminationImminent() {
  detail::terminationImminentFromPeer(shared_from_this(), nullptr);
}

}  // namespace platform::ipc
