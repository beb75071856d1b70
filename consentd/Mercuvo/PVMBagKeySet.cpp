#include "consentd/Mercuvo/PVMBagKeySet.h"

#include <map>
#include <mutex>

namespace consentd {
namespace {

std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::pair<std::string, std::string>, PVMMutableBagKeySet>& registry() {
  static auto* sets = new std::map<std::pair<std::string, std::string>, PVMMutableBagKeySet>();
  return *sets;
}

}  // namespace

const char* bagValueTypeName(PVMBagValueType type) {
  switch (type) {
    case PVMBagValueType::kArray: return "array";
    case PVMBagValueType::kBoolean: return "boolean";
    case PVMBagValueType::kDouble: return "double";
    case PVMBagValueType::kInteger: return "integer";
    case PVMBagValueType::kString: return "string";
    case PVMBagValueType::kURL: return "URL";
    case PVMBagValueType::kDictionary: return "dictionary";
  }
  return "unknown";
}

std::optional<PVMBagValueType> PVMBagKeySet::typeOfKey(std::string_view key) const {
  for (const auto& [name, type] : fEntries)
    if (name == key) return type;
  return std::nullopt;
}

void PVMBagKeySet::registerBagKeySet(const PVMBagKeySet& keySet, const std::string& profile,
                                     const std::string& profileVersion) {
  std::lock_guard lock(registryMutex());
  registry()[{profile, profileVersion}].unionBagKeySet(keySet);
}

PVMBagKeySet PVMBagKeySet::registeredKeySet(const std::string& profile, const std::string& profileVersion) {
  std::lock_guard lock(registryMutex());
  auto found = registry().find({profile, profileVersion});
  if (found == registry().end()) return PVMBagKeySet();
  return found->second;
}

void PVMMutableBagKeySet::addBagKey(std::string key, PVMBagValueType valueType) {
  if (typeOfKey(key)) return;
  fEntries.emplace_back(std::move(key), valueType);
}

void PVMMutableBagKeySet::unionBagKeySet(const PVMBagKeySet& other) {
  for (const auto& [key, type] : other.entries()) addBagKey(key, type);
}

}  // namespace consentd
