// A module container: its content controller is a supplementary item, and
// loading its information loads its module's.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerContentModuleContainerViewController) {
  SafeCategoryBuilder("YTUIContentModuleContainerViewControllerAccessibility",
                      "YTUIContentModuleContainerViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("YTUIContentModuleContainerViewController", "contentViewController",
                                         {"object", nullptr});
        m.validateClassHasInstanceMethod("YTUIContentModuleContainerViewController", "contentModule", {"object", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformationSupplementaryItems", "object()", [](Call& c) -> Value {
        const Value content = c.self().safeValueForKey("contentViewController");
        return content.isNil() ? makeArray() : makeArray({content});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().safeValueForKey("contentModule").send("_accessibilityLoadAccessibilityInformation");
        return {};
      });
}

}  // namespace
