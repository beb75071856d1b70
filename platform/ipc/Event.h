#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ipc/Message.h"

namespace platform::ipc {

class Connection;

// The errors a connection or listener reports to its event handler.
enum class ConnectionError : uint8_t {
  // The peer went away but the connection may be used again: a connection
  // to a named service whose service ended (the next send reconnects).
  Interrupted,
  // The connection is over: the peer went away for good, the connection was
  // cancelled, the service does not exist, or the peer broke the protocol
  // (malformed or oversized frame) or stopped reading. Always the last
  // event of a connection.
  Invalid,
  // The platform asks the service to get ready to end. The connection stays
  // usable.
  TerminationImminent,
};

const char* connectionErrorName(ConnectionError error);

// What an event handler receives: a new connection (listeners only), a
// dictionary message, or an error. Copyable.
struct Event {
  enum class Type : uint8_t { Connection, Message, Error };

  Type type = Type::Message;
  std::shared_ptr<platform::ipc::Connection> connection;  // Type::Connection
  Message message;                                        // Type::Message
  ConnectionError error = ConnectionError::Invalid;       // Type::Error
  std::string errorDetail;                                // why, for logs

  bool isConnection() const { return type == Type::Connection; }
  bool isMessage() const { return type == Type::Message; }
  bool isError() const { return type == Type::Error; }
  bool isError(ConnectionError kind) const { return isError() && error == kind; }
  // A text for logs: "connection invalid: peer closed the connection".
  std::string description() const;

  static Event ofMessage(Message message);
  static Event ofConnection(std::shared_ptr<platform::ipc::Connection> connection);
  static Event ofError(ConnectionError error, std::string detail = {});
};

using EventHandler = std::function<void(const Event&)>;

}  // namespace platform::ipc
