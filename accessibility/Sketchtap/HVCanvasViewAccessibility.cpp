// The drawing canvas as one element that the screen-reader user switches into
// direct touch, which ends 3.0 s after the last touch lifts; composing and
// sending announcements; focus moves among the drawing controls count as
// activity for the host's idle check, which is skipped while a message is
// about to start. Main thread; the idle timer runs on the main queue and
// keeps the canvas until it fires or is cancelled.
#include "accessibility/Sketchtap/Sketchtap.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/clock/Clock.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using sketchtap::localized;

// Keeps a direct-touch flag and a countdown timer attached to each canvas, and derives the label
// and traits from the flag. Activation sets the flag and starts the countdown; each lifted touch
// restarts it; the start of composing cancels it; its expiry or the end of a message clears the
// flag. All timer changes except the cancel at the start of composing go through one
// invalidate-and-reschedule method. Separately, a focus observer refreshes the host's activity
// timestamp, and the idle check consults the process-wide waiting flag.
const char kDirectTouching = 0;
// Only the addresses of these two constants matter: they are the keys for the associated values,
// so each needs its own variable even though the contents are equal.
const char kDirectTouchTimer = 0;
constexpr double kDirectTouchSeconds = 3.0;

Value directTouchTimer(const Value& canvas) { return __VLAccessibilityGetAssociatedObject(canvas, &kDirectTouchTimer); }

// Does nothing when no timer is stored. It cancels but does not clear the stored value, so a
// cancelled timer can stay attached to the canvas until the next reschedule replaces it.
void invalidateTimer(const Value& timer) {
  if (auto t = timer.as<AXDispatchTimer>()) t->cancel();
}

// Maps the host's message type to a string key, for example 9 to "kiss.announcement". Types
// without an entry, such as 3, give nullptr, which the caller must handle before calling
// localized().
const char* composingKey(uint64_t type) {
  switch (type) {
    case 0: return "tap.announcement";
    case 1: return "doodle.announcement";
    case 2: return "heartbeat.announcement";
    case 9: return "kiss.announcement";
    case 10: return "anger.announcement";
    default: return nullptr;
  }
}

bool isWatched(const Value& element) {
  if (element.isNil()) return false;
  for (const char* name : {"HVPaletteCircleView", "HVCanvasView", "HVTranscriptColorWheelAccessibility",
                           "GestureInstructionButton"}) {
    // A class may not be loaded, as with the button from the balloon framework, so its name is
    // skipped and the rest are still tried.
    if (AXSafeClassFromString(name).isNil()) continue;
    if (element.isKindOfClass(name)) return true;
  }
  return false;
}

