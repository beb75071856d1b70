// The weight page: after each layout its table is marked and keeps the
// prompt as its header and the weight picker as its footer for assistive
// technologies (StridonVLTableViewAccessibility answers them). Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSettingsWeightController) {
  SafeCategoryBuilder("StridonSettingsWeightControllerAccessibility", "StridonSettingsWeightController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("StridonSettingsWeightController", "_layoutViews", {"void", nullptr});
      })
      .method("_layoutViews", "void()", [](Call& c) -> Value {
        c.super();
        const Value table = c.self().safeValueForKey("view");
        if (table.isNil()) return {};
        table.send("accessibilitySetIdentification:", "TableWithFakeHeaderFooter");
        _accessibilitySetRetainedValue(table, c.self().safeValueForKey("_promptLabel"), "_axHeader");
        _accessibilitySetRetainedValue(table, c.self().safeValueForKey("_weightPicker"), "_axFooter");
        return {};
      });
}

}  // namespace
