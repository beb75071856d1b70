// One quick action of a home-screen menu: a button reading its title and
// subtitle; the escape gesture asks the shell to dismiss the menu. Main
// thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerActionView) {
  SafeCategoryBuilder("LQUIActionViewAccessibility", "LQUIActionView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("LQUIActionView", "_titleLabel", "LQUIActionViewLabel");
        m.validateClassHasInstanceVariable("LQUIActionView", "_subtitleLabel", "LQUIActionViewLabel");
        m.validateClassHasInstanceMethod("LQUIActionViewLabel", "text", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return __VLAXStringForVariables({c.self().safeValueForKey("_titleLabel").safeValueForKey("text"),
                                         c.self().safeValueForKey("_subtitleLabel").safeValueForKey("text")});
      })
      .method("accessibilityPerformEscape", "bool()", [](Call&) -> Value {
        QNNotificationCenter::defaultCenter().postNotificationName("AXDismissShortcutMenu", Value());
        return true;
      });
}

}  // namespace
