// The colour wheel: names its picker circle, turns it by 6-degree steps for
// the screen reader, and speaks the picked colour after every 6 degrees of a
// drag and once more when the finger lifts. Main thread.
#include "accessibility/Sketchbubble/Sketchbubble.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

#include <cmath>
#include <numbers>

namespace {

using namespace ax;

// Its address is the key of the associated value; the content is never read. The rotation itself
// is stored per wheel.
const char kOriginalPickerRotation = 0;
constexpr double kStep = std::numbers::pi / 30.0;  // 6 degrees

// The stored rotation is the angle, in radians, from which the current drag is measured. It is set
// when a touch begins, moved forward after each spoken colour, and replaced by -1.0 when the touch
// ends.
double originalRotation(const Value& wheel) { return __VLAccessibilityGetAssociatedZRFloat(wheel, &kOriginalPickerRotation); }
void setOriginalRotation(const Value& wheel, double rotation) {
  __VLAccessibilitySetAssociatedZRFloat(wheel, &kOriginalPickerRotation, rotation);
}

// Shared by the ended and cancelled touches, so a cancelled drag also closes its measurement. The
// host goes first so that the colour spoken is the one it settled on.
Value touchEnded(Call& c) {
  c.super();
  // -1.0 marks that no drag is being measured; updatePickerPositionForPoint: then skips its
  // speech.
  setOriginalRotation(c.self(), -1.0);
  c.self().send("_accessibilitySpeakPickerColor");
  return {};
}

// Touches and screen-reader steps meet in updatePickerPositionForPoint:. The host moves and
// colours the circle there, and this category adds speech during a drag and the layout
// notification.
AX_PLUGIN_CLASSES(registerColorWheel) {
  SafeCategoryBuilder("HVTranscriptColorWheelAccessibility", "HVTranscriptColorWheel")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("HVTranscriptColorWheel", "NQFColorWheel");
        m.validateClassHasInstanceMethod("HVTranscriptColorWheel", "initWithFrame:", {"object", "struct ZRRect", nullptr});
        m.validateClassHasInstanceMethod("NQFColorWheel", "pickerRotation", {"double", nullptr});
        m.validateClassHasInstanceMethod("NQFColorWheel", "pickerCircle", {"object", nullptr});
        m.validateClassHasInstanceMethod("NQFColorWheel", "colorWheelRadius", {"double", nullptr});
        m.validateClassHasInstanceMethod("NQFColorWheel", "gradientWidth", {"double", nullptr});
        m.validateClassHasInstanceMethod("NQFColorWheel", "updatePickerPositionForPoint:", {"void", "struct ZRPoint", nullptr});
        m.validateClassHasInstanceMethod("NQFColorWheel", "touchesBegan: withEvent:", {"void", "object", "object", nullptr});
        m.validateClassHasInstanceMethod("NQFColorWheel", "touchesEnded: withEvent:", {"void", "object", "object", nullptr});
        m.validateClassHasInstanceMethod("NQFColorWheel", "touchesCancelled: withEvent:", {"void", "object", "object", nullptr});
      })
      .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
        // The host may return nil or another object from init, so the result of super is used from
        // here on, not c.self().
        Value wheel = c.super();
        if (!wheel.isNil()) wheel.send("_accessibilityLoadAccessibilityInformation");
        return wheel;
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        // The circle may not exist yet when init asks for this, so nil is skipped. The method can
        // be sent again once the circle is set, since writing the identifier twice changes
        // nothing.
        if (Value circle = c.self().safeValueForKey("pickerCircle"); !circle.isNil())
          circle.send("setAccessibilityIdentifier:", sketchbubble::kPickerCircleIdentifier);
        return {};
      })
      .method("touchesBegan:withEvent:", "void(object, object)", [](Call& c) -> Value {
        // The start angle is stored before the host sees the touch, so a picker move made while
        // the host handles it is already measured from the right place.
        setOriginalRotation(c.self(), c.self().safeDoubleForKey("pickerRotation"));
        return c.super();
      })
      .method("touchesEnded:withEvent:", "void(object, object)", touchEnded)
      .method("touchesCancelled:withEvent:", "void(object, object)", touchEnded)
      .method("updatePickerPositionForPoint:", "void(struct ZRPoint)", [](Call& c) -> Value {
        // The host must move the picker first, because pickerRotation is read below as the new
        // angle.
        c.super();
        const Value self = c.self();
        const double original = originalRotation(self);
        // The -1.0 left by an ended touch fails this test, so screen-reader steps after a drag
        // move the circle without speaking.
        if (original > 0.0) {
          const double moved =
              self.send("_accessibilityDifferenceBetweenAngle:andAngle:", self.safeDoubleForKey("pickerRotation"), original)
                  .doubleValue();
          // With a start of 1.0, a move to 1.05 stays silent, as 0.05 is below the step of about
          // 0.1047; a move to 1.11 speaks.
          if (std::fabs(moved) >= kStep) {
            self.send("_accessibilitySpeakPickerColor");
            // The base moves to the current angle, not by one step, so after a fast jump the next
            // colour needs a further 6 degrees from where the finger is now.
            setOriginalRotation(self, self.safeDoubleForKey("pickerRotation"));
          }
        }
        // Posted for steps as well as drags, naming the circle so that its new place is picked up.
        // A wheel that is not visible stays quiet.
        if (self.safeBoolForKey("_accessibilityViewIsVisible"))
          vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification,
                                              self.safeValueForKey("pickerCircle"));
        return {};
      })
      .method("_accessibilityIncrementColorPicker", "void()", [](Call& c) -> Value {
        return c.self().send("_accessibilityAdjustColorPickerBy:", kStep);
      })
      .method("_accessibilityDecrementColorPicker", "void()", [](Call& c) -> Value {
        return c.self().send("_accessibilityAdjustColorPickerBy:", -kStep);
      })
      .method("_accessibilityAdjustColorPickerBy:", "void(double)", [](Call& c) -> Value {
        // The step is turned into a point and sent through the method a drag uses, so the host
        // updates rotation and colour itself and the two cannot disagree.
        const Value self = c.self();
        const double a = self.safeDoubleForKey("pickerRotation") + c.arg(0).doubleValue();
        // Half the gradient's width is taken off so that the point lies in the middle of the
        // coloured ring: radius 100 and width 20 give 90.
        const double r = self.safeDoubleForKey("colorWheelRadius") - self.safeDoubleForKey("gradientWidth") * 0.5;
        const ZRRect bounds = self.safeValueForKey("bounds").rectValue();
        // The centre comes from the bounds, not the frame, because the point is in the wheel's own
        // coordinates.
        const ZRPoint centre{bounds.size.width * 0.5, bounds.size.height * 0.5};
        self.send("updatePickerPositionForPoint:", ZRPoint{centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
        return {};
      })
      .method("_accessibilityDifferenceBetweenAngle:andAngle:", "double(double, double)", [](Call& c) -> Value {
        // Adding pi before fmod and taking it off afterwards keeps the sign of a small turn: 1.1
        // against 1.0 gives 0.1, and 1.0 against 1.1 gives -0.1.
        return std::fmod(c.arg(0).doubleValue() - c.arg(1).doubleValue() + std::numbers::pi, 2 * std::numbers::pi) -
               std::numbers::pi;
      })
      .method("_accessibilityOriginalPickerRotation", "double()", [](Call& c) -> Value { return originalRotation(c.self()); })
      .method("_accessibilitySetOriginalPickerRotation:", "void(double)", [](Call& c) -> Value {
        setOriginalRotation(c.self(), c.arg(0).doubleValue());
        return {};
      })
      .method("_accessibilitySpeakPickerColor", "void()", [](Call& c) -> Value {
        // Reads the same property and conversion as the circle's accessibilityValue, so drag
        // speech and the value use the same words.
        vl::VLAccessibilitySpeak(c.self().safeValueForKey("pickerCircle").safeValueForKey("backgroundColor").send(
            "axColorStringForSpeaking"));
        return {};
      });
}

}  // namespace
