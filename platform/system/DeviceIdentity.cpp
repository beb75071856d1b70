/*
 * Loads the device identity from a JSON file and answers key queries from a copy held for the
 * whole process. loadDeviceIdentity() hands the bytes it reads to decode(), folds the read
 * statuses into fewer error kinds and logs any failure. deviceIdentity() keeps just the identity
 * of its first load, so a later change to the file goes unseen and the reason for a failure is
 * found in the log alone. deviceCapability() renders that cached copy as text.
 */
#include "platform/system/DeviceIdentity.h"

#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/core/TrustedFile.h"
#include "platform/root/Root.h"
#include "platform/system/SystemLog.h"

namespace platform::system {
namespace {

constexpr size_t kMaxIdentityBytes = 64 * 1024;

// Fills `identity` from a parsed document; false with `error` set when a key
// has the wrong type or range.
bool decode(const nlohmann::json& document, DeviceIdentity& identity, std::string& error) {
  if (!document.is_object()) {
    error = "not a JSON object";
    return false;
  }
  // A missing key counts as success and leaves `out` alone, so the caller must preset it to the
  // unknown value.
  auto integer = [&](const char* key, int64_t min, int64_t max, int64_t& out) {
    auto it = document.find(key);
    if (it == document.end()) return true;
    if (!it->is_number_integer()) {  // also true for unsigned values
      error = std::string(key) + " is not an integer";
      return false;
    }
    // Unsigned values are compared as uint64_t, because 18446744073709551615 read as int64_t would
    // become -1 and pass for BoardNumber. That branch does not test min, which holds while callers
    // pass a min of 0 or less.
    if (it->is_number_unsigned() ? it->get<uint64_t>() > static_cast<uint64_t>(max)
                                 : (it->get<int64_t>() < min || it->get<int64_t>() > max)) {
      error = std::string(key) + " is out of range";
      return false;
    }
    out = it->get<int64_t>();
    return true;
  };
  auto text = [&](const char* key, std::string& out) {
    auto it = document.find(key);
    if (it == document.end()) return true;
    if (!it->is_string()) {
      error = std::string(key) + " is not a string";
      return false;
    }
    out = it->get<std::string>();
    return true;
  };
  int64_t hardware = 0, product = 0;
  // Filled on the side and moved out at the end, so a bad key leaves the caller's identity
  // untouched.
  DeviceIdentity decoded;
  if (!integer("BoardNumber", std::numeric_limits<int32_t>::min(),
               std::numeric_limits<int32_t>::max(), hardware) ||
      !integer("ProductCode", 0, std::numeric_limits<uint32_t>::max(), product) ||
      !text("DeviceClass", decoded.deviceClass) || !text("BoardModel", decoded.hardwareModel)) {
    return false;
  }
  if (auto it = document.find("InHouseBuild"); it != document.end()) {
    if (!it->is_boolean()) {
      error = "InHouseBuild is not a boolean";
      return false;
    }
    decoded.internalBuild = it->get<bool>();
  }
  // The range checks above make both narrowing casts lossless.
  decoded.hardwareNumber = static_cast<int32_t>(hardware);
  decoded.productType = static_cast<uint32_t>(product);
  identity = std::move(decoded);
  return true;
}

}  // namespace

const char* identityErrorName(IdentityError error) {
  switch (error) {
    case IdentityError::kNone: return "none";
    case IdentityError::kMissing: return "missing";
    case IdentityError::kUntrusted: return "untrusted";
    case IdentityError::kMalformed: return "malformed";
  }
  return "unknown";
}

IdentityResult loadDeviceIdentity(const std::filesystem::path& file) {
  IdentityResult result;
  platform::FileRead read = platform::readTrustedFile(file, kMaxIdentityBytes);
  result.message = read.error;
  switch (read.status) {
    case platform::ReadStatus::Ok: {
      // With exceptions off, a syntax error gives a discarded value instead of a throw.
      nlohmann::json document = nlohmann::json::parse(read.bytes, nullptr, /*allow_exceptions=*/false);
      if (document.is_discarded()) {
        result.error = IdentityError::kMalformed;
        result.message = "not valid JSON";
      } else if (!decode(document, result.identity, result.message)) {
        result.error = IdentityError::kMalformed;
      }
      break;
    }
    case platform::ReadStatus::Untrusted:
      result.error = IdentityError::kUntrusted;
      break;
    case platform::ReadStatus::TooLarge:
    case platform::ReadStatus::Malformed:
      result.error = IdentityError::kMalformed;
      break;
    // A read that failed for another reason is reported as missing too; the message keeps the
    // difference.
    case platform::ReadStatus::Missing:
    case platform::ReadStatus::Failed:
      result.error = IdentityError::kMissing;
      break;
  }
  if (!result.ok()) {
    result.identity = DeviceIdentity{};
    systemLog().error("device identity,%{public}s,%{public}s,%{public}s,unknown device",
                      identityErrorName(result.error), file.c_str(), result.message.c_str());
  }
  return result;
}

const DeviceIdentity& deviceIdentity() {
  // Initialization of a function-local static runs once even when threads race here. The object is
  // never deleted, so the reference stays valid during process exit.
  static const DeviceIdentity* identity =
      new DeviceIdentity(loadDeviceIdentity(rootPath(kDeviceIdentityPath)).identity);
  return *identity;
}

std::optional<std::string> deviceCapability(std::string_view key) {
  const DeviceIdentity& identity = deviceIdentity();
  auto textAnswer = [](const std::string& value) -> std::optional<std::string> {
    if (value.empty()) return std::nullopt;
    return value;
  };
  if (key == "DeviceClass") return textAnswer(identity.deviceClass);
  if (key == "BoardModel") return textAnswer(identity.hardwareModel);
  if (key == "BoardNumber") {
    // A 0 written in the file is treated like a missing key, while 33 answers "33".
    if (identity.hardwareNumber == 0) return std::nullopt;
    return std::to_string(identity.hardwareNumber);
  }
  if (key == "ProductCode") {
    if (identity.productType == 0) return std::nullopt;
    return std::to_string(identity.productType);
  }
  if (key == "InHouseBuild") return identity.internalBuild ? "true" : "false";
  return std::nullopt;
}

}  // namespace platform::system
