// The expanded sketch composer: button labels kept current with the camera,
// camera speech, escape collapsing the composer, focus moves as the colour
// wheel, gesture instructions and camera preview come and go, and the host's
// composition-controls timer deferred by 20 s while the screen reader or
// switch access runs. Main thread; the deferral timer runs on the main queue
// and keeps the composer until it fires.
#include "accessibility/Sketchbubble/Sketchbubble.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using sketchbubble::focus;
using sketchbubble::localized;

// Names under which values are attached to objects: the deferral timer to the composer, the
// expanded flag to its canvas view.
constexpr const char* kShowControlsTimerKey = "ShowControlsTimer";
constexpr const char* kExpandedKey = "_axExpanded";
// In seconds, counted from the latest request to start the host's timer.
constexpr double kShowControlsDeferral = 20.0;

// Looked up again on each use and not kept, since the canvas can be missing or replaced; most
// callers check the result for nil.
Value canvasOf(const Value& composer) { return composer.safeValueForKey("canvasView"); }

// Buttons may not exist in every state of the composer, so a nil button is passed over and callers
// can hand in a lookup unchecked.
void setLabel(const Value& button, const Value& label) {
  if (!button.isNil()) button.send("setAccessibilityLabel:", label);
}

// The category reaches the host by strings, which the compiler cannot check. A name added to the
// methods below belongs here too, with its type.
void validations(ValidationManager& m) {
  const char* c = "HVTranscriptDetailCanvasViewController";
  m.validateClass("NQFCanvasViewController");
  m.validateClassHasInstanceVariable("NQFCanvasViewController", "_cancelButton", "VLButton");
  m.validateClassHasInstanceMethod("NQFCanvasViewController", "_cancelButton", {"object", nullptr});
  m.validateClassIsKindOfClass(c, "NQFCanvasViewController");
  // Pairs of instance variable and expected type, checked in turn against the composer class.
  for (const auto& [variable, type] : std::vector<std::pair<const char*, const char*>>{
           {"_videoOnButton", "VLButton"},
           {"_videoRecordButton", "HVVideoRecordButton"},
           {"_cameraFlipButton", "VLButton"},
           {"_sendButton", "VLButton"},
           {"_videoController", "HVVideoController"},
           {"_photoCaptureButton", "HVVideoRecordButton"},
           {"_expandColorPickerButton", "VLButton"},
           {"_expandToCameraButton", "VLButton"},
           {"_gestureInstructionButton", "VLButton"},
           {"_gestureInstructionView", "GestureInstructionView"},
           {"_showingCompositionControls", "bool"},
           {"_expandToGestureInstructionView", "bool"}})
    m.validateClassHasInstanceVariable(c, variable, type);
  m.validateClassHasInstanceMethod(c, "colorPicker", {"object", nullptr});
  m.validateClassHasProperty(c, "canvasView", "object");
  m.validateClassHasInstanceMethod(c, "presentationDelegate", {"object", nullptr});
  // These selectors share one signature, no arguments and no result, so one loop covers them.
  for (const char* selector : {"viewDidLoad", "updateVideoUI", "_cameraFlipButtonTapped",
                               "_startShowCompositionControlsTimer", "expandUI", "_expandColorPickerButtonTapped",
                               "_sendButtonTapped"})
    m.validateClassHasInstanceMethod(c, selector, {"void", nullptr});
  m.validateClassHasInstanceMethod(c, "_setShowingGestureInstructionView:", {"void", "bool", nullptr});
  m.validateClassHasInstanceMethod(c, "videoControllerDidStartPreview:", {"void", "object", nullptr});
  m.validateClassHasInstanceMethod(c, "videoControllerDidStopPreview:", {"void", "object", nullptr});
  m.validateClassHasInstanceMethod(c, "colorPicker: requestsPresentColorWheel:", {"void", "object", "object", nullptr});
  m.validateClassHasInstanceMethod(c, "colorPicker: requestsDismissColorWheel:", {"void", "object", "object", nullptr});
  m.validateClass("NQFColorPicker");
  m.validateClassHasInstanceMethod("NQFColorPicker", "paletteCircles", {"object", nullptr});
  m.validateClassHasInstanceMethod("NQFColorPicker", "selectedCircle", {"object", nullptr});
  m.validateClassHasInstanceVariable(c, "_showCompositionControlsTimer", "QNTimer");
  m.validateClassHasInstanceMethod("HVVideoController", "videoDevice", {"object", nullptr});
  // An int64, because the camera wording below switches on the integer position.
  m.validateClassHasInstanceMethod("CamCaptureDevice", "position", {"int64", nullptr});
  // The message that accessibilityPerformEscape sends to collapse the composer.
  m.validateProtocolHasRequiredInstanceMethod("HVTranscriptDetailCanvasViewControllerPresentationDelegate",
                                              "canvasViewController: requestsPresentationStyleExpanded:");
}

