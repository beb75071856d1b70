#include "consentd/Mercuvo/PVMBag.h"

#include <map>
#include <mutex>

#include "consentd/Mercuvo/PVMErrors.h"
#include "platform/core/PropertyList.h"
#include "platform/root/Root.h"

namespace consentd {
namespace {

KJError bagError(int64_t code, std::string message) {
  return KJError(code, "Bag error", std::move(message), std::nullopt, kMercuvoErrorDomain);
}

bool hasType(const platform::Value& value, PVMBagValueType type) {
  switch (type) {
    case PVMBagValueType::kArray: return value.isArray();
    case PVMBagValueType::kBoolean: return value.isBool();
    case PVMBagValueType::kDouble: return value.isNumber();
    case PVMBagValueType::kInteger: return value.isInt() || value.isUInt();
    case PVMBagValueType::kString: return value.isString();
    case PVMBagValueType::kURL: return value.isString() && URL::parse(value.stringValue()).has_value();
    case PVMBagValueType::kDictionary: return value.isDictionary();
  }
  return false;
}

}  // namespace

PVMBag::PVMBag(std::string profile, std::string profileVersion)
    : fProfile(std::move(profile)), fVersion(std::move(profileVersion)) {}

std::shared_ptr<PVMBag> PVMBag::bagForProfile(const std::string& profile, const std::string& profileVersion) {
  static std::mutex mutex;
  static auto* bags = new std::map<std::pair<std::string, std::string>, std::shared_ptr<PVMBag>>();
  std::lock_guard lock(mutex);
  auto& bag = (*bags)[{profile, profileVersion}];
  if (!bag) bag = std::make_shared<PVMBag>(profile, profileVersion);
  return bag;
}

std::filesystem::path PVMBag::documentPath() const {
  return platform::rootPath("/var/db/mercuvo/bags") / (fProfile + "-" + fVersion + ".json");
}

PVMBagValue PVMBag::stringForKey(const std::string& key) const {
  return PVMBagValue(shared_from_this(), key, PVMBagValueType::kString);
}

PVMBagValue PVMBag::URLForKey(const std::string& key) const {
  return PVMBagValue(shared_from_this(), key, PVMBagValueType::kURL);
}

PVMBagValue PVMBag::arrayForKey(const std::string& key) const {
  return PVMBagValue(shared_from_this(), key, PVMBagValueType::kArray);
}

std::optional<platform::Value> PVMBag::readDocument(KJError* error) const {
  platform::PropertyListRead read =
      platform::readPropertyList(documentPath(), platform::FileTrustPolicy::RequireTrusted);
  if (!read.ok()) {
    if (error) *error = bagError(kPVMErrorBagUnavailable, "Bag " + fProfile + "/" + fVersion +
                                                              " is unavailable: " + read.error);
    return std::nullopt;
  }
  if (!read.value.isDictionary()) {
    if (error) *error = bagError(kPVMErrorBagUnavailable, "Bag " + fProfile + "/" + fVersion + " is not an object");
    return std::nullopt;
  }
  return std::move(read.value);
}

std::optional<platform::Value> PVMBag::resolve(const std::string& key, PVMBagValueType type,
                                               KJError* error) const {
  std::optional<PVMBagValueType> registered = PVMBagKeySet::registeredKeySet(fProfile, fVersion).typeOfKey(key);
  if (!registered || *registered != type) {
    if (error) *error = bagError(kPVMErrorBagKeyNotRegistered, "Bag key " + key + " is not registered as " +
                                                                   bagValueTypeName(type) + " for " + fProfile);
    return std::nullopt;
  }
  std::optional<platform::Value> document = readDocument(error);
  if (!document) return std::nullopt;
  const platform::Value* value = document->find(key);
  if (!value || value->isNull()) {
    if (error) *error = bagError(kPVMErrorBagKeyMissing, "Bag key " + key + " is missing");
    return std::nullopt;
  }
  if (!hasType(*value, type)) {
    if (error) *error = bagError(kPVMErrorBagValueType, "Bag key " + key + " is not a " + bagValueTypeName(type));
    return std::nullopt;
  }
  return *value;
}

std::optional<std::vector<std::string>> PVMBag::credentialHostPatterns(KJError* error) const {
  std::optional<platform::Value> document = readDocument(error);
  if (!document) return std::nullopt;
  std::vector<std::string> patterns;
  PVMBagKeySet registered = PVMBagKeySet::registeredKeySet(fProfile, fVersion);
  for (const auto& [key, type] : registered.entries()) {
    const platform::Value& value = (*document)[key];
    if (type == PVMBagValueType::kURL && value.isString()) {
      if (auto url = URL::parse(value.stringValue()); url && !url->host().empty()) patterns.push_back(url->host());
    } else if (key == "trustedDomains" && type == PVMBagValueType::kArray) {
      for (const auto& entry : value.arrayValue())
        if (entry.isString() && !entry.stringValue().empty()) patterns.push_back(entry.stringValue());
    }
  }
  return patterns;
}

}  // namespace consentd
