/*
 * Fills messages with repeatable values and searches them for absent fields, unlisted enumeration
 * values and unknown fields, using descriptors alone, so it needs no knowledge of a concrete
 * schema. Filling alternates between fillAllFields, which walks the fields of one message, and
 * setValue, which sets one field and goes back for sub-messages with one level less. The two path
 * searches share one recursive walk that a flag switches between them. The seed is passed by
 * reference through the entire fill, so equal seeds and schemas give equal messages.
 */
#include "orbitd/Tests/ProtoReflection.h"

#include <google/protobuf/descriptor.h>

namespace orbitd::test {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

// A linear congruential step modulo 2^32. The low eight bits are dropped because they repeat after
// short cycles with such a modulus, so the result lies between 0 and 2^24 - 1.
uint32_t next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

void setValue(Message* m, const FieldDescriptor* f, uint32_t& seed, int depth) {
  const Reflection* r = m->GetReflection();
  const bool repeated = f->is_repeated();
  const uint32_t v = next(seed) + 1;  // never 0, so a set field differs from a default
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      repeated ? r->AddInt32(m, f, -static_cast<int32_t>(v % 100000)) : r->SetInt32(m, f, -static_cast<int32_t>(v % 100000));
      break;
    case FieldDescriptor::CPPTYPE_INT64:
      repeated ? r->AddInt64(m, f, -static_cast<int64_t>(v) * 1000003) : r->SetInt64(m, f, -static_cast<int64_t>(v) * 1000003);
      break;
    case FieldDescriptor::CPPTYPE_UINT32:
      repeated ? r->AddUInt32(m, f, v) : r->SetUInt32(m, f, v);
      break;
    case FieldDescriptor::CPPTYPE_UINT64:
      // The shift carries values from 4096 upwards past 32 bits, so a field cut to 32 bits would
      // be noticed.
      repeated ? r->AddUInt64(m, f, uint64_t{v} << 20) : r->SetUInt64(m, f, uint64_t{v} << 20);
      break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
      // Quarters, like the halves used for float, are exact in binary, so values can be compared
      // for equality after a round trip.
      repeated ? r->AddDouble(m, f, v * 0.25) : r->SetDouble(m, f, v * 0.25);
      break;
    case FieldDescriptor::CPPTYPE_FLOAT:
      repeated ? r->AddFloat(m, f, static_cast<float>(v % 4096) * 0.5f) : r->SetFloat(m, f, static_cast<float>(v % 4096) * 0.5f);
      break;
    case FieldDescriptor::CPPTYPE_BOOL:
      repeated ? r->AddBool(m, f, true) : r->SetBool(m, f, true);
      break;
    case FieldDescriptor::CPPTYPE_ENUM: {
      const auto* e = f->enum_type();
      // Chosen by position among the declared values, not by number, so gaps in the numbering do
      // no harm: with v = 7 and three values, 7 % 3 picks the one at index 1.
      const auto* value = e->value(static_cast<int>(v % static_cast<uint32_t>(e->value_count())));
      repeated ? r->AddEnum(m, f, value) : r->SetEnum(m, f, value);
      break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
      // The length 3 is needed because the first byte is zero and would end the literal. The byte
      // 0xFF is never valid UTF-8, so bytes treated as text would be caught.
      std::string s = f->type() == FieldDescriptor::TYPE_BYTES
                          ? std::string("\x00\xff\x7f", 3) + std::to_string(v)
                          : "text-" + std::to_string(v);
      repeated ? r->AddString(m, f, s) : r->SetString(m, f, s);
      break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: {
      // The child belongs to its parent and counts as present from here on, even if the depth is
      // used up and it stays empty.
      Message* child = repeated ? r->AddMessage(m, f) : r->MutableMessage(m, f);
      fillAllFields(child, seed, depth - 1);
      break;
    }
  }
}

// With enums set it gathers unlisted enumeration values, otherwise absent singular fields. Paths
// look like "a.b[1].c".
void collect(const Message& m, const std::string& prefix, bool enums,
             std::vector<std::string>& out) {
  const Descriptor* d = m.GetDescriptor();
  const Reflection* r = m.GetReflection();
  // Goes through the declared fields, not just the set ones, since absent ones have to be found.
  // Extensions are not visited.
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    const std::string path = prefix + f->name();
    if (f->is_repeated()) {
      const int n = r->FieldSize(m, f);
      for (int k = 0; k < n; ++k) {
        const std::string element = path + "[" + std::to_string(k) + "]";
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
          collect(r->GetRepeatedMessage(m, f, k), element + ".", enums, out);
        } else if (enums && f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM &&
                   f->enum_type()->FindValueByNumber(r->GetRepeatedEnumValue(m, f, k)) == nullptr) {
          out.push_back(element);
        }
      }
      continue;
    }
    // An absent sub-message is reported once, without the fields below it. Empty repeated fields
    // are never reported, as they have no presence.
    if (!r->HasField(m, f)) {
      if (!enums) out.push_back(path);
      continue;
    }
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      collect(r->GetMessage(m, f), path + ".", enums, out);
    } else if (enums && f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM &&
               f->enum_type()->FindValueByNumber(r->GetEnumValue(m, f)) == nullptr) {
      out.push_back(path);
    }
  }
}

}  // namespace

// The depth limit ends the recursion for message types that contain themselves. Setting a member
// of a oneof clears the one before, so only its last member stays set.
void fillAllFields(Message* message, uint32_t& seed, int depth) {
  if (depth <= 0) return;
  const Descriptor* d = message->GetDescriptor();
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    const int count = f->is_repeated() ? 2 : 1;
    for (int k = 0; k < count; ++k) setValue(message, f, seed, depth);
  }
}

std::vector<std::string> unlistedEnumValues(const Message& message) {
  std::vector<std::string> out;
  collect(message, "", true, out);
  return out;
}

std::vector<std::string> absentFields(const Message& message) {
  std::vector<std::string> out;
  collect(message, "", false, out);
  return out;
}

bool hasNoUnknownFields(const Message& message) {
  const Reflection* r = message.GetReflection();
  if (!r->GetUnknownFields(message).empty()) return false;
  std::vector<const FieldDescriptor*> fields;
  // Lists only fields that are set, so absent sub-messages are not entered.
  r->ListFields(message, &fields);
  for (const FieldDescriptor* f : fields) {
    if (f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (f->is_repeated()) {
      for (int k = 0; k < r->FieldSize(message, f); ++k) {
        if (!hasNoUnknownFields(r->GetRepeatedMessage(message, f, k))) return false;
      }
    } else if (!hasNoUnknownFields(r->GetMessage(message, f))) {
      return false;
    }
  }
  return true;
}

}  // namespace orbitd::test
