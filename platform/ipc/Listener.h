#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dispatch/Queue.h"
#include "platform/ipc/Connection.h"
#include "platform/ipc/Endpoint.h"
#include "platform/ipc/Event.h"

namespace platform::ipc {

// The listener of a named service, or an anonymous listener reached through
// endpoints.
//
// A named service's socket is "<root>/var/run/lumaro/ipc/<service name>"
// under the system root (platform::rootPath), in a runtime directory that the
// layer creates with mode 0755 and refuses when it is group- or
// world-writable or owned by another user than root or this process. When
// the process was started by the service manager with the socket handed over
// (LISTEN_PID is this process and LISTEN_FDS counts descriptors from 3 on,
// LISTEN_FDNAMES naming them), the listener adopts the descriptor named after
// the service, or the only one when there is one without a name; otherwise
// it binds the socket itself (replacing a stale socket file, but refusing
// while another live listener serves the name).
//
// Beside the service's socket the listener serves a control socket,
// "<name>@control" (adopted from the service manager under that name, or
// bound with the service's). The layer itself serves its connections: they
// carry only the platform's requests (termination imminent) and never reach
// the handlers, so such a request arrives also at a service that admits no
// new client.
//
// Events reach the event handler on the target queue: Type::Connection with
// each new peer connection (suspended: set its handlers and resume it, or
// drop it to refuse it), and errors (TerminationImminent, and Invalid once
// cancelled). The accept handler is the delegate form of the same: return
// true to keep the connection (the handler resumes it), false to refuse it
// (it is cancelled).
//
// Lifetime and threads as for Connection: a resumed listener keeps itself
// alive until cancel(); every member may be called from any thread.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  struct State;  // implementation (Listener.cpp)

  // The listener of a named service, or nullptr (with the reason in
  // `error` and the log) when its socket cannot be bound or adopted.
  static std::shared_ptr<Listener> forService(std::string serviceName,
                                              std::string* error = nullptr);
  // A listener without a name; peers reach it through endpoint().
  static std::shared_ptr<Listener> anonymous();

  // Where a named service's socket lives under the current system root.
  static std::filesystem::path runtimeDirectory();
  static std::filesystem::path socketPath(std::string_view serviceName);
  static std::filesystem::path controlSocketPath(std::string_view serviceName);

  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  void setTargetQueue(platform::dispatch::Queue queue);
  void setEventHandler(EventHandler handler);
  void setAcceptHandler(std::function<bool(const std::shared_ptr<Connection>&)> handler);

  void resume();
  void suspend();
  // Stops listening (a bound socket file is removed) and delivers Invalid.
  // Connections already accepted are not affected.
  void cancel();

  // The endpoint of an anonymous listener (invalid for a named one).
  Endpoint endpoint() const;
  const std::string& serviceName() const;
  // True when the socket came from the service manager.
  bool socketActivated() const;

  // Delivers TerminationImminent to this listener's handler and to every
  // connection it accepted that is still open. This is the platform's
  // control path; a peer with uid 0 or the service's own uid can trigger it
  // remotely (zyphlink-send --termination-imminent). Any thread.
  void deliverTerminationImminent();

  explicit Listener(std::shared_ptr<State> state);
  const std::shared_ptr<State>& state() const { return fState; }

 private:
  std::shared_ptr<State> fState;
};

// The platform's control path, from another process: asks the service's
// listener to deliver TerminationImminent (see deliverTerminationImminent)
// and waits until it has been handed on. The service accepts this from uid 0
// or its own uid only (others are refused and logged).
// False, with the reason in `error`, when the service is missing or refused.
bool requestTerminationImminent(const std::string& serviceName, std::string* error = nullptr);

}  // namespace platform::ipc