// Most overrides let the host act first and then adjust labels, flags and focus to the result. The
// exceptions are expandUI and _sendButtonTapped, which set the expanded flag first, and the
// controls timer, which may hold the host back.
AX_PLUGIN_CLASSES(registerComposer) {
  SafeCategoryBuilder("HVTranscriptDetailCanvasViewControllerAccessibility", "HVTranscriptDetailCanvasViewController")
      .validations(validations)
      .method("init", "object()", [](Call& c) -> Value {
        Value self = c.super();
        // Focus notifications feed _axFocusChanged:, which restarts the controls timer as focus
        // enters or leaves a palette circle. A nil result of init is returned without registering.
        if (!self.isNil())
          QNNotificationCenter::defaultCenter().addObserver(self, "_axFocusChanged:",
                                                            "VLAccessibilityElementFocusedNotification", Value());
        return self;
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        // The host builds its view first, so buttons created while loading are there to be
        // labelled.
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value self = c.self();
        // Labels that do not depend on state are set once here. The flip button gets just its
        // hint, since its label names the current camera and is renewed by updateVideoUI and
        // _cameraFlipButtonTapped.
        setLabel(self.safeValueForKey("_videoOnButton"), localized("video.on.button.label"));
        if (Value flip = self.safeValueForKey("_cameraFlipButton"); !flip.isNil())
          flip.send("setAccessibilityHint:", localized("camera.chooser.button.hint"));
        // Looks a button up by key and casts it to VLButton; the result is checked for nil before
        // use, either in place or in setLabel.
        auto button = [&](const char* key) { return __VLAccessibilityCastAsClass("VLButton", self.safeValueForKey(key)); };
        if (Value b = button("_expandColorPickerButton"); !b.isNil()) {
          b.send("setAccessibilityLabel:", localized("expand.color.picker.button"));
          // The VLButton category recognises the button by this identifier. Without it the button
          // would lose its spoken outline colour and its circular path.
          b.send("setAccessibilityIdentifier:", kHVCompositionExpandColorPickerButtonIdentifier);
        }
        if (Value b = button("_expandToCameraButton"); !b.isNil()) {
          b.send("setAccessibilityLabel:", localized("expand.camera.button"));
          // Gives this button the circular path too; the colour value stays with the other expand
          // button.
          b.send("setAccessibilityIdentifier:", kHVCompositionExpandToCameraButtonIdentifier);
        }
        setLabel(button("_cancelButton"), localized("cancel.button"));
        setLabel(button("_gestureInstructionButton"), localized("gesture.instruction.button"));
        setLabel(button("_sendButton"), localized("send.button"));
        return {};
      })
      .method("updateVideoUI", "void()", [](Call& c) -> Value {
        // The labels are written after the host's update, so a button it created or relabelled
        // during the update still ends with these texts.
        c.super();
        setLabel(c.self().safeValueForKey("_photoCaptureButton"), localized("take.picture.button.label"));
        setLabel(c.self().safeValueForKey("_videoRecordButton"), localized("record.video.button.label"));
        setLabel(c.self().safeValueForKey("_cameraFlipButton"),
                 c.self().send("_accessibilityCameraFlipButtonLabelForCurrentCamera"));
        return {};
      })
      .method("_cameraFlipButtonTapped", "void()", [](Call& c) -> Value {
        // The host switches the camera first; the label is then built from the video device's
        // position as it stands after the tap.
        c.super();
        setLabel(c.self().safeValueForKey("_cameraFlipButton"),
                 c.self().send("_accessibilityCameraFlipButtonLabelForCurrentCamera"));
        // Nil announces that the layout changed without naming a new target.
        focus(Value());
        return {};
      })
      .method("_setShowingGestureInstructionView:", "void(bool)", [](Call& c) -> Value {
        c.super();
        const bool showing = c.arg(0).boolValue();
        // While the instructions are up the canvas behind them is no element, so it cannot be
        // reached; hiding them makes it one again.
        if (Value canvas = canvasOf(c.self()); !canvas.isNil()) canvas.send("setIsAccessibilityElement:", !showing);
        // Focus is moved just on showing. On hiding, no target is named here.
        if (showing) focus(c.self().safeValueForKey("_gestureInstructionView"));
        return {};
      })
      .method("_expandColorPickerButtonTapped", "void()", [](Call& c) -> Value {
        c.super();
        const Value picker = c.self().safeValueForKey("colorPicker");
        // The selected circle is preferred, then the first of the palette. With circles A and B
        // and none selected the focus goes to A; with B selected it goes to B; with an empty
        // palette the target stays nil.
        Value target = picker.safeValueForKey("selectedCircle");
        if (target.isNil()) {
          const std::vector<Value> circles = arrayItems(picker.safeValueForKey("paletteCircles"));
          if (!circles.empty()) target = circles.front();
        }
        focus(target);
        return {};
      })
      .method("expandUI", "void()", [](Call& c) -> Value {
        // The flag lives on the canvas view and is what accessibilityPerformEscape checks. It is
        // set before the host runs, so it already holds while the expansion is under way.
        _accessibilitySetBoolValue(canvasOf(c.self()), true, kExpandedKey);
        return c.super();
      })
      .method("_sendButtonTapped", "void()", [](Call& c) -> Value {
        // Sending ends the expanded state, so a later escape is answered with false and does not
        // ask the delegate to collapse again.
        _accessibilitySetBoolValue(canvasOf(c.self()), false, kExpandedKey);
        return c.super();
      })
      .method("videoControllerDidStartPreview:", "void(object)", [](Call& c) -> Value {
        c.super();
        // The position is left out when unknown, and then just the activation text is spoken. This
        // speech is chosen not to be interrupted, as the focus move below would bring speech of
        // its own.
        vl::VLAccessibilitySpeakAndDoNotBeInterrupted(__VLAXStringForVariables(
            {localized("camera.activated"), c.self().send("_accessibilityStringForCurrentCameraPosition")}));
        // The preview's own view is taken out of the elements, and the canvas receives the focus
        // in its place.
        if (Value view = c.arg(0).safeValueForKey("view"); !view.isNil()) view.send("setIsAccessibilityElement:", false);
        focus(canvasOf(c.self()));
        return {};
      })
      .method("videoControllerDidStopPreview:", "void(object)", [](Call& c) -> Value {
        c.super();
        const Value canvas = canvasOf(c.self());
        // Makes the canvas an element again, in case an earlier step such as presenting the colour
        // wheel had hidden it.
        if (!canvas.isNil()) canvas.send("setIsAccessibilityElement:", true);
        focus(canvas);
        return {};
      })
      .method("colorPicker:requestsPresentColorWheel:", "void(object, object)", [](Call& c) -> Value {
        c.super();
        // The canvas must stop being an element before the focus moves to the wheel, the second
        // argument, so that the focus does not fall back on it.
        if (Value canvas = canvasOf(c.self()); !canvas.isNil()) canvas.send("setIsAccessibilityElement:", false);
        focus(c.arg(1));
        return {};
      })
      .method("colorPicker:requestsDismissColorWheel:", "void(object, object)", [](Call& c) -> Value {
        c.super();
        const Value canvas = canvasOf(c.self());
        // The reverse order of presenting: the canvas has to be an element again before it can
        // take the focus.
        if (!canvas.isNil()) canvas.send("setIsAccessibilityElement:", true);
        focus(canvas);
        return {};
      })
      .method("accessibilityPerformEscape", "bool()", [](Call& c) -> Value {
        const Value canvas = canvasOf(c.self());
        // False tells the caller that the gesture was not handled here, so a composer that is not
        // expanded does not swallow it.
        if (!_accessibilityBoolValueForKey(canvas, kExpandedKey)) return false;
        // Cleared before the delegate is asked, so a repeated escape returns false and sends no
        // second request.
        _accessibilitySetBoolValue(canvas, false, kExpandedKey);
        const Value self = c.self();
        // The result of the block call is the answer to the gesture. A nil delegate still counts
        // as completed, so the answer is then true.
        return AXPerformSafeBlock([&] {
          self.safeValueForKey("_presentationDelegate")
              .send("canvasViewController:requestsPresentationStyleExpanded:", self, false);
        });
      })
      .method("_startShowCompositionControlsTimer", "void()", [](Call& c) -> Value {
        // With neither technology running the host's timer starts at once. Otherwise the start is
        // put off, and the deferred call goes to the host's own method through boundSuper, so it
        // does not come back here and wait again.
        if (!vl::VLAccessibilityIsSwitchControlRunning() && !vl::VLAccessibilityIsReadwellRunning()) return c.super();
        const Value self = c.self();
        // One timer per composer is created on first need and kept on it, so later requests find
        // the same timer and can cancel its pending run.
        auto timer = _accessibilityValueForKey(self, kShowControlsTimerKey).as<AXDispatchTimer>();
        if (!timer) {
          timer = AXDispatchTimer::initWithTargetSerialQueue(MainQueue::shared());
          _accessibilitySetRetainedValue(self, Value(timer), kShowControlsTimerKey);
        }
        // Each request starts the full wait afresh: asked at 0 s and again at 15 s, the host's
        // timer starts at 35 s, not at 20 s.
        timer->cancel();
        // A host timer that is already running is stopped too; otherwise it could fire during the
        // wait.
        __VLAccessibilityCastAsClass("QNTimer", self.safeValueForKey("_showCompositionControlsTimer")).send("invalidate");
        // A pending run keeps the composer until it fires.
        timer->afterDelay(kShowControlsDeferral, [start = c.boundSuper()] { start({}); });
        return {};
      })
      .method("_axFocusChanged:", "void(object)", [](Call& c) -> Value {
        // The notification carries the element gaining focus and the one losing it. Either may be
        // missing, which the loop below allows for.
        const Value info = c.arg(0).safeValueForKey("userInfo");
        const Value focused = info.send("objectForKey:", "VLAccessibilityFocusedElementKey");
        const Value unfocused = info.send("objectForKey:", "VLAccessibilityUnfocusedElementKey");
        const Value circles = __VLAccessibilityCastAsClass(
            "QNArray", c.self().safeValueForKey("colorPicker").safeValueForKey("paletteCircles"));
        bool contains = false;
        // Leaving a circle counts as much as reaching one, so the wait is measured from the last
        // moment a circle had the focus. The nil checks keep an absent element from being
        // compared.
        for (const Value& circle : arrayItems(circles))
          if ((!focused.isNil() && circle.isEqual(focused)) || (!unfocused.isNil() && circle.isEqual(unfocused)))
            contains = true;
        if (contains) {
          const Value self = c.self();
          // Sent to the composer and not called on the host directly, so the request passes
          // through the deferral above.
          AXPerformSafeBlock([&] { self.send("_startShowCompositionControlsTimer"); });
        }
        return {};
      })
      .method("_accessibilityCameraFlipButtonLabelForCurrentCamera", "object()", [](Call& c) -> Value {
        // With an unknown camera position the second part is nil and the label is the chooser text
        // alone.
        return __VLAXStringForVariables(
            {localized("camera.chooser.button.label"), c.self().send("_accessibilityStringForCurrentCameraPosition")});
      })
      .method("_accessibilityStringForCurrentCameraPosition", "object()", [](Call& c) -> Value {
        const Value device = c.self().safeValueForKey("_videoController").safeValueForKey("videoDevice");
        // Without a device there is no position to read, so nil is returned before the switch and
        // callers leave the position out.
        if (device.isNil()) return {};
        // A position of 2 yields the front-facing text and 1 the back-facing text; another value,
        // such as 0, yields nil.
        switch (device.safeIntegerForKey("position")) {
          case 2: return localized("camera.chooser.front.facing");
          case 1: return localized("camera.chooser.back.facing");
          default: return {};
        }
      });
}

}  // namespace
