#pragma once

#include "platform/ipc/Descriptor.h"

namespace platform::ipc {

// The address of an anonymous listener (Listener::anonymous()): a value that
// travels inside messages and remote calls (as a descriptor), so a peer can
// connect back with Connection::toEndpoint(). Copies share the descriptor.
// Connecting through an endpoint whose listener has been cancelled fails
// with "connection invalid". Safe to copy between threads.
class Endpoint {
 public:
  Endpoint() = default;
  explicit Endpoint(Descriptor socket) : fSocket(std::move(socket)) {}

  bool valid() const { return fSocket.valid(); }
  explicit operator bool() const { return valid(); }
  const Descriptor& descriptor() const { return fSocket; }

 private:
  Descriptor fSocket;
};

}  // namespace platform::ipc
