// A pane header's title label is a header. Main thread.
#include "accessibility/Signinpane/Signinpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPaneHeaderView) {
  SafeCategoryBuilder("NHWPaneHeaderViewAccessibility", "NHWPaneHeaderView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("NHWPaneHeaderView", "mTitleLabel", "VLLabel");
      })
      .method("didMoveToWindow", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        signinpane::addTraits(__VLAccessibilityCastAsClass("VLView", c.self().safeValueForKey("mTitleLabel")),
                              vl::VLAccessibilityTraitHeader);
        return {};
      });
}

}  // namespace
