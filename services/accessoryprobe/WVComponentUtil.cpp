#include "services/accessoryprobe/WVComponentUtil.h"

#include <cstring>

#include "services/accessoryprobe/Log.h"

using accessoryprobe::registryLog;
using platform::Bytes;
using platform::Value;

namespace {

void setPropertyMatch(platform::Dictionary& matching, const std::string& key) {
  if (!key.empty()) matching.set(drv::kPropertyMatchKey, platform::Dictionary{{key, true}});
}

// UTF-16 length of UTF-8 text (4-byte sequences count twice).
size_t utf16Length(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) n += (c >= 0xF0) ? 2 : 1;
  }
  return n;
}

}  // namespace

WVComponentUtil& WVComponentUtil::sharedInstance() {
  static WVComponentUtil instance;
  return instance;
}

bool WVComponentUtil::DrvRegistryNameExists(const std::string& name, const std::string& optionalKey) {
  return DrvRegistryNameExists(name, optionalKey, {});
}

bool WVComponentUtil::DrvRegistryNameExists(const std::string& name, const std::string& optionalKey,
                                            const Validator& validator) {
  return getDrvService(drv::serviceNameMatching(name), optionalKey, validator) != drv::kNoService;
}

drv::Service WVComponentUtil::getDrvService(const std::optional<platform::Dictionary>& matching,
                                            const std::string& optionalKey, const Validator& validator) {
  if (!matching) {
    registryLog().notice("Class/name not found");
    return drv::kNoService;
  }
  platform::Dictionary match = *matching;
  setPropertyMatch(match, optionalKey);
  for (drv::Service service : drv::Registry::shared().matching(match)) {
    if (!validator || validator(service)) return service;
  }
  return drv::kNoService;
}

std::optional<Bytes> WVComponentUtil::getDrvRegistryClass(const std::string& className, const std::string& property,
                                                          const std::string& optionalKey,
                                                          const Validator& classValidator) {
  return getMatchingDict(drv::serviceMatching(className), property, optionalKey, classValidator);
}

std::optional<Bytes> WVComponentUtil::getDrvRegistryName(const std::string& name, const std::string& property,
                                                         const std::string& optionalKey,
                                                         const Validator& classValidator) {
  return getMatchingDict(drv::serviceNameMatching(name), property, optionalKey, classValidator);
}

std::optional<Bytes> WVComponentUtil::getMatchingDict(const std::optional<platform::Dictionary>& matching,
                                                      const std::string& property, const std::string& optionalKey,
                                                      const Validator& validator) {
  drv::Service service = getDrvService(matching, optionalKey, validator);
  if (service == drv::kNoService) {
    registryLog().notice("Driver service not found");
    return std::nullopt;
  }
  auto value = drv::Registry::shared().property(service, property);
  if (!value) {
    registryLog().notice("ioreg entry does not exist");
    return std::nullopt;
  }
  if (value->isData()) {
    registryLog().debug("   Got ZBData");
    return *value->dataValue();
  }
  if (value->isString()) {
    registryLog().debug("   Got ZBString");
    return Bytes(value->stringValue().begin(), value->stringValue().end());
  }
  if (value->isBool()) {
    registryLog().debug("   Got Boolean");
    return Bytes{static_cast<uint8_t>(value->boolValue() ? 1 : 0)};
  }
  if (value->isInt() || value->isUInt()) {
    registryLog().debug("   Got Float");
    int64_t number = value->int64Value();
    Bytes bytes(sizeof number);
    std::memcpy(bytes.data(), &number, sizeof number);
    return bytes;
  }
  registryLog().notice("Unsupported type from ioreg");
  return std::nullopt;
}

