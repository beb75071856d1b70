#pragma once

// The local IPC layer of the system (Zyphlink): named services over
// Unix-domain stream sockets, dictionary messages and remote objects, with
// the peer's identity taken by the kernel.
//
//   Listener     a named service ("<root>/var/run/lumaro/ipc/<name>", or the
//                socket the service manager hands over) or an anonymous one
//   Connection   messages, replies, events on a target queue, remote objects
//   Message      a dictionary of platform values and passed descriptors
//   Interface, ExportedObject, Call, Proxy   remote objects
//   Endpoint     the address of an anonymous listener, sent inside messages
//   PeerIdentity, AuditToken                 who the peer is (kernel's word)
//   IdentityRegistry, SecurityTask           signing identifiers and
//                entitlements ("<root>/etc/lumaro/identities/*.json")
//
// A daemon's usual shape:
//
//   auto queue = platform::dispatch::Queue::serial("com.orvane.exampled");
//   auto listener = platform::ipc::Listener::forService("com.orvane.exampled");
//   listener->setTargetQueue(queue);
//   listener->setEventHandler([&](const platform::ipc::Event& event) {
//     if (!event.isConnection()) return;
//     auto task = platform::ipc::SecurityTask::create(event.connection->auditToken());
//     if (!task || !task->hasBooleanEntitlement("com.orvane.exampled")) return;  // refused
//     event.connection->setTargetQueue(queue);
//     event.connection->setEventHandler(...);
//     event.connection->resume();
//   });
//   listener->resume();

#include <functional>
#include <memory>
#include <string>

#include "platform/ipc/Connection.h"
#include "platform/ipc/Endpoint.h"
#include "platform/ipc/Error.h"
#include "platform/ipc/Event.h"
#include "platform/ipc/Interface.h"
#include "platform/ipc/Listener.h"
#include "platform/ipc/Message.h"
#include "platform/ipc/PeerIdentity.h"
#include "platform/ipc/SecurityTask.h"

namespace platform::ipc {

// The main of a service written as plain functions around one handler:
// listens for `serviceName`, calls `newConnection` (on the service's serial
// queue "<serviceName>.connections") with every new peer connection, which
// the handler sets up and resumes, and then runs the main run loop for ever.
// Returns only when the listener cannot be made (the reason is logged), with
// a non-zero status.
int serviceMain(const std::string& serviceName,
                std::function<void(const std::shared_ptr<Connection>&)> newConnection);

}  // namespace platform::ipc
