/*
 * Carries method calls and their replies over a connection as Invoke frames, checking both
 * directions against a declared interface. Proxy::call() checks and encodes the arguments and
 * sends the frame; on the other side dispatchCall() decodes it, checks it against the exported
 * interface and runs the implementation with a Call, whose reply() goes back through
 * sendInvokeReply(). The caller's finish step decodes and checks that reply and ends in the reply
 * handler or the error handler. Interface::check() runs at the sender and again at the receiver,
 * so neither end relies on the other's checks.
 */
#include <algorithm>
#include <atomic>

#include "platform/core/ValueCodec.h"
#include "platform/ipc/ConnectionState.h"
#include "platform/ipc/Interface.h"

namespace platform::ipc {

// ---- Argument --------------------------------------------------------------

bool Argument::isNull() const { return isValue() && std::get<Value>(fStorage).isNull(); }

// Descriptors, endpoints and errors read as a shared null here, so a caller needs isValue() or
// typeBit() to tell them from a real null.
const Value& Argument::value() const {
  static const Value kNull;
  return isValue() ? std::get<Value>(fStorage) : kNull;
}

Descriptor Argument::descriptor() const {
  return isDescriptor() ? std::get<Descriptor>(fStorage) : Descriptor();
}

Endpoint Argument::endpoint() const {
  return isEndpoint() ? std::get<Endpoint>(fStorage) : Endpoint();
}

// The pointer leads into this argument and lasts only as long as the argument holds the error.
const Error* Argument::error() const { return isError() ? &std::get<Error>(fStorage) : nullptr; }

namespace {

uint32_t valueBit(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: return types::kNull;
    case Value::Kind::Bool: return types::kBool;
    case Value::Kind::Int: return types::kInt;
    case Value::Kind::UInt: return types::kUInt;
    case Value::Kind::Double: return types::kDouble;
    case Value::Kind::String: return types::kString;
    case Value::Kind::Data: return types::kData;
    case Value::Kind::Date: return types::kDate;
    case Value::Kind::Array: return types::kArray;
    case Value::Kind::Dictionary: return types::kDictionary;
    case Value::Kind::FileDescriptor: return types::kDescriptor;
  }
  return 0;
}

// Expects exactly one bit: a mask such as kInt | kUInt reads as "unknown".
const char* bitName(uint32_t bit) {
  switch (bit) {
    case types::kNull: return "null";
    case types::kBool: return "bool";
    case types::kInt: return "int";
    case types::kUInt: return "uint";
    case types::kDouble: return "double";
    case types::kString: return "string";
    case types::kData: return "data";
    case types::kDate: return "date";
    case types::kArray: return "array";
    case types::kDictionary: return "dictionary";
    case types::kDescriptor: return "descriptor";
    case types::kEndpoint: return "endpoint";
    case types::kError: return "error";
  }
  return "unknown";
}

// The first kind inside `value` (itself included) outside `allowed`, or 0.
uint32_t disallowedIn(const Value& value, uint32_t allowed) {
  // The same mask applies at every depth. An array of strings needs kArray | kString; ["a", true]
  // checked against that mask passes the array and "a", then returns kBool.
  uint32_t bit = valueBit(value);
  // Descriptors nested in values are not resolved for calls: never allowed.
  if (!(allowed & bit) || bit == types::kDescriptor) return bit;
  if (value.isArray()) {
    for (const auto& element : value.arrayValue())
      if (uint32_t bad = disallowedIn(element, allowed)) return bad;
  } else if (value.isDictionary()) {
    for (const auto& [key, element] : value.dictionaryValue())
      if (uint32_t bad = disallowedIn(element, allowed)) return bad;
  }
  return 0;
}

}  // namespace

uint32_t Argument::typeBit() const {
  // The three non-value kinds are tested first, because value() would make each of them look like
  // null.
  if (isDescriptor()) return types::kDescriptor;
  if (isEndpoint()) return types::kEndpoint;
  if (isError()) return types::kError;
  return valueBit(value());
}

// ---- Interface -------------------------------------------------------------

