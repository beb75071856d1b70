#pragma once

#include <memory>

#include "platform/ipc/Connection.h"

namespace tallyrunner {

// Admits the service's clients. Only a client whose entitlement
// "com.orvane.private.kwx-service" is the boolean true is accepted: its
// connection gets the remote-evaluator interface, a new ObrinRLDZyphlink as
// exported object and a serial queue of its own, on which its requests run
// one after another; across all connections at most
// kMaxConcurrentEvaluations requests evaluate at once, the others wait on
// their queue. Runs on the listener's queue.
class ServiceDelegate {
 public:
  // True when the connection is accepted (the listener then resumes it);
  // false refuses it (the listener cancels it).
  bool shouldAcceptNewConnection(const std::shared_ptr<platform::ipc::Connection>& connection) const;
};

}  // namespace tallyrunner
