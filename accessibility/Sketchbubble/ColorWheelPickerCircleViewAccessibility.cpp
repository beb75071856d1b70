// The colour wheel's picker circle (any view with the picker identifier) as
// an adjustable element whose value is the picked colour; every other view
// answers as its host does. Main thread.
#include "accessibility/Sketchbubble/Sketchbubble.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// The category below sits on VLView, so this test decides for whichever view is asked.
// HVTranscriptColorWheelAccessibility gives the circle its identifier; until that has run, the
// circle answers like a plain view.
bool isPicker(const Value& view) {
  return view.send("accessibilityIdentifier").stringOr() == sketchbubble::kPickerCircleIdentifier;
}

AX_PLUGIN_CLASSES(registerPickerCircle) {
  SafeCategoryBuilder("ColorWheelPickerCircleViewAccessibility", "VLView")
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value { return isPicker(c.self()) ? Value(true) : c.super(); })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        // The host's traits are read first and the adjustable bit is added to them, so traits the
        // circle already had are kept.
        const Value traits = c.super();
        return isPicker(c.self()) ? Value(traits.unsignedValue() | vl::VLAccessibilityTraitAdjustable) : traits;
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        if (!isPicker(c.self())) return c.super();
        // The value is read from the live background colour on each request and nothing is cached,
        // so after a step the new colour is what gets read.
        return c.self().safeValueForKey("backgroundColor").send("axColorStringForSpeaking");
      })
      .method("accessibilityPath", "object()", [](Call& c) -> Value {
        return isPicker(c.self()) ? c.self().send("_accessibilityCirclePathBasedOnBoundsWidth") : c.super();
      })
      .method("accessibilityIncrement", "void()", [](Call& c) -> Value {
        if (!isPicker(c.self())) return c.super();
        // The circle cannot turn itself and passes the step to its superview. This needs the
        // circle to be a direct subview of the wheel, which implements the selector.
        return c.self().safeValueForKey("superview").send("_accessibilityIncrementColorPicker");
      })
      .method("accessibilityDecrement", "void()", [](Call& c) -> Value {
        if (!isPicker(c.self())) return c.super();
        return c.self().safeValueForKey("superview").send("_accessibilityDecrementColorPicker");
      });
}

}  // namespace
