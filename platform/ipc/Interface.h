#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ipc/Descriptor.h"
#include "platform/ipc/Endpoint.h"
#include "platform/ipc/Error.h"

// Remote objects: interfaces, exported objects and the calls between them.
namespace platform::ipc {

class Connection;

// Allowed types of an argument, as a mask. An array or dictionary is allowed
// when its kind is in the mask and every element (at any depth) is too. A
// call argument may be null (a missing object, or an invalid descriptor or
// endpoint) only where kNull is in the mask: declare an optional object as
// `types::kString | types::kNull`. A reply block's arguments may always be
// null, as a completion leaves its result or error slot empty.
namespace types {
inline constexpr uint32_t kNull = 1u << 0;
inline constexpr uint32_t kBool = 1u << 1;
inline constexpr uint32_t kInt = 1u << 2;
inline constexpr uint32_t kUInt = 1u << 3;
inline constexpr uint32_t kDouble = 1u << 4;
inline constexpr uint32_t kString = 1u << 5;  // also URLs, as their text
inline constexpr uint32_t kData = 1u << 6;
inline constexpr uint32_t kDate = 1u << 7;
inline constexpr uint32_t kArray = 1u << 8;
inline constexpr uint32_t kDictionary = 1u << 9;
inline constexpr uint32_t kDescriptor = 1u << 10;
inline constexpr uint32_t kEndpoint = 1u << 11;
inline constexpr uint32_t kError = 1u << 12;
// Numbers, booleans included (as the platform's number objects).
inline constexpr uint32_t kNumber = kBool | kInt | kUInt | kDouble;
// The platform's default: any property-list value.
inline constexpr uint32_t kPropertyList =
    kNumber | kString | kData | kDate | kArray | kDictionary;
inline constexpr uint32_t kAny = kPropertyList | kNull | kDescriptor | kEndpoint | kError;
}  // namespace types

// One argument of a call or a reply: a value, a descriptor, an endpoint or
// an error object. Copyable (descriptors are shared).
class Argument {
 public:
  Argument() = default;  // null
  Argument(Value value) : fStorage(std::move(value)) {}
  Argument(const char* text) : fStorage(Value(text)) {}
  Argument(std::string text) : fStorage(Value(std::move(text))) {}
  Argument(Descriptor descriptor) : fStorage(std::move(descriptor)) {}
  Argument(Endpoint endpoint) : fStorage(std::move(endpoint)) {}
  Argument(Error error) : fStorage(std::move(error)) {}

  bool isNull() const;
  bool isValue() const { return std::holds_alternative<Value>(fStorage); }
  bool isDescriptor() const { return std::holds_alternative<Descriptor>(fStorage); }
  bool isEndpoint() const { return std::holds_alternative<Endpoint>(fStorage); }
  bool isError() const { return std::holds_alternative<Error>(fStorage); }

  // The value (a null Value for the other kinds).
  const Value& value() const;
  Descriptor descriptor() const;
  Endpoint endpoint() const;
  // The error, or nullptr.
  const Error* error() const;

  // The mask bit of this argument's kind (types::k...).
  uint32_t typeBit() const;

 private:
  std::variant<Value, Descriptor, Endpoint, Error> fStorage;
};

using Arguments = std::vector<Argument>;

// A named set of methods, each with its argument types and, if it has one,
// the types of its reply block's arguments. Plain copyable data; build it
// once and share it (const) between threads.
class Interface {
 public:
  struct Method {
    std::string name;
    std::vector<uint32_t> arguments;
    bool hasReply = false;
    std::vector<uint32_t> reply;
  };

  explicit Interface(std::string name = {}) : fName(std::move(name)) {}

  // A one-way method (no reply block).
  Interface& method(std::string name, std::vector<uint32_t> arguments);
  // A method with a reply block taking arguments of the given types.
  Interface& method(std::string name, std::vector<uint32_t> arguments,
                    std::vector<uint32_t> reply);
  // Adds every method of another interface (a protocol that adopts others).
  Interface& adopt(const Interface& other);

