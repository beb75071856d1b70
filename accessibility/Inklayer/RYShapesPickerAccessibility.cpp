// The shape picker's buttons read the shape their tag names. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

const char* shapeKey(int64_t tag) {
  switch (tag) {
    case 764000: return "square.shape.button";
    case 764002: return "circle.shape.button";
    case 764005: return "arrow.shape.button";
    case 764007: return "speech.shape.button";
    default: return nullptr;
  }
}

AX_PLUGIN_CLASSES(registerShapesPicker) {
  SafeCategoryBuilder("RYShapesPickerAccessibility", "RYShapesPicker")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYShapesPicker", "setShapes:", {"void", "object", nullptr});
        m.validateClassIsKindOfClass("RYShapesPicker", "RYModernToolbarPicker");
        m.validateClassHasInstanceMethod("RYModernToolbarPicker", "stackview", {"object", nullptr});
      })
      .method("setShapes:", "void(object)", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        for (const Value& button : arrayItems(c.self().safeVLViewForKey("stackview").safeValueForKey("subviews")))
          if (const char* key = shapeKey(button.safeIntegerForKey("tag")))
            button.send("setAccessibilityLabel:", inklayer::localized(key));
        return {};
      });
}

}  // namespace
