// The major widget list: its view carries an identifier and the footer's
// customize button a label. Main thread.
#include "accessibility/Widgets/Widgets.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

constexpr const char* kController = "JQMajorListViewController";

AX_PLUGIN_CLASSES(registerMajorListViewController) {
  SafeCategoryBuilder("JQMajorListViewControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass(kController, "VLViewController");
        m.validateClassHasInstanceMethod(kController, "footerView", {"object", nullptr});
        m.validateClassHasInstanceMethod("JQWidgetListFooterView", "customizeButton", {"object", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().safeValueForKey("view").send("setAccessibilityIdentifier:", "JQMajorListViewControllerView");
        c.self()
            .safeValueForKeyPath("footerView.customizeButton")
            .send("setAccessibilityLabel:", widgets::localized("customize.button.label"));
        return {};
      })
      .method("loadView", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      });
}

}  // namespace
