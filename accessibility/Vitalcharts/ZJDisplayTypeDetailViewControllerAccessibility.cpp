// A data type's detail screen: the unit row's detail text speaks the unit's
// name, set each time the host configures the cell. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerDisplayTypeDetail) {
  SafeCategoryBuilder("ZJDisplayTypeDetailViewControllerAccessibility", "ZJDisplayTypeDetailViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("ZJDisplayTypeDetailViewController", "_profile", "ZJProfile");
        m.validateClassHasInstanceMethod("ZJProfile", "unitController", {"object", nullptr});
        m.validateClassHasInstanceMethod("ZJDisplayTypeDetailViewController", "_configureCell:forTableView:",
                                         {"void", "object", "object", nullptr});
        m.validateClassHasInstanceVariable("ZJDisplayTypeDetailViewController", "_displayType", "WJDisplayType");
        m.validateClass("ZJUnitTableViewCell");
      })
      .method("_configureCell:forTableView:", "void(object, object)", [](Call& c) -> Value {
        c.super();
        const Value cell = c.arg(0);
        if (AXSafeClassFromString("ZJUnitTableViewCell").isNil() || !cell.isKindOfClass("ZJUnitTableViewCell")) return {};
        const Value displayType = __VLAccessibilityCastAsClass("WJDisplayType", c.self().safeValueForKey("_displayType"));
        const Value unitController = c.self().safeValueForKey("_profile").safeValueForKey("unitController");
        if (displayType.isNil() || unitController.isNil()) return {};
        Value name;
        AXPerformSafeBlock([&] { name = unitController.send("accessibilityNameForDisplayType:", displayType); });
        if (!name.isString()) return {};
        cell.safeValueForKey("detailTextLabel").send("setAccessibilityLabel:", name);
        return {};
      });
}

}  // namespace