Interface& Interface::method(std::string name, std::vector<uint32_t> arguments) {
  // Declaring a name again replaces its entry, with or without a reply, so find() meets one
  // signature per name. The erase compares against name and so has to come before name is moved
  // from.
  std::erase_if(fMethods, [&](const Method& m) { return m.name == name; });
  fMethods.push_back({std::move(name), std::move(arguments), false, {}});
  return *this;
}

Interface& Interface::method(std::string name, std::vector<uint32_t> arguments,
                             std::vector<uint32_t> reply) {
  std::erase_if(fMethods, [&](const Method& m) { return m.name == name; });
  fMethods.push_back({std::move(name), std::move(arguments), true, std::move(reply)});
  return *this;
}

Interface& Interface::adopt(const Interface& other) {
  // Going through method() means that a name declared in both interfaces ends up with the other's
  // signature. hasReply picks the overload, because an empty reply list still means that the
  // method replies.
  for (const auto& m : other.fMethods) {
    if (m.hasReply)
      method(m.name, m.arguments, m.reply);
    else
      method(m.name, m.arguments);
  }
  return *this;
}

// The pointer leads into fMethods and holds only until the interface is changed or destroyed.
const Interface::Method* Interface::find(std::string_view name) const {
  for (const auto& m : fMethods)
    if (m.name == name) return &m;
  return nullptr;
}

// Returns an empty string when everything fits, otherwise the reason for the first mismatch. There
// is one mask per position and the counts must be equal, so an argument that is left out has to be
// passed as null.
std::string Interface::check(const std::string& method, const std::vector<uint32_t>& allowed,
                             const Arguments& arguments, Block block) {
  const char* what = block == Block::Call ? "argument" : "reply argument";
  if (arguments.size() != allowed.size()) {
    return method + " takes " + std::to_string(allowed.size()) + " " + what + "s, not " +
           std::to_string(arguments.size());
  }
  for (size_t i = 0; i < arguments.size(); ++i) {
    const Argument& argument = arguments[i];
    // An invalid descriptor or endpoint travels as null, so it is checked as one.
    bool missing = argument.isNull() || (argument.isDescriptor() && !argument.descriptor().valid()) ||
                   (argument.isEndpoint() && !argument.endpoint().valid());
    uint32_t bad = 0;
    if (missing) {
      // For calls, a null needs kNull in the mask of its position. A reply may have null at any
      // position, but a null nested in an array or dictionary needs kNull there too, since
      // disallowedIn() does not know the direction.
      if (block == Block::Call && !(allowed[i] & types::kNull)) bad = types::kNull;
    } else if (argument.isValue()) {
      bad = disallowedIn(argument.value(), allowed[i]);
    } else if (!(allowed[i] & argument.typeBit())) {
      bad = argument.typeBit();
    }
    if (bad) {
      return std::string(what) + " " + std::to_string(i) + " of " + method + " has type " +
             bitName(bad) + ", not allowed";
    }
  }
  return {};
}

// ---- ExportedObject --------------------------------------------------------

ExportedObject& ExportedObject::implement(std::string method, Implementation implementation) {
  fMethods[std::move(method)] = std::move(implementation);
  return *this;
}

// The result points to the stored function, so the object has to outlive its use.
const ExportedObject::Implementation* ExportedObject::find(std::string_view method) const {
  auto it = fMethods.find(std::string(method));
  return it == fMethods.end() ? nullptr : &it->second;
}

// ---- Wire form of arguments ------------------------------------------------
// A call is {"method": name, "arguments": [...], "errors": [indices]}, a reply
// {"arguments": [...], "errors": [...]} or {"refused": error}. Descriptor and
// endpoint arguments are FileDescriptor values indexing the frame's table;
// error arguments are error dictionaries listed in "errors".

