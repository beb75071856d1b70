// The row of shape suggestions for a sketch: each button reads the shape it
// suggests, and a chosen background is a plain button. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

#include <algorithm>

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerCandidatePicker) {
  SafeCategoryBuilder("RYCandidatePickerView_LumaroAccessibility", "RYCandidatePickerView_Lumaro")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYCandidatePickerView_Lumaro", "_createButtonsWithBlurStyle:",
                                         {"void", "int64", nullptr});
        m.validateClassHasInstanceMethod("RYCandidatePickerView_Lumaro", "_selectBackground: animated:",
                                         {"void", "object", "bool", nullptr});
        m.validateClassHasInstanceMethod("RYCandidatePickerView_Lumaro", "annotations", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYCandidatePickerView_Lumaro", "buttons", {"object", nullptr});
      })
      .method("_createButtonsWithBlurStyle:", "void(int64)", [](Call& c) -> Value {
        c.super();
        const std::vector<Value> annotations =
            arrayItems(__VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKey("annotations")));
        const std::vector<Value> buttons =
            arrayItems(__VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKey("buttons")));
        for (size_t i = 0; i < std::min(annotations.size(), buttons.size()); ++i) {
          buttons[i].send("setAccessibilityLabel:", inklayer::localized("sketch.suggestion.label"));
          buttons[i].send("setAccessibilityValue:",
                          __VLAccessibilitySafeClass("RYAnnotation", annotations[i]).safeValueForKey("displayName"));
        }
        return {};
      })
      .method("_selectBackground:animated:", "void(object, bool)", [](Call& c) -> Value {
        c.super();
        c.arg(0).send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton);
        return {};
      });
}

}  // namespace
