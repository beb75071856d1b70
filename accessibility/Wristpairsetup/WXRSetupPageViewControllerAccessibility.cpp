// A setup page: its title is a header and the first element of the
// screen, after loading and after each title update. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

Value loadThen(Call& c) {
  c.super();
  c.self().send("_accessibilityLoadAccessibilityInformation");
  return {};
}

AX_PLUGIN_CLASSES(registerSetupPageViewController) {
  SafeCategoryBuilder("WXRSetupPageViewControllerAccessibility", "WXRSetupPageViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("WXRSetupPageViewController", "viewDidLoad", {"void", nullptr});
        m.validateClassHasInstanceMethod("WXRSetupPageViewController", "updateTitleLabel", {"void", nullptr});
        m.validateClassHasInstanceVariable("WXRSetupPageViewController", "_titleLabel", "VLLabel");
      })
      .method("viewDidLoad", "void()", loadThen)
      .method("updateTitleLabel", "void()", loadThen)
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value title = c.self().safeValueForKey("_titleLabel");
        title.send("setAccessibilityTraits:", vl::VLAccessibilityTraitHeader);
        title.send("_setAccessibilityServesAsFirstElement:", true);
        return {};
      });
}

}  // namespace
