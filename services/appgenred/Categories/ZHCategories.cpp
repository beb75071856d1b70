#include "services/appgenred/Categories/ZHCategories.h"

#include "platform/core/PropertyList.h"

namespace zh {

namespace {
constexpr const char* kClassKey = "$class";
constexpr const char* kIdentifierKey = "identifier";
}  // namespace

uint64_t ZHCategory::hash() const {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : fIdentifier) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::optional<platform::Bytes> ZHCategory::archive() const {
  platform::Value value = platform::Dictionary{{kClassKey, "ZHCategory"}, {kIdentifierKey, fIdentifier}};
  auto encoded = platform::encodePropertyList(value, platform::PropertyListFormat::Binary);
  if (!encoded) return std::nullopt;
  return platform::Bytes(encoded.bytes.begin(), encoded.bytes.end());
}

std::optional<ZHCategory> ZHCategory::unarchive(const platform::Bytes& bytes) {
  auto decoded = platform::decodePropertyList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!decoded || !decoded.value.isDictionary()) return std::nullopt;
  const auto* cls = decoded.value.find(kClassKey);
  const auto* identifier = decoded.value.find(kIdentifierKey);
  if (!cls || !cls->isString() || cls->stringValue() != "ZHCategory" || !identifier || !identifier->isString())
    return std::nullopt;
  return ZHCategory(identifier->stringValue());
}

std::optional<std::string> ZHCategory::parentAppBundleIdentifierForAppRecord(
    const platform::apps::ApplicationProxy& record) {
  auto info = record.infoDictionary();
  if (!info) return std::nullopt;
  const auto* parent = info->find(kParentApplicationIdentifierKey);
  if (!parent || !parent->isString() || parent->stringValue().empty() ||
      parent->stringValue() == record.bundleIdentifier())
    return std::nullopt;
  // Only an installed app counts as a parent.
  if (!platform::apps::ApplicationProxy::applicationProxyForIdentifier(parent->stringValue())) return std::nullopt;
  return parent->stringValue();
}

}  // namespace zh
