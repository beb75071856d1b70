/*
 * Builds the events handlers receive, renders them as log text, and converts Error to and from a
 * dictionary. Each factory sets type and the fields that go with it; the others keep their
 * defaults, so check type before reading them.
 */
#include "platform/ipc/Event.h"

#include "platform/ipc/Error.h"

namespace platform::ipc {

const char* connectionErrorName(ConnectionError error) {
  switch (error) {
    case ConnectionError::Interrupted: return "connection interrupted";
    case ConnectionError::Invalid: return "connection invalid";
    case ConnectionError::TerminationImminent: return "termination imminent";
  }
  // Reached only by a value that matches no enumerator, such as one cast from an integer.
  return "unknown error";
}

std::string Event::description() const {
  switch (type) {
    case Type::Connection: return "new connection";
    case Type::Message: return "dictionary";
    case Type::Error: {
      std::string text = connectionErrorName(error);
      // Interrupted with detail "peer left" gives "connection interrupted: peer left"; an empty
      // detail adds no colon.
      if (!errorDetail.empty()) text += ": " + errorDetail;
      return text;
    }
  }
  return {};
}

Event Event::ofMessage(Message message) {
  Event event;
  event.type = Type::Message;
  event.message = std::move(message);
  return event;
}

Event Event::ofConnection(std::shared_ptr<platform::ipc::Connection> connection) {
  Event event;
  event.type = Type::Connection;
  event.connection = std::move(connection);
  return event;
}

Event Event::ofError(ConnectionError error, std::string detail) {
  Event event;
  event.type = Type::Error;
  event.error = error;
  event.errorDetail = std::move(detail);
  return event;
}

Value Error::toValue() const {
  // fromValue reads these same three keys, so rename a key in both.
  return Value(Dictionary{{"domain", Value(domain)}, {"code", Value(code)},
                          {"description", Value(description)}});
}

Error Error::fromValue(const Value& value) {
  return Error{value["domain"].stringValue(), value["code"].int64Value(),
               value["description"].stringValue()};
}

Error makeError(int64_t code, std::string description) {
  return Error{kErrorDomain, code, std::move(description)};
}

}  // namespace platform::ipc