std::optional<Bytes> WVComponentUtil::getIOregData(const std::string& className, const std::string& property,
                                                   size_t length, const std::string& optionalKey) {
  auto matching = drv::serviceMatching(className);
  if (!matching) {
    registryLog().notice("Class %s not found", className.c_str());
    return std::nullopt;
  }
  setPropertyMatch(*matching, optionalKey);
  auto services = drv::Registry::shared().matching(*matching);
  if (services.empty()) {
    registryLog().notice("Driver service for %s not found", className.c_str());
    return std::nullopt;
  }
  auto value = drv::Registry::shared().property(services.front(), property);
  if (!value) {
    registryLog().notice("ioreg entry %@ does not exist", property.c_str());
    return std::nullopt;
  }
  if (value->isData()) {
    registryLog().debug("   Got ZBData");
    const Bytes& data = *value->dataValue();
    return Bytes(data.begin(), data.begin() + static_cast<long>(std::min(length, data.size())));
  }
  if (value->isString()) {
    registryLog().debug("   Got ZBString");
    return Bytes(value->stringValue().begin(), value->stringValue().end());
  }
  registryLog().notice("Unsupported type from ioreg");
  return std::nullopt;
}

size_t DT_ZBTypeRefSize(const Value& value) {
  if (value.isBool()) return 1;
  if (value.isInt() || value.isUInt() || value.isDouble()) return 8;
  if (value.isString()) return utf16Length(value.stringValue());
  if (value.isData()) return value.dataValue()->size();
  return 0;
}

int DT_ConvertZBTypeRefToValue(const Value& value, uint8_t* out, size_t* length) {
  if (!value.isBool() && !value.isInt() && !value.isUInt() && !value.isDouble() && !value.isString() &&
      !value.isData())
    return 1;
  size_t size = DT_ZBTypeRefSize(value);
  if (!out || !length || *length == 0 || *length < size) {
    registryLog().error("Could not convert ZBTypeRef to value");
    return 1;
  }
  if (value.isBool()) {
    out[0] = value.boolValue() ? 1 : 0;
  } else if (value.isDouble()) {
    double d = value.doubleValue();
    std::memcpy(out, &d, sizeof d);
  } else if (value.isInt() || value.isUInt()) {
    int64_t n = value.int64Value();
    std::memcpy(out, &n, sizeof n);
  } else if (value.isString()) {
    // 8-bit characters; this code page holds ASCII only, so the text stops at
    // the first other character.
    size_t i = 0;
    for (unsigned char c : value.stringValue()) {
      if (c >= 0x80) break;
      out[i++] = c;
    }
    if (i < size) std::memset(out + i, 0, size - i);
  } else {
    std::memcpy(out, value.dataValue()->data(), size);
  }
  *length = size;
  return 0;
}

int FindDevicesWithProp(std::string_view spec, std::optional<std::string_view> wanted, drv::Service* services,
                        int capacity, int* count) {
  if (!count || spec.empty() || !services || capacity <= 0) {
    registryLog().error("Could not find devices with property.");
    return 1;
  }
  std::string plane = drv::kDefaultPlane, property(spec);
  if (size_t colon = spec.find(':'); colon != std::string_view::npos) {
    plane = std::string(spec.substr(0, colon));
    property = std::string(spec.substr(colon + 1));
  }
  int matches = 0, status = 0;
  for (drv::Service service : drv::Registry::shared().walk(plane)) {
    auto value = drv::Registry::shared().property(service, property);
    if (!value) continue;
    size_t size = DT_ZBTypeRefSize(*value);
    if (size == 0) break;
    Bytes buffer(size);
    size_t length = size;
    status = DT_ConvertZBTypeRefToValue(*value, buffer.data(), &length);
    bool match = true;
    if (wanted && length > 0) {
      // Compares no further than the wanted bytes reach.
      match = wanted->size() >= length && std::memcmp(buffer.data(), wanted->data(), length) == 0;
    }
    if (match) {
      if (matches < capacity) services[matches] = service;
      ++matches;
    }
  }
  *count = matches;
  return status == 0 ? 0 : 1;
}

int findDeviceWithName(const std::string& name) {
  drv::Service services[10];
  int count = 0;
  if (FindDevicesWithProp("DrvService:name", std::string_view(name), services, 10, &count) != 0 || count == 0) {
    registryLog().debug("%s not found.", name.c_str());
    return 0;
  }
  registryLog().debug("%s found.", name.c_str());
  return 1;
}

int64_t WVSharedTestStatusHelper::statusCodeForArchiveError(std::optional<int64_t> code) {
  if (code && *code >= 1 && *code <= 10) return *code - 2010;
  return -999;
}
