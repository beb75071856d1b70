#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ipc/Descriptor.h"
#include "platform/ipc/Endpoint.h"

namespace platform::ipc {

// One dictionary message of a connection: string keys with values of the
// platform value type (data, signed and unsigned 64-bit integers, strings,
// bools, doubles, dates, arrays, dictionaries) and descriptors (files,
// sockets, endpoints), which are passed with SCM_RIGHTS.
//
// Descriptors are FileDescriptor values in the dictionary (at any depth)
// that index the message's descriptor table; setDescriptor()/setEndpoint()
// keep both in step, and descriptor()/endpoint() resolve them.
//
// A plain copyable value (copies share the descriptors). Not thread-safe to
// modify; a const Message may be read from several threads.
class Message {
 public:
  struct Attachment {
    Descriptor descriptor;
    bool endpoint = false;
  };

  Message() = default;
  explicit Message(Dictionary entries) : fEntries(std::move(entries)) {}

  const Dictionary& dictionary() const { return fEntries; }
  Dictionary& dictionary() { return fEntries; }
  bool contains(std::string_view key) const { return fEntries.contains(key); }

  void set(std::string key, Value value) { fEntries.set(std::move(key), std::move(value)); }
  void setData(std::string key, std::string_view bytes) { set(std::move(key), Value::ofData(bytes)); }
  // Adds the descriptor to the table and stores its index under key. An
  // invalid descriptor stores null.
  void setDescriptor(std::string key, Descriptor descriptor);
  void setEndpoint(std::string key, const Endpoint& endpoint);
  // Adds a descriptor (or endpoint) to the table and returns the value that
  // refers to it, for placing inside arrays or nested dictionaries.
  Value attach(Descriptor descriptor, bool endpoint = false);

  // Typed getters. A missing or mistyped integer, bool or double reads as 0
  // (false); strings read as nullptr and data as nullptr when missing or of
  // another kind. Integers convert between signed and unsigned when the
  // value fits (see Value::int64Value).
  int64_t int64(std::string_view key) const;
  uint64_t uint64(std::string_view key) const;
  bool boolean(std::string_view key) const;
  double real(std::string_view key) const;
  const std::string* string(std::string_view key) const;
  const Bytes* data(std::string_view key) const;
  // The value under key, or nullptr.
  const Value* value(std::string_view key) const { return fEntries.find(key); }

  // The descriptor stored under key (or referred to by `reference`), or an
  // invalid one when missing, of another kind or an endpoint.
  Descriptor descriptor(std::string_view key) const;
  Descriptor resolveDescriptor(const Value& reference) const;
  std::optional<Endpoint> endpoint(std::string_view key) const;
  std::optional<Endpoint> resolveEndpoint(const Value& reference) const;
  const std::vector<Attachment>& attachments() const { return fAttachments; }

  // True for a received message whose sender waits for a reply.
  bool expectsReply() const { return fExpectsReply; }
  // An empty reply to this message, to fill and send on the connection it
  // came from; nullopt when the sender expects no reply.
  std::optional<Message> createReply() const;
  // For a reply: the serial of the request it answers (0 otherwise).
  uint64_t replySerial() const { return fReplyTo; }

  // Internal (the connection sets these on messages it receives).
  void setReceived(uint64_t serial, bool expectsReply) {
    fSerial = serial;
    fExpectsReply = expectsReply;
  }
  void setAttachments(std::vector<Attachment> attachments) { fAttachments = std::move(attachments); }
  uint64_t serial() const { return fSerial; }

 private:
  Dictionary fEntries;
  std::vector<Attachment> fAttachments;
  uint64_t fSerial = 0;
  uint64_t fReplyTo = 0;
  bool fExpectsReply = false;
};

}  // namespace platform::ipc