namespace detail {

// Sets only "arguments" and "errors" in out and leaves other keys alone, so "method" can be put
// there first. On false, out is unchanged, but descriptors and kinds may already have entries,
// which the caller must discard.
bool encodeArguments(const Arguments& arguments, Value& out, std::vector<Descriptor>& descriptors,
                     std::vector<DescriptorKind>& kinds) {
  Array values;
  Array errors;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const Argument& argument = arguments[i];
    if (argument.isDescriptor() || argument.isEndpoint()) {
      Descriptor d = argument.isDescriptor() ? argument.descriptor()
                                             : argument.endpoint().descriptor();
      if (!d.valid()) {
        values.push_back(Value());
        continue;
      }
      if (descriptors.size() >= kMaxFrameDescriptors) return false;
      // The index is the place in the table, not in the argument list. Descriptor A, 7, an invalid
      // descriptor and endpoint B become [#0, 7, null, #1], with the table [A, B] and the kinds
      // Plain, Endpoint.
      values.push_back(Value::ofFileDescriptor(uint32_t(descriptors.size())));
      descriptors.push_back(std::move(d));
      kinds.push_back(argument.isEndpoint() ? DescriptorKind::Endpoint : DescriptorKind::Plain);
    } else if (argument.isError()) {
      values.push_back(argument.error()->toValue());
      errors.push_back(Value(uint64_t(i)));
    } else {
      if (disallowedIn(argument.value(), types::kAny & ~types::kDescriptor) != 0 &&
          !argument.isNull())
        return false;  // stray descriptor references inside values
      values.push_back(argument.value());
    }
  }
  out.set("arguments", Value(std::move(values)));
  if (!errors.empty()) out.set("errors", Value(std::move(errors)));
  return true;
}

// On false, error holds the reason and out may hold only some of the arguments, so it is to be
// used only after true.
bool decodeArguments(const Value& encoded, const std::vector<Descriptor>& descriptors,
                     const std::vector<DescriptorKind>& kinds, Arguments& out,
                     std::string& error) {
  const Value* values = encoded.find("arguments");
  if (!values || !values->isArray()) {
    error = "malformed call (no arguments)";
    return false;
  }
  std::vector<bool> isError(values->size(), false);
  for (const auto& index : encoded["errors"].arrayValue()) {
    // The index comes from the other side and is used to address isError, so the range test has to
    // come first. With 3 arguments, 0 to 2 pass and 3 is refused.
    if (!index.isUInt() || index.uint64Value() >= values->size()) {
      error = "malformed call (error index)";
      return false;
    }
    isError[index.uint64Value()] = true;
  }
  out.clear();
  for (size_t i = 0; i < values->size(); ++i) {
    const Value& value = (*values)[i];
    // A descriptor reference is recognised before the error flag, so listing its position in
    // "errors" has no effect.
    if (auto index = value.fileDescriptorIndex()) {
      if (*index >= descriptors.size()) {
        error = "malformed call (descriptor index)";
        return false;
      }
      if (kinds[*index] == DescriptorKind::Endpoint)
        out.emplace_back(Endpoint(descriptors[*index]));
      else
        out.emplace_back(descriptors[*index]);
    } else if (isError[i]) {
      out.emplace_back(Error::fromValue(value));
    } else {
      out.emplace_back(value);
    }
  }
  return true;
}

}  // namespace detail

// ---- Call ------------------------------------------------------------------

struct Call::State {
  std::string method;
  Arguments arguments;
  // Strong references keep the connection and its state in place for as long as this call's state
  // exists, even after the dispatch has returned.
  std::shared_ptr<Connection> connection;
  std::shared_ptr<Connection::State> connectionState;
  uint64_t serial = 0;
  // True only when the caller waits, not merely when the interface declares a reply.
  bool hasReply = false;
  std::vector<uint32_t> replyTypes;
  // Atomic because replies may be attempted from several threads, and only the first may be sent.
  std::atomic<bool> replied{false};
};

