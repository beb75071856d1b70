#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Device identity and the device-capability query.
//
// The identity comes from one JSON file under the system root,
// "/etc/lumaro/device.json" (kDeviceIdentityPath), for example
//   { "BoardNumber": 33, "DeviceClass": "Halvin", "ProductCode": 8196,
//     "BoardModel": "LM33", "InHouseBuild": false }
// Every key is optional; a missing key keeps the unknown value below. A key of
// the wrong type, a value out of range or anything that is not one JSON object
// makes the whole file malformed.
//
// The file decides which hardware a daemon drives, so it is trusted only when
// it is a regular file owned by root, or by the effective user when the
// process does not run as root (tests and the demo run unprivileged), and not
// writable by group or others. A missing, untrusted or malformed file gives
// the unknown identity and an error line on the platform log.
namespace platform::system {

inline constexpr const char* kDeviceIdentityPath = "/etc/lumaro/device.json";

struct DeviceIdentity {
  // 0 is an unknown device.
  int32_t hardwareNumber = 0;
  // Empty when unknown (the query then has no answer for "DeviceClass").
  std::string deviceClass;
  // The platform's numeric product type, 0 when unknown.
  uint32_t productType = 0;
  // Empty when unknown.
  std::string hardwareModel;
  // The system is an internal build with diagnostics enabled.
  bool internalBuild = false;

  bool operator==(const DeviceIdentity&) const = default;
};

enum class IdentityError {
  kNone,       // read and trusted
  kMissing,    // no file (or it cannot be opened)
  kUntrusted,  // wrong owner, group/world-writable, or not a regular file
  kMalformed,  // not a JSON object of the documented keys and types
};
const char* identityErrorName(IdentityError error);

struct IdentityResult {
  DeviceIdentity identity;  // the unknown identity unless error is kNone
  IdentityError error = IdentityError::kNone;
  std::string message;      // why, for logs; empty on success

  bool ok() const { return error == IdentityError::kNone; }
};

// Reads and checks an identity file. Logs an error line when the file is
// missing, untrusted or malformed. Any thread; reads the file at every call.
IdentityResult loadDeviceIdentity(const std::filesystem::path& file);

// The identity of this device: loadDeviceIdentity(rootPath(kDeviceIdentityPath))
// read once on the first call and kept for the life of the process. Any
// thread; the first call may come from several threads at once.
const DeviceIdentity& deviceIdentity();

// The device-capability query: the answer for a key of the identity file
// ("DeviceClass", "BoardModel", "BoardNumber", "ProductCode",
// "InHouseBuild"), rendered as text (numbers in decimal, booleans "true" or
// "false"), or std::nullopt when the key is not one of these or its value is
// the unknown one (empty text, number 0); "InHouseBuild" always answers.
// Answers from deviceIdentity(). Any thread.
std::optional<std::string> deviceCapability(std::string_view key);

}  // namespace platform::system
