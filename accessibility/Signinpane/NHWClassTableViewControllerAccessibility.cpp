// The list of classes: its single title label is a header, and the escape
// gesture presses its footer button. Main thread.
#include "accessibility/Signinpane/Signinpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kController = "NHWClassTableViewController";

AX_PLUGIN_CLASSES(registerClassTableViewController) {
  SafeCategoryBuilder("NHWClassTableViewControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kController, "footerButtonPressed:", {"void", "object", nullptr});
        m.validateClassHasInstanceMethod(kController, "viewDidLoad", {"void", nullptr});
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value view = __VLAccessibilityCastAsClass("VLView", c.self().safeValueForKey("view"));
        std::vector<Value> labels;
        for (const Value& sub : arrayItems(view.safeValueForKey("subviews")))
          if (sub.isKindOfClass("VLLabel")) labels.push_back(sub);
        if (labels.size() == 1) signinpane::addTraits(labels.front(), vl::VLAccessibilityTraitHeader);
        return {};
      })
      .method("accessibilityPerformEscape", "bool()", [](Call& c) -> Value {
        const Value controller = c.self();
        if (AXPerformSafeBlock([&] { controller.send("footerButtonPressed:", Value()); })) return true;
        return c.super();
      });
}

}  // namespace