namespace {

void sendInvokeReply(const std::shared_ptr<Connection::State>& state, uint64_t serial,
                     Value body, std::vector<Descriptor> descriptors,
                     std::vector<DescriptorKind> kinds) {
  Frame frame;
  frame.kind = FrameKind::Invoke;
  frame.replyTo = serial;
  frame.descriptorKinds = std::move(kinds);
  bool ok;
  frame.body = detail::encodeBody(body, &ok);
  // The limit covers the header, one byte for each descriptor kind and the body, so with 3
  // descriptors a body may be at most the limit less the header less 3.
  size_t length = kFrameHeaderSize + frame.descriptorKinds.size() + frame.body.size();
  if (!ok || length > std::min(state->maxFrameSize.load(), kMaxFrameSizeLimit)) {
    // Dropped, the reply would leave the caller waiting for ever.
    std::string why = ok ? "reply too large to send" : "reply cannot be encoded";
    detail::log().error("zyphlink: %{public}s on %{public}s", why.c_str(), state->name.c_str());
    Value refusal = Value::emptyDictionary();
    refusal.set("refused", makeError(kErrorReplyInvalid, why).toValue());
    frame.body = detail::encodeBody(refusal, &ok);
    // The refusal body refers to no descriptors, so the kinds and the descriptors are emptied
    // together; they must stay equally long.
    frame.descriptorKinds.clear();
    descriptors.clear();
  }
  state->sendFrame(std::move(frame), std::move(descriptors));
}

// A caller's method name as refusals show it: at most 128 bytes, cut at a
// character boundary, so no caller sizes the log line or the error.
std::string shownMethod(const std::string& method) {
  constexpr size_t kMaxShown = 128;
  if (method.size() <= kMaxShown) return method;
  // Bytes of the form 10xxxxxx continue a UTF-8 character. If a three-byte character starts at
  // byte 127, byte 128 is such a byte, so end steps back to 127 and the whole character is left
  // out.
  size_t end = kMaxShown;
  while (end > 0 && (static_cast<unsigned char>(method[end]) & 0xC0) == 0x80) --end;
  return method.substr(0, end) + "...";
}

// Both texts go into the log as they are, so a name that matches no declared method has to pass
// through shownMethod() first. A one-way caller is told nothing; the log line is the only trace.
void refuse(const std::shared_ptr<Connection::State>& state, const Frame& frame,
            const std::string& method, const std::string& why) {
  detail::log().error("zyphlink: refused call %{public}s on %{public}s: %{public}s",
                      method.c_str(), state->name.c_str(), why.c_str());
  if (!frame.expectsReply()) return;
  Value body = Value::emptyDictionary();
  body.set("refused", makeError(kErrorCallRefused, why).toValue());
  sendInvokeReply(state, frame.serial, std::move(body), {}, {});
}

}  // namespace

const std::string& Call::method() const { return fState->method; }
const Arguments& Call::arguments() const { return fState->arguments; }

// An index past the end gives a default-made argument instead of reading out of bounds.
const Argument& Call::operator[](size_t index) const {
  static const Argument kNull;
  return index < fState->arguments.size() ? fState->arguments[index] : kNull;
}

const std::shared_ptr<Connection>& Call::connection() const { return fState->connection; }
bool Call::hasReply() const { return fState->hasReply; }

void Call::reply(Arguments values) const {
  // exchange() lets exactly one reply through. The flag is set before the values are checked, so a
  // bad reply uses up the call: the caller gets a refusal and a corrected second reply is ignored.
  if (!fState->hasReply || fState->replied.exchange(true)) return;
  std::string why = Interface::check(fState->method, fState->replyTypes, values, Interface::Block::Reply);
  Value body = Value::emptyDictionary();
  std::vector<Descriptor> descriptors;
  std::vector<DescriptorKind> kinds;
  if (why.empty() && !detail::encodeArguments(values, body, descriptors, kinds))
    why = "reply arguments cannot be encoded";
  if (!why.empty()) {
    detail::log().error("zyphlink: bad reply to %{public}s: %{public}s", fState->method.c_str(),
                        why.c_str());
    body = Value::emptyDictionary();
    body.set("refused", makeError(kErrorReplyInvalid, why).toValue());
    // encodeArguments() may have collected descriptors before it failed, and the refusal must not
    // carry them.
    descriptors.clear();
    kinds.clear();
  }
  sendInvokeReply(fState->connectionState, fState->serial, std::move(body),
                  std::move(descriptors), std::move(kinds));
}

