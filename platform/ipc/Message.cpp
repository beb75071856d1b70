/*
 * Keeps descriptors out of the message's values: the setters append each one to an attachment list
 * and store its index under the key, and lookups follow that index back. A flag on each attachment
 * separates plain descriptors from endpoints. The numeric getters return zero when the key is
 * absent or holds another kind of value.
 */
#include "platform/ipc/Message.h"

namespace platform::ipc {

Value Message::attach(Descriptor descriptor, bool endpoint) {
  // An invalid descriptor takes no slot, and its key is set to a default Value.
  if (!descriptor.valid()) return Value();
  fAttachments.push_back({std::move(descriptor), endpoint});
  // With two attachments already present, the new one becomes the third and the result refers to
  // index 2.
  return Value::ofFileDescriptor(uint32_t(fAttachments.size() - 1));
}

void Message::setDescriptor(std::string key, Descriptor descriptor) {
  set(std::move(key), attach(std::move(descriptor)));
}

void Message::setEndpoint(std::string key, const Endpoint& endpoint) {
  set(std::move(key), attach(endpoint.descriptor(), true));
}

int64_t Message::int64(std::string_view key) const {
  const Value* v = value(key);
  // Either signedness is accepted; a stored 0 looks the same as an absent key.
  return v && (v->isInt() || v->isUInt()) ? v->int64Value() : 0;
}

uint64_t Message::uint64(std::string_view key) const {
  const Value* v = value(key);
  return v && (v->isInt() || v->isUInt()) ? v->uint64Value() : 0;
}

bool Message::boolean(std::string_view key) const {
  const Value* v = value(key);
  return v && v->boolValue();
}

double Message::real(std::string_view key) const {
  const Value* v = value(key);
  return v && v->isDouble() ? v->doubleValue() : 0.0;
}

const std::string* Message::string(std::string_view key) const {
  const Value* v = value(key);
  return v && v->isString() ? &v->stringValue() : nullptr;
}

const Bytes* Message::data(std::string_view key) const {
  const Value* v = value(key);
  return v ? v->dataValue() : nullptr;
}

Descriptor Message::resolveDescriptor(const Value& reference) const {
  auto index = reference.fileDescriptorIndex();
  // With two attachments, index 2 is out of range; an endpoint's slot also gives an empty
  // descriptor.
  if (!index || *index >= fAttachments.size() || fAttachments[*index].endpoint) return {};
  return fAttachments[*index].descriptor;
}

Descriptor Message::descriptor(std::string_view key) const {
  const Value* v = value(key);
  return v ? resolveDescriptor(*v) : Descriptor();
}

std::optional<Endpoint> Message::resolveEndpoint(const Value& reference) const {
  auto index = reference.fileDescriptorIndex();
  if (!index || *index >= fAttachments.size() || !fAttachments[*index].endpoint) return std::nullopt;
  return Endpoint(fAttachments[*index].descriptor);
}

std::optional<Endpoint> Message::endpoint(std::string_view key) const {
  const Value* v = value(key);
  return v ? resolveEndpoint(*v) : std::nullopt;
}

std::optional<Message> Message::createReply() const {
  // A reply needs a nonzero serial, which it carries in fReplyTo to name its request.
  if (!fExpectsReply || fSerial == 0) return std::nullopt;
  Message reply;
  reply.fReplyTo = fSerial;
  return reply;
}

}  // namespace platform::ipc
