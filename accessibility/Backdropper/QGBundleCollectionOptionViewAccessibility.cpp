// The options for the kinds of wallpaper (still, motion, dynamic) as buttons
// named by their kind. Main thread.
#include "accessibility/Backdropper/Backdropper.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/SystemUI.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using backdropper::localized;

uint64_t wallpaperType(const Value& option) {
  return option.safeValueForKey("bundleCollection").safeUnsignedIntegerForKey("wallpaperType");
}

AX_PLUGIN_CLASSES(registerOptionView) {
  SafeCategoryBuilder("QGBundleCollectionOptionViewAccessibility", "QGBundleCollectionOptionView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("QGBundleCollectionOptionView", "bundleCollection", {"object", nullptr});
        m.validateClassHasInstanceMethod("VQWallpaperBundleCollection", "wallpaperType", {"uint64", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        switch (wallpaperType(c.self())) {
          case 0: return localized("still.wallpapers");
          case 1:
            return vl::AXAttributedStringForBetterPronuciation(localized("motion.wallpapers"),
                                                               vl::VLAXBetterPronuciationKeyLive);
          case 2: return localized("dynamic.wallpapers");
          default: return c.super();
        }
      })
      .method("accessibilityUserInputLabels", "object()", [](Call& c) -> Value {
        switch (wallpaperType(c.self())) {
          case 0: return makeArray({localized("still.wallpapers.short")});
          case 2: return makeArray({localized("dynamic.wallpapers.short")});
          default: return c.super();
        }
      });
}

}  // namespace
