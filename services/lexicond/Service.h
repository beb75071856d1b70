#pragma once

#include <memory>

#include "platform/ipc/Connection.h"
#include "platform/ipc/Event.h"

// The service "com.orvane.lexicond": reads, writes and synchronises the
// dictionary framework's shared preferences for peers of the same user.

inline constexpr const char* kLexicondServiceName = "com.orvane.lexicond";

// Runs on the service's connection queue for every new peer. A peer of
// another user is refused (the preference domain is per user): the
// connection is cancelled. Otherwise installs lexicond_peer_event_handler
// (which keeps the connection to answer on it) and resumes it.
void lexicond_new_connection(const std::shared_ptr<platform::ipc::Connection>& connection);

// Handles one event of a peer connection, on the connection's queue: errors
// are ignored; a dictionary runs the command it names ("read_preference",
// "update_preference", "sync_preference", matched by prefix) and sends the
// reply when the handler asks for it. Anything else drops that connection.
void lexicond_peer_event_handler(const std::shared_ptr<platform::ipc::Connection>& connection,
                                 const platform::ipc::Event& event);