namespace detail {

void dispatchCall(const std::shared_ptr<Connection::State>& state, Frame frame) {
  size_t maxFrameSize;
  std::shared_ptr<const Interface> interface;
  std::shared_ptr<ExportedObject> object;
  std::shared_ptr<Connection> connection;
  {
    // Only the pointers and the limit are taken under the lock. The shared pointers keep the
    // interface and the object alive if they are replaced meanwhile, and the implementation runs
    // without this lock.
    std::lock_guard lock(state->mutex);
    maxFrameSize = state->maxFrameSize;
    interface = state->exportedInterface;
    object = state->exportedObject;
    connection = state->owner.lock();
  }
  auto decoded = platform::decodeBinary(frame.body, {.maxBytes = maxFrameSize});
  std::string method = decoded.value["method"].stringValue();
  if (!decoded.ok() || method.empty()) {
    refuse(state, frame, shownMethod(method), "malformed call");
    return;
  }
  const Interface::Method* spec = interface ? interface->find(method) : nullptr;
  if (!spec) {
    // The name is still whatever the caller sent, so it is shortened for the log and the error.
    // Past this check it equals a declared name and is used in full.
    std::string shown = shownMethod(method);
    refuse(state, frame, shown, "method " + shown + " is not in the exported interface");
    return;
  }
  auto call = std::make_shared<Call::State>();
  call->method = method;
  std::string why;
  std::vector<Descriptor> descriptors;
  // Only the descriptors are moved out of the frame, because refuse() still reads its serial and
  // its reply flag below.
  for (auto& fd : frame.descriptors) descriptors.emplace_back(std::move(fd));
  if (!decodeArguments(decoded.value, descriptors, frame.descriptorKinds, call->arguments, why) ||
      !(why = Interface::check(method, spec->arguments, call->arguments)).empty()) {
    refuse(state, frame, method, why);
    return;
  }
  // Running the method would leave the caller waiting for a reply that the interface does not
  // declare. In the opposite case, a declared reply with no waiting caller, the method runs and
  // its reply() does nothing.
  if (frame.expectsReply() && !spec->hasReply) {
    refuse(state, frame, method, "method " + method + " has no reply");
    return;
  }
  const ExportedObject::Implementation* implementation = object ? object->find(method) : nullptr;
  if (!implementation) {
    refuse(state, frame, method, "method " + method + " is not implemented");
    return;
  }
  call->connection = connection;
  call->connectionState = state;
  call->serial = frame.serial;
  call->hasReply = frame.expectsReply();
  // Copied, because the interface may be gone by the time a late reply() is checked.
  call->replyTypes = spec->reply;
  CurrentConnectionScope scope(connection);
  (*implementation)(Call(call));
}

}  // namespace detail

// ---- Proxy -----------------------------------------------------------------