AX_PLUGIN_CLASSES(registerCanvasView) {
  SafeCategoryBuilder("HVCanvasViewAccessibility", "HVCanvasView")
      .validations([](ValidationManager& m) {
        m.validateClass("HVCanvasView");
        m.validateClassIsKindOfClass("HVCanvasView", "VLView");
        m.validateClassHasInstanceMethod("HVCanvasView", "isComposing", {"bool", nullptr});
        m.validateClassHasInstanceVariable("HVCanvasView", "_currentSketchView", "HVGLSketchView");
        m.validateClassHasInstanceVariable("HVCanvasView", "_lastActivityTimestamp", "double");
        m.validateClassHasInstanceMethod("HVCanvasView", "_sketchInProgress", {"bool", nullptr});
        m.validateClassHasInstanceMethod("HVCanvasView", "sendCurrentMessage", {"void", nullptr});
        m.validateClassHasInstanceMethod("HVCanvasView", "_setIsComposingMessageOfType:", {"void", "uint16", nullptr});
        m.validateClassHasInstanceMethod("HVCanvasView", "_endMessage: withSend:", {"void", "object", "bool", nullptr});
        m.validateClass("MediaInstructionView");
        m.validateClassHasInstanceVariable("MediaInstructionView", "_textLabel", "VLLabel");
      })
      .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
        Value canvas = c.super();
        // Observing starts only once the host's initializer has returned an object, and uses that
        // returned object, which need not be the receiver.
        if (!canvas.isNil())
          QNNotificationCenter::defaultCenter().addObserver(canvas, "_accessibilityFocusChanged:",
                                                            "VLAccessibilityElementFocusedNotification", Value());
        return canvas;
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        Value stored;
        // An explicitly assigned value wins over the default of true. accessibilityElementsHidden
        // is the inverse of this answer, so the canvas hides its children exactly while it is an
        // element itself.
        if (explicitAccessibilityAttribute(c.self(), Attribute::IsElement, &stored)) return stored.boolValue();
        return true;
      })
      .method("accessibilityElementsHidden", "bool()",
              [](Call& c) -> Value { return !c.self().send("isAccessibilityElement").boolValue(); })
      .method("_accessibilityServesAsFirstElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value { return c.super(); })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return __VLAccessibilityGetAssociatedBool(c.self(), &kDirectTouching)
                   ? vl::VLAccessibilityTraitAllowsDirectInteraction
                   : vl::VLAccessibilityTraitStartsMediaSession;
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        // No label during direct touch, so the canvas name and hint are not offered for speech
        // while the user draws.
        if (__VLAccessibilityGetAssociatedBool(c.self(), &kDirectTouching)) return {};
        return __VLAXStringForVariables({localized("people.drawing.canvas"), localized("people.drawing.canvas.hint")});
      })
      .method("accessibilityHint", "object()", [](Call& c) -> Value {
        // The hint borrows the label of the first instruction view among the direct subviews. It
        // is nil when that class is not loaded or no such subview is present.
        const Class* instruction = AXSafeClassFromString("MediaInstructionView").classObject();
        if (!instruction) return {};
        for (const Value& view : arrayItems(c.self().safeValueForKey("subviews")))
          if (view.isKindOfClass("MediaInstructionView"))
            return view.safeValueForKey("_textLabel").send("accessibilityLabel");
        return {};
      })
      .method("accessibilityActivate", "bool()", [](Call& c) -> Value {
        // The flag is set before the layout notification, so that traits and label already answer
        // for direct touch when they are read again. The countdown starts here too; without it, a
        // user who activates the canvas and never touches it would stay in direct touch.
        __VLAccessibilitySetAssociatedBool(c.self(), &kDirectTouching, true);
        vl::VLAccessibilitySpeakAndDoNotBeInterrupted(localized("people.drawing.canvas.start.drawing"));
        c.self().send("_accessibilityInvalidateDirectTouchTimerAndReschedule:", true);
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        return true;
      })
      .method("touchesBegan:withEvent:", "void(object, object)", [](Call& c) -> Value {
        // A new touch ends the wait for a message to start, so idle checks run again; this is done
        // before the host handles the touch.
        _axSetIsWaitingOnHVMessageStart(false);
        return c.super();
      })
      .method("touchesEnded:withEvent:", "void(object, object)", [](Call& c) -> Value {
        c.super();
        // Each lift starts a full new countdown. With lifts at 0 s and 2 s, the first timer is
        // cancelled and direct touch ends at 5 s, not at 3 s.
        c.self().send("_accessibilityInvalidateDirectTouchTimerAndReschedule:", true);
        return {};
      })
      .method("_setIsComposingMessageOfType:", "void(uint16)", [](Call& c) -> Value {
        // The state is compared around the host's call, so the announcement is made only when
        // composing really starts, not on a repeated call or one that leaves the state unchanged.
        const bool before = c.self().safeBoolForKey("isComposing");
        c.super();
        const bool after = c.self().safeBoolForKey("isComposing");
        if (!before && after) {
          const char* key = composingKey(c.arg(0).unsignedValue());
          // A type without a key speaks an empty string, since localized() cannot take a null key.
          vl::VLAccessibilitySpeakAndDoNotBeInterrupted(key ? localized(key) : Value(""));
          // Composing has begun, so the pending countdown must not end direct touch in the middle
          // of a drawing. The next lift starts a new one.
          invalidateTimer(directTouchTimer(c.self()));
        }
        return {};
      })
      .method("_endMessage:withSend:", "void(object, bool)", [](Call& c) -> Value {
        if (c.arg(1).boolValue()) vl::VLAccessibilitySpeakAndDoNotBeInterrupted(localized("sent.announcement"));
        // Set before the host's own ending code runs, so an idle check made from there already
        // sees the flag. It is set whether or not the message is sent.
        _axSetIsWaitingOnHVMessageStart(true);
        __VLAccessibilitySetAssociatedBool(c.self(), &kDirectTouching, false);
        // Passing false cancels the countdown and stores nil; otherwise it could still fire and
        // announce that drawing stopped after the message has ended.
        c.self().send("_accessibilityInvalidateDirectTouchTimerAndReschedule:", false);
        c.super();
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        return {};
      })
      .method("_accessibilityFocusChanged:", "void(object)", [](Call& c) -> Value {
        const Value info = c.arg(0).safeValueForKey("userInfo");
        const Value focused = info.send("objectForKey:", "VLAccessibilityFocusedElementKey");
        const Value unfocused = info.send("objectForKey:", "VLAccessibilityUnfocusedElementKey");
        auto isPicker = [](const Value& e) {
          return !e.isNil() && e.send("accessibilityIdentifier").stringOr() == "ink.pulse.picker.circle.identifier";
        };
        // Either end of the move is enough, so leaving a drawing control counts as activity just
        // as entering one does.
        if (!isWatched(focused) && !isWatched(unfocused) && !isPicker(focused) && !isPicker(unfocused)) return {};
        if (const Ref& canvas = c.selfObject(); canvas && canvas->hasVariable("_lastActivityTimestamp"))
          canvas->setVariable("_lastActivityTimestamp", platform::clock::calendarSeconds());
        return {};
      })
      .method("_checkForIdle", "void()", [](Call& c) -> Value {
        // Both conditions are needed: without the screen reader the host's idle check runs even
        // while the flag is set.
        if (vl::VLAccessibilityIsReadwellRunning() && _axIsWaitingOnHVMessageStart()) return {};
        return c.super();
      })
      .method("_accessibilityIsDirectTouching", "bool()",
              [](Call& c) -> Value { return __VLAccessibilityGetAssociatedBool(c.self(), &kDirectTouching); })
      .method("_accessibilitySetIsDirectTouching:", "void(bool)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedBool(c.self(), &kDirectTouching, c.arg(0).boolValue());
        return {};
      })
      .method("_accessibilityDisableDirectTouchTimer", "object()", [](Call& c) -> Value { return directTouchTimer(c.self()); })
      .method("_accessibilitySetDisableDirectTouchTimer:", "void(object)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedObject(c.self(), &kDirectTouchTimer, c.arg(0));
        return {};
      })
      .method("_accessibilityInvalidateDirectTouchTimerAndReschedule:", "void(bool)", [](Call& c) -> Value {
        // The old timer is cancelled before its replacement is stored; once overwritten it could
        // no longer be reached from here, and two countdowns might run.
        invalidateTimer(directTouchTimer(c.self()));
        Value timer;
        if (c.arg(0).boolValue()) {
          auto t = AXDispatchTimer::initWithTargetSerialQueue(MainQueue::shared());
          // The block keeps the canvas until the timer fires or is cancelled.
          const Value canvas = c.self();
          t->afterDelay(kDirectTouchSeconds, [canvas] {
            // Cleared before the announcement and the layout notification, so that a reader asking
            // again gets the ordinary traits and label.
            __VLAccessibilitySetAssociatedBool(canvas, &kDirectTouching, false);
            vl::VLAccessibilitySpeakAndDoNotBeInterrupted(localized("people.drawing.canvas.stopped.drawing"));
            vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
          });
          timer = Value(t);
        }
        // Stores the new timer, or nil when no reschedule was asked for, which also drops the
        // cancelled one.
        c.self().send("_accessibilitySetDisableDirectTouchTimer:", timer);
        return {};
      });
}

}  // namespace
