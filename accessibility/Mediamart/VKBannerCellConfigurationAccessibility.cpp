// A banner reads as a featured app in the app store, a featured album
// elsewhere, in the store language.
#include "accessibility/Mediamart/Mediamart.h"
#include "accessibility/common/Registration.h"
#include "platform/axruntime/MainBundle.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

AX_PLUGIN_CLASSES(registerBannerCellConfiguration) {
  SafeCategoryBuilder("VKBannerCellConfigurationAccessibility", "VKBannerCellConfiguration")
      .method("accessibilityTableViewCellText", "object()",
              [](Call&) -> Value {
                return mediamart::localized(endsWith(mainBundleIdentifier().stringOr(), "Wareport") ? "featured.app"
                                                                                                    : "featured.album");
              })
      .method("accessibilityLanguage", "object()", [](Call&) -> Value { return mediamart::storeLanguageByKey(); });
}

}  // namespace
