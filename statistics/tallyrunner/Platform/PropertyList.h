#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The property-list values that cross the service's interfaces: dictionaries,
// arrays, strings, numbers and booleans. Record data blobs travel beside them
// as byte vectors.
namespace tallyrunner {

using Value = nlohmann::json;
using Data = std::vector<uint8_t>;
using DataRef = std::shared_ptr<const Data>;

// The platform number's readings, applied to any value the way the platform
// converts a number or a string: a string reads its leading number ("0.5"
// reads as 0.5 and as the integer 0), a boolean reads as 0 or 1, anything else
// reads as 0 / false.
namespace plist {

int32_t int32Value(const Value& value);
uint32_t uint32Value(const Value& value);
int64_t int64Value(const Value& value);
float floatValue(const Value& value);
double doubleValue(const Value& value);
// True for a non-zero number; for a string, true when it starts (after
// spaces and an optional sign and zeros) with "Y", "y", "T", "t" or a digit 1-9.
bool boolValue(const Value& value);
// The string itself, or the empty string for any other kind.
std::string stringValue(const Value& value);

// The value stored under a key of a dictionary, or nullptr when the key is
// absent or the value is not a dictionary.
const Value* find(const Value& dictionary, const std::string& key);

// Whether the value is a number (integer, float or boolean).
bool isNumber(const Value& value);

// Orders two strings as the platform's numeric string comparison does: runs of
// digits compare by their numeric value ("2" < "10"), other characters by code.
int numericCompare(const std::string& a, const std::string& b);

}  // namespace plist
}  // namespace tallyrunner