bool Proxy::call(std::string_view method, Arguments arguments, ReplyHandler reply) const {
  // For failures found before any wait begins: the error handler, if set, runs on the calling
  // thread before call() returns false.
  auto fail = [&](int64_t code, std::string why) {
    if (fErrorHandler) fErrorHandler(makeError(code, std::move(why)));
    return false;
  };
  const auto& connection = fConnection;
  if (!connection) return fail(kErrorConnectionInvalid, "no connection");
  const auto& state = connection->state();
  std::shared_ptr<const Interface> interface;
  size_t maxFrameSize;
  {
    std::lock_guard lock(state->mutex);
    interface = state->remoteInterface;
    maxFrameSize = state->maxFrameSize;
  }
  std::string name(method);
  const Interface::Method* spec = interface ? interface->find(name) : nullptr;
  if (!spec) return fail(kErrorCallInvalid, "method " + name + " is not in the remote interface");
  std::string why = Interface::check(name, spec->arguments, arguments);
  if (!why.empty()) return fail(kErrorCallInvalid, why);

  // encodeArguments() adds its keys beside this one. Calling "add" with 2 and 3 gives {"method":
  // "add", "arguments": [2, 3]}.
  Value body = Value(Dictionary{{"method", Value(name)}});
  std::vector<Descriptor> descriptors;
  Frame frame;
  frame.kind = FrameKind::Invoke;
  if (!detail::encodeArguments(arguments, body, descriptors, frame.descriptorKinds))
    return fail(kErrorCallInvalid, "arguments cannot be encoded");
  bool ok;
  frame.body = detail::encodeBody(body, &ok);
  if (!ok) return fail(kErrorCallInvalid, "arguments cannot be encoded");

  // Without a pending entry nothing can come back: true means that sendFrame() took the frame, not
  // that the method ran. A refusal at the other end is only logged there.
  if (!spec->hasReply) {
    if (!state->sendFrame(std::move(frame), std::move(descriptors)))
      return fail(kErrorConnectionInvalid, "connection invalid");
    return true;
  }

  // Turns the reply frame (or the error that ended the wait) into exactly
  // one call of the reply or the error handler.
  auto finish = [errorHandler = fErrorHandler, reply = std::move(reply), spec = *spec,
                 maxFrameSize](std::optional<Frame> frame, ConnectionError error,
                               const std::string& detail) -> bool {
    auto failWith = [&](Error e) {
      if (errorHandler) errorHandler(e);
      return false;
    };
    // No frame means that the connection ended the wait. An interruption keeps its own code, so a
    // handler can tell it from the other connection errors, which are reported as invalid.
    if (!frame) {
      return failWith(makeError(error == ConnectionError::Interrupted ? kErrorConnectionInterrupted
                                                                      : kErrorConnectionInvalid,
                                std::string(connectionErrorName(error)) +
                                    (detail.empty() ? "" : ": " + detail)));
    }
    auto decoded = platform::decodeBinary(frame->body, {.maxBytes = maxFrameSize});
    if (!decoded.ok()) return failWith(makeError(kErrorReplyInvalid, "malformed reply"));
    // Looked for before decoding the arguments, because a refusal has no "arguments" and would
    // otherwise be reported as malformed. The other side's error goes to the error handler.
    if (const Value* refused = decoded.value.find("refused"))
      return failWith(Error::fromValue(*refused));
    std::vector<Descriptor> descriptors;
    for (auto& fd : frame->descriptors) descriptors.emplace_back(std::move(fd));
    Arguments values;
    std::string why;
    // Values that do not fit the declared reply go to the error handler and never reach the reply
    // handler. Block::Reply applies the same rule for nulls as the replying side used.
    if (!detail::decodeArguments(decoded.value, descriptors, frame->descriptorKinds, values,
                                 why) ||
        !(why = Interface::check(spec.name, spec.reply, values, Interface::Block::Reply)).empty())
      return failWith(makeError(kErrorReplyInvalid, why));
    if (reply) reply(values);
    return true;
  };

  std::optional<Connection::State::Pending> entry{Connection::State::Pending{}};
  entry->kind = FrameKind::Invoke;
  if (!fSynchronous) {
    // This may run after call() has returned, so finish works on its own copies of the handlers,
    // the method's signature and the limit. The connection is captured weakly, because a strong
    // pointer would keep it alive for as long as the entry exists.
    entry->complete = [finish, weak = std::weak_ptr<Connection>(connection)](
                          std::optional<Frame> frame, ConnectionError error,
                          const std::string& detail) {
      detail::CurrentConnectionScope scope(weak.lock());
      finish(std::move(frame), error, detail);
    };
    state->sendFrame(std::move(frame), std::move(descriptors), std::move(entry));
    // True says only that the call was handed over; its outcome arrives later through one of the
    // handlers.
    return true;
  }
  SyncSlot slot;
  // The entry holds a plain pointer to this local slot, so the slot has to stay in place until
  // waitServing() returns.
  entry->slot = &slot;
  state->sendFrame(std::move(frame), std::move(descriptors), std::move(entry));
  detail::waitServing(state, slot);
  detail::CurrentConnectionScope scope(connection);
  // Runs the handler on the calling thread, so it has finished before call() returns. The result
  // is true only for a reply that decoded and passed the check.
  return finish(std::move(slot.reply), slot.error, slot.detail);
}

}  // namespace platform::ipc
