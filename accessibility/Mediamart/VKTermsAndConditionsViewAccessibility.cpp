// The terms label reads as a link.
#include "accessibility/common/Registration.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTermsAndConditionsView) {
  SafeCategoryBuilder("VKTermsAndConditionsViewAccessibility", "VKTermsAndConditionsView")
      .method("_termsAndConditionsControl", "object()", [](Call& c) -> Value {
        Value control = c.super();
        const Value label = control.safeValueForKey("_label");
        if (!label.isNil())
          label.send("setAccessibilityTraits:",
                     label.send("accessibilityTraits").unsignedValue() | vl::VLAccessibilityTraitLink);
        return control;
      });
}

}  // namespace
