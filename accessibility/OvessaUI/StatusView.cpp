// The listen button (the assistant's status view): its label, hint,
// identifier and traits follow the button's mode and are stored on the view;
// the magic tap taps the button; losing focus in touch mode stops the
// running request. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

#include <cstdint>

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

// Only these two modes are told apart; any other value, including the 0 used at creation, is
// treated as idle.
constexpr int64_t kModeListening = 1;
constexpr int64_t kModeThinking = 2;
// Posted both when focus is lost in touch mode and when the view is deallocated; the next one is
// posted on deallocation only.
constexpr vl::VLAccessibilityNotifications kStopNotification = 5701;
constexpr vl::VLAccessibilityNotifications kGoneNotification = 5703;
// Bit 15, that is the mask 0x8000.
constexpr uint32_t kMediaAnalysisBit = 1u << 15;

// All four attributes are written on each call, so nothing from the previous mode remains: a nil
// label or hint replaces the earlier text.
void setAttributes(const Value& view, const Value& label, const Value& hint, const char* identifier,
                   uint64_t traits) {
  view.send("setAccessibilityLabel:", label);
  view.send("setAccessibilityHint:", hint);
  view.send("setAccessibilityIdentifier:", identifier);
  view.send("setAccessibilityTraits:", traits);
}

// Going from thinking (2) to listening (1) removes the label and hint, changes the identifier from
// "Listen" to "Listening" and drops the button trait. Any other mode puts the label and the button
// traits back, and only the hint differs between thinking and idle.
void applyMode(const Value& view, int64_t mode) {
  if (mode == kModeListening) {
    vl::VLAccessibilityPostNotification(vl::VLAccessibilityMoveToElementNotification, view);
    setAttributes(view, Value(), Value(), "Listening", vl::VLAccessibilityTraitNone);
    return;
  }
  const char* hint = mode == kModeThinking ? "listen.button.hint.thinking" : "listen.button.hint.idle";
  setAttributes(view, accessibilityLocalizedString(Value("listen.button.label")), accessibilityLocalizedString(Value(hint)),
                "Listen", vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitStartsMediaSession);
}

AX_PLUGIN_CLASSES(registerStatusView) {
  SafeCategoryBuilder("OvessaUIOvessaStatusViewAccessibility", "OvessaUIOvessaStatusView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("OvessaUIOvessaStatusView",
                                         "initWithFrame: screen: textInputEnabled: configuration:",
                                         {"object", "struct ZRRect", "object", "bool", "object", nullptr});
        m.validateClassHasInstanceMethod("OvessaUIOvessaStatusView", "delegate", {"object", nullptr});
        m.validateClassHasInstanceVariable("OvessaUIOvessaStatusView", "_touchInputView", "VLView");
        m.validateClassHasInstanceMethod("JZUIOvessaView", "delegate", {"object", nullptr});
        m.validateClassHasInstanceMethod("JZUIOvessaViewController", "_session", {"object", nullptr});
        m.validateClassHasInstanceMethod("JZUIOvessaSession", "cancelSpeechRequest", {"void", nullptr});
      })
      .method("initWithFrame:screen:textInputEnabled:configuration:", "object(struct ZRRect, object, bool, object)",
              [](Call& c) -> Value {
                // The host's initializer runs first and its result is used from here on, since an
                // initializer may return nil or another object than the receiver.
                const Value view = c.super();
                if (view.isNil()) return view;
                // Gives the new view its idle label, hint and traits at once, without waiting for
                // a first setMode: message.
                applyMode(view, 0);
                vl::VLAccessibilityPostNotification(vl::VLAccessibilityMoveToElementNotification, view);
                return view;
              })
      .method("setMode:", "void(int64)",
              [](Call& c) -> Value {
                // The host changes its mode first; the attributes are then set from the argument,
                // so they do not depend on how the host stores the mode.
                c.super();
                applyMode(c.self(), c.arg(0).integerValue());
                // Comes after super, so it applies to a layout notification posted later and not
                // to one the host posts while it changes the mode.
                vl::_AXIgnoreNextNotification(vl::VLAccessibilityLayoutChangedNotification);
                return {};
              })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        // The frame is that of the touch input view and not of the whole status view. Without that
        // view it is an empty rectangle; super is not asked.
        const Value touch = c.self().safeValueForKey("_touchInputView");
        return touch.isNil() ? ZRRect{} : touch.send("accessibilityFrame").rectValue();
      })
      .method("_defaultFocusRegionFrame", "struct ZRRect()", [](Call& c) -> Value {
        return c.self().safeValueForKey("_touchInputView").safeZRRectForKey("_defaultFocusRegionFrame");
      })
      .method("_accessibilityInTopLevelTabLoop", "bool()", [](Call&) -> Value { return true; })
      .method("_accessibilityMediaAnalysisOptions", "uint32()", [](Call& c) -> Value {
        const auto options = static_cast<uint32_t>(c.super().unsignedValue());
        // Clears one bit and keeps the host's other options: 0x8001 becomes 0x0001, and 0x0001
        // stays as it is.
        return static_cast<uint64_t>(options & ~kMediaAnalysisBit);
      })
      .method("accessibilityPerformMagicTap", "bool()", [](Call& c) -> Value {
        const Value delegate = c.self().safeValueForKey("delegate");
        // The tap goes to the delegate as if the button had been touched. The method answers true
        // even without a delegate, so the gesture counts as handled.
        if (!delegate.isNil()) AXPerformSafeBlock([&] { delegate.send("ovessaStatusViewWasTapped:", c.self()); });
        return true;
      })
      .method("accessibilityElementDidLoseFocus", "void()", [](Call& c) -> Value {
        // Outside touch mode, losing focus leaves a running request alone.
        if (!vl::_AXSReadwellTouchEnabled()) return {};
        AXPerformSafeBlock([&] {
          vl::VLAccessibilityPostNotification(kStopNotification, Value());
          // Two steps: the status view's delegate is asked for its own delegate, which is the
          // controller that holds the session. The stop notification above has been posted even if
          // this chain ends in nil.
          const Value controller = c.self().safeValueForKey("delegate").safeValueForKey("delegate");
          // Leaves only the block, not the method.
          if (controller.isNil()) return;
          controller.send("stopRequestWithOptions:", Value());
          const Value session = controller.safeValueForKey("_session");
          if (!session.isNil()) session.send("cancelSpeechRequest");
        });
        return {};
      })
      .method("dealloc", "void()", [](Call& c) -> Value {
        // Both notifications go out before super, after which the object must no longer be used.
        // They carry no argument, so no receiver gets a reference to the view being destroyed.
        vl::VLAccessibilityPostNotification(kStopNotification, Value());
        vl::VLAccessibilityPostNotification(kGoneNotification, Value());
        return c.super();
      });
}

}  // namespace
