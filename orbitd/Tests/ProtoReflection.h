#pragma once

#include <google/protobuf/message.h>

#include <cstdint>
#include <string>
#include <vector>

// Test helpers that walk messages through their descriptors.
namespace orbitd::test {

// Sets every field of the message (two elements per repeated field) with
// values drawn from `seed`, enumerations with listed values, down to `depth`
// levels of sub-messages.
void fillAllFields(google::protobuf::Message* message, uint32_t& seed, int depth = 12);

// Paths of the fields, at any depth, that hold an enumeration value the
// enumeration does not list; empty when all are listed.
std::vector<std::string> unlistedEnumValues(const google::protobuf::Message& message);

// Paths of singular fields, at any depth below set sub-messages, that are absent.
std::vector<std::string> absentFields(const google::protobuf::Message& message);

// True when neither the message nor any sub-message holds unknown fields.
bool hasNoUnknownFields(const google::protobuf::Message& message);

}  // namespace orbitd::test
