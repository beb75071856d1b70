/*
 * Serves an event stream as a local service: subscribe() listens under the stream's name, and each
 * accepted connection gets an exported object whose postEvent: passes the event and its sender to
 * the subscriber's handler.
 */
#include "fonts/glyphd/Platform/EventStream.h"

#include "platform/ipc/SecurityTask.h"

namespace glyphd::events {

const platform::ipc::Interface& eventStreamInterface() {
  static const platform::ipc::Interface interface = [] {
    platform::ipc::Interface i("EventStreamProtocol");
    i.method("postEvent:", {platform::ipc::types::kDictionary | platform::ipc::types::kPropertyList}, {});
    return i;
  }();
  return interface;
}

std::shared_ptr<platform::ipc::Listener> subscribe(const std::string& stream, platform::dispatch::Queue queue,
                                                   EventHandler handler) {
  auto listener = platform::ipc::Listener::forService(stream);
  if (!listener) return nullptr;
  // One handler serves all connections, so any state it holds is common to them rather than copied
  // for each.
  auto shared = std::make_shared<EventHandler>(std::move(handler));
  listener->setAcceptHandler([queue, shared](const std::shared_ptr<platform::ipc::Connection>& connection) {
    auto object = std::make_shared<platform::ipc::ExportedObject>();
    object->implement("postEvent:", [shared](const platform::ipc::Call& call) {
      // Taken from the connection's audit token on each call, not from anything the event itself
      // says.
      auto task = platform::ipc::SecurityTask::create(call.connection()->auditToken());
      std::string sender = task ? task->signingIdentifier() : std::string();
      (*shared)(call[0].value().dictionaryValue(), sender);
      // Sent after the handler returns, so the reply also tells the sender that the event was
      // handled.
      call.reply({});
    });
    connection->setTargetQueue(queue);
    connection->setExportedInterface(eventStreamInterface());
    connection->setExportedObject(object);
    connection->setEventHandler([](const platform::ipc::Event&) {});
    connection->resume();
    return true;
  });
  listener->resume();
  return listener;
}

}  // namespace glyphd::events
