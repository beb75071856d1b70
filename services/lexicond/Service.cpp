#include "services/lexicond/Service.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/log/Log.h"
#include "services/lexicond/PreferenceCommands.h"

namespace {

const platform::log::Handle& defaultLog() { return platform::log::handle("", ""); }

using CommandHandler = bool (*)(const platform::ipc::Message&, platform::ipc::Message*);

// Tested in this order; a command matches when it begins with the name.
struct Command {
  std::string_view name;
  CommandHandler handler;
};
constexpr Command kCommands[] = {
    {"read_preference", ReadSharedPreference},
    {"update_preference", UpdateSharedPreference},
    {"sync_preference", SynchronizeSharedPreference},
};

CommandHandler handlerFor(const std::string& command) {
  for (const auto& entry : kCommands) {
    if (std::string_view(command).starts_with(entry.name)) return entry.handler;
  }
  return nullptr;
}

}  // namespace

void lexicond_new_connection(const std::shared_ptr<platform::ipc::Connection>& connection) {
  if (!connection) return;
  if (connection->userIdentifier() != ::geteuid()) {
    defaultLog().error("lexicond refusing peer %d of user %u", int(connection->processIdentifier()),
                       unsigned(connection->userIdentifier()));
    connection->cancel();
    return;
  }
  // A resumed peer connection keeps itself alive until it is over, so the
  // handler holds it weakly (no cycle) and answers on it while it lives.
  std::weak_ptr<platform::ipc::Connection> weak = connection;
  connection->setEventHandler([weak](const platform::ipc::Event& event) {
    if (auto peer = weak.lock()) lexicond_peer_event_handler(peer, event);
  });
  connection->resume();
}

void lexicond_peer_event_handler(const std::shared_ptr<platform::ipc::Connection>& connection,
                                 const platform::ipc::Event& event) {
  if (event.isError()) return;
  if (!event.isMessage()) {
    // A peer connection delivers only dictionaries and errors; whatever else
    // arrives ends this connection, never the service.
    defaultLog().fault("lexicond_peer_event_handler: unexpected event type, dropping the connection");
    connection->cancel();
    return;
  }
  std::optional<platform::ipc::Message> reply = event.message.createReply();
  const std::string* command = event.message.string("command");
  CommandHandler handler = command ? handlerFor(*command) : nullptr;
  if (!handler) return;
  bool send = handler(event.message, reply ? &*reply : nullptr);
  if (send && reply) connection->send(std::move(*reply));
}