  const std::string& name() const { return fName; }
  const Method* find(std::string_view method) const;
  const std::vector<Method>& methods() const { return fMethods; }

  enum class Block { Call, Reply };
  // "" when the arguments fit the types, else why not ("argument 1 of
  // checkin: has type string, not allowed"). The count must match exactly;
  // `block` says whether a top-level null needs kNull in its mask (calls) or
  // is always allowed (replies).
  static std::string check(const std::string& method, const std::vector<uint32_t>& types,
                           const Arguments& arguments, Block block = Block::Call);

 private:
  std::string fName;
  std::vector<Method> fMethods;
};

class Call;

// The object a connection exports: an implementation per method name. The
// interface set with Connection::setExportedInterface decides which calls
// reach it; a method of the interface without an implementation is refused
// like one outside it. One object may be exported on many connections;
// implementations run on each connection's target queue.
class ExportedObject {
 public:
  using Implementation = std::function<void(const Call&)>;

  ExportedObject& implement(std::string method, Implementation implementation);
  const Implementation* find(std::string_view method) const;

 private:
  std::unordered_map<std::string, Implementation> fMethods;
};

// One incoming call, as an exported object's implementation sees it.
// Copyable: copies share the reply, so an implementation may keep a copy and
// reply later from any thread. Only the first reply() counts; a call that is
// never replied to leaves the caller waiting (until the connection ends).
class Call {
 public:
  struct State;
  explicit Call(std::shared_ptr<State> state) : fState(std::move(state)) {}

  const std::string& method() const;
  const Arguments& arguments() const;
  // Argument i, or a null argument when out of range.
  const Argument& operator[](size_t index) const;
  // The connection that delivered the call (kept alive by the call).
  const std::shared_ptr<Connection>& connection() const;
  bool hasReply() const;
  // Sends the reply block's arguments. Arguments that do not fit the
  // interface's reply types are not sent; the caller gets an error instead.
  // Any thread.
  void reply(Arguments values) const;

 private:
  std::shared_ptr<State> fState;
};

using ErrorHandler = std::function<void(const Error&)>;
using ReplyHandler = std::function<void(const Arguments&)>;

// Calls the object exported at the other end of a connection, through the
// connection's remote interface. Made by Connection::remoteObjectProxy (the
// reply and error handlers run on the connection's target queue) or
// Connection::synchronousRemoteObjectProxy (call() blocks until the reply
// came or the call failed, and runs the handler on the calling thread before
// it returns; while it waits, calls and messages arriving for the queue it
// runs on are still served, so A -> B -> A call chains complete).
//
// For every call exactly one of the reply handler and the error handler
// runs: the error handler when the call cannot be sent (method not in the
// remote interface, argument types refused), when the remote side refuses
// it, or when the connection is interrupted or invalidated before the
// reply. A one-way method has no reply; its error handler runs only for a
// call that cannot be sent. While a reply handler runs, the current
// connection (Connection::current()) is the one the reply came on. A proxy
// holds its connection (the connection ends when the last proxy and handle
// are gone). Copyable; any thread.
class Proxy {
 public:
  Proxy(std::shared_ptr<Connection> connection, ErrorHandler errorHandler, bool synchronous)
      : fConnection(std::move(connection)),
        fErrorHandler(std::move(errorHandler)),
        fSynchronous(synchronous) {}

  // Returns false when the error handler ran (synchronous proxies) or the
  // call could not be sent (both kinds); true otherwise.
  bool call(std::string_view method, Arguments arguments, ReplyHandler reply = {}) const;
  bool synchronous() const { return fSynchronous; }

 private:
  std::shared_ptr<Connection> fConnection;  // a proxy keeps its connection
  ErrorHandler fErrorHandler;
  bool fSynchronous;
};

}  // namespace platform::ipc
