#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "services/accessoryprobe/DriverRegistry/DriverRegistry.h"

// Driver-registry lookups of the accessory diagnostics. Stateless; every
// function is safe from any thread.
class WVComponentUtil {
 public:
  using Validator = std::function<bool(drv::Service)>;

  static WVComponentUtil& sharedInstance();

  // True when a registry service has the registry name (and, with a key,
  // holds that key as true).
  static bool DrvRegistryNameExists(const std::string& name, const std::string& optionalKey = {});
  static bool DrvRegistryNameExists(const std::string& name, const std::string& optionalKey, const Validator& validator);

  // The first service of the matching dictionary (accepted by the validator
  // when there is one), or 0.
  static drv::Service getDrvService(const std::optional<platform::Dictionary>& matching,
                                    const std::string& optionalKey, const Validator& optionalClassValidator);

  // A property of the first service matching a class or registry name, as
  // bytes; nullopt when there is none or its type is not supported.
  static std::optional<platform::Bytes> getDrvRegistryClass(const std::string& className, const std::string& property,
                                                            const std::string& optionalKey,
                                                            const Validator& classValidator = {});
  static std::optional<platform::Bytes> getDrvRegistryName(const std::string& name, const std::string& property,
                                                           const std::string& optionalKey,
                                                           const Validator& classValidator = {});
  static std::optional<platform::Bytes> getMatchingDict(const std::optional<platform::Dictionary>& matching,
                                                        const std::string& property, const std::string& optionalKey,
                                                        const Validator& optionalClassValidator);

  // The first `length` bytes of a data property (a string: its UTF-8 bytes).
  static std::optional<platform::Bytes> getIOregData(const std::string& className, const std::string& property,
                                                     size_t length, const std::string& optionalKey);
};

// The size of a registry value: 1 for a boolean, the number's byte size, a
// string's length in UTF-16 units, the byte length of data; 0 otherwise.
size_t DT_ZBTypeRefSize(const platform::Value& value);
// Writes the value into out (capacity *length) and sets *length to its size;
// 0 on success, 1 for an unsupported type or when out is too small.
int DT_ConvertZBTypeRefToValue(const platform::Value& value, uint8_t* out, size_t* length);

// Services of a plane whose property ("plane:property", or a property of
// "DrvDeviceTree") starts with the wanted bytes (every service with the
// property when wanted is nullopt). Up to `capacity` services are stored;
// *count counts every match. 0 on success, 1 on bad arguments or when the
// last value did not convert.
int FindDevicesWithProp(std::string_view spec, std::optional<std::string_view> wanted, drv::Service* services,
                        int capacity, int* count);
// 1 when some service has that registry name, else 0.
int findDeviceWithName(const std::string& name);

// Status codes of the shared test helpers.
class WVSharedTestStatusHelper {
 public:
  // code - 2010 for archive error codes 1 to 10, else -999 (also for none).
  static int64_t statusCodeForArchiveError(std::optional<int64_t> errorCode);
};
