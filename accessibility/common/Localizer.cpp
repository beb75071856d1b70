#include "accessibility/common/Localizer.h"

#include "platform/axruntime/Bundle.h"

#include <filesystem>

namespace ax::plugin {

Value localizedString(const Value& bundle, const Value& key, std::string_view table) {
  auto b = bundle.as<Bundle>();
  if (!b || !key.isString()) return {};
  return b->localizedStringForKey(*key.string(), "", table);
}

Value bundleOfClass(std::string_view className) { return Bundle::bundleForClass(Value(className)); }

Value bundleWithIdentifier(std::string_view identifier) { return Bundle::bundleWithIdentifier(identifier); }

Value bundleInAccessibilityBundlesDirectory(std::string_view bundleFileName) {
  const auto path = std::filesystem::path(AXSystemGetAccessibilityBundlesDirectoryPath()) / std::string(bundleFileName);
  return Bundle::bundleWithPath(path.string());
}

}  // namespace ax::plugin
