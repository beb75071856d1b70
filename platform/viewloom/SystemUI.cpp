// Toolkit pieces of the system-UI plug-ins: controls and text views, the
// activity indicator, windows and the keyboard, haptics, speech variants and
// the default answers that their overrides build on.
#include "platform/viewloom/SystemUI.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Internal.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

#include <algorithm>

namespace vl {

using ax::Attribute;
using ax::Call;
using ax::ClassBuilder;
using ax::ZRRect;

namespace {

const ax::ProcessValue sActiveKeyboard;

Value nilAnswer(Call&) { return {}; }
Value noAnswer(Call&) { return false; }

// The settable answer of a view's runtime member, kept under a string key.
Value storedMember(Call& c, const char* key) { return ax::_accessibilityValueForKey(c.self(), key); }

void registerControls() {
  ClassBuilder("VLSlider", "VLControl")
      .property("value", "float")
      .property("minimumValue", "float")
      .property("maximumValue", "float")
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Traits, [&] {
          const uint64_t base = c.self().send("isEnabled").boolValue() ? 0 : VLAccessibilityTraitNotEnabled;
          return Value(VLAccessibilityTraitAdjustable | base);
        });
      });
  ClassBuilder("VLTextField", "VLControl")
      .property("text", "object")
      .property("placeholder", "object")
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Value, [&] { return c.self().send("text"); });
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Label, [&] { return c.self().send("placeholder"); });
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Traits, [] { return Value(kAXTextEntryTrait); });
      });
  ClassBuilder("VLTextView", "VLScrollView")
      .property("text", "object")
      .property("editable", "bool", "isEditable")
      .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
        Value self = c.super();
        self.send("setEditable:", true);
        return self;
      })
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value { return explicitOr(c, Attribute::IsElement, [] { return Value(true); }); })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Value, [&] { return c.self().send("text"); });
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Traits, [&] {
          return Value(c.self().send("isEditable").boolValue() ? kAXTextEntryTrait | kAXTextAreaTrait
                                                               : VLAccessibilityTraitStaticText);
        });
      });
  ClassBuilder("VLActivityIndicatorView", "VLView")
      .property("animating", "bool", "isAnimating", true)
      .method("startAnimating", "void()", [](Call& c) -> Value {
        c.selfObject()->setVariable("_animating", true);
        return {};
      })
      .method("stopAnimating", "void()", [](Call& c) -> Value {
        c.selfObject()->setVariable("_animating", false);
        return {};
      });
  ClassBuilder("VLWindow", "VLView").property("rootViewController", "object");
  ClassBuilder("VLKeyboard", "VLView").classMethod("activeKeyboard", "object()", [](Call&) -> Value {
    return sActiveKeyboard.get();
  });

  ClassBuilder("VLImpactFeedbackGenerator")
      .property("style", "int64")
      .method("initWithStyle:", "object(int64)", [](Call& c) -> Value {
        c.self().send("setStyle:", c.arg(0));
        return c.self();
      })
      .method("prepare", "void()", nilAnswer)
      .method("impactOccurred", "void()", [](Call& c) -> Value {
        HapticEvents::shared().impacts.push_back(c.self().send("style").integerValue());
        return {};
      });

  ClassBuilder("VLTableViewCellAccessibilityElement", "VLAccessibilityElement").weakProperty("tableViewCell");
}

void registerContainers() {
  ClassBuilder("VLViewController")
      .variable("_childViewControllers", "QNMutableArray")
      .method("childViewControllers", "object()", [](Call& c) -> Value {
        return ax::makeArray(ax::arrayItems(c.selfObject()->variable("_childViewControllers")));
      })
      .method("addChildViewController:", "void(object)", [](Call& c) -> Value {
        Value children = c.selfObject()->variable("_childViewControllers");
        if (children.isNil()) {
          children = ax::makeMutableArray();
          c.selfObject()->setVariable("_childViewControllers", children);
        }
        if (!c.arg(0).isNil()) children.send("addObject:", c.arg(0));
        return {};
      });

  ClassBuilder("VLTableViewCell")
      .property("editableTextField", "VLTextField")
      .method("_accessibilityCellEditingControl", "object()",
              [](Call& c) -> Value { return storedMember(c, "VLCellEditingControl"); })
      .method("_accessibilitySetCellEditingControl:", "void(object)", [](Call& c) -> Value {
        ax::_accessibilitySetRetainedValue(c.self(), c.arg(0), "VLCellEditingControl");
        return {};
      })
      .method("_accessibilityCellReorderControl", "object()",
              [](Call& c) -> Value { return storedMember(c, "VLCellReorderControl"); })
      .method("_accessibilitySetCellReorderControl:", "void(object)", [](Call& c) -> Value {
        ax::_accessibilitySetRetainedValue(c.self(), c.arg(0), "VLCellReorderControl");
        return {};
      });

  ClassBuilder("VLScrollView")
      .method("_accessibilityScrollToFrame:forView:", "bool(struct ZRRect, object)", [](Call& c) -> Value {
        const ZRRect inView = convertRectFromScreen(c.self(), c.arg(0).rectValue());
        const ax::ZRPoint origin = c.self().send("bounds").rectValue().origin;
        c.self().send("scrollRectToVisible:animated:",
                      ax::makeRect(inView.origin.x + origin.x, inView.origin.y + origin.y, inView.size.width,
                                     inView.size.height),
                      false);
        return true;
      })
      .method("accessibilityScrollUpPage", "bool()", [](Call& c) -> Value {
        const ZRRect bounds = c.self().send("bounds").rectValue();
        if (bounds.origin.y <= 0) return false;
        c.self().send("setContentOffset:", ax::ZRPoint{bounds.origin.x, std::max(0.0, bounds.origin.y - bounds.size.height)});
        return true;
      });

  ClassBuilder("VLApplication")
      .method("_accessibilityMainWindow", "object()", [](Call& c) -> Value { return storedMember(c, "VLMainWindow"); })
      .method("_accessibilitySetMainWindow:", "void(object)", [](Call& c) -> Value {
        ax::_accessibilitySetRetainedValue(c.self(), c.arg(0), "VLMainWindow");
        return {};
      })
      .method("_accessibilitySoftwareMimicKeyboard", "object()", nilAnswer)
      .method("_accessibilityActiveKeyboard", "object()", nilAnswer);

  ClassBuilder("VLAccessibilityCustomAction")
      .method("_accessibilityCustomActionIdentifier", "object()", [](Call& c) -> Value {
        Value id = storedMember(c, "VLCustomActionIdentifier");
        return id.isNil() ? c.self().send("name") : id;
      })
      .method("_accessibilitySetCustomActionIdentifier:", "void(object)", [](Call& c) -> Value {
        ax::_accessibilitySetRetainedValue(c.self(), c.arg(0), "VLCustomActionIdentifier");
        return {};
      });
}

void registerDefaults(ax::Runtime& rt) {
  ClassBuilder(rt.rootClass())
      .method("accessibilityIdentification", "object()",
              [](Call& c) -> Value { return storedMember(c, "VLAccessibilityIdentification"); })
      .method("accessibilitySetIdentification:", "void(object)", [](Call& c) -> Value {
        ax::_accessibilitySetRetainedValue(c.self(), c.arg(0), "VLAccessibilityIdentification");
        return {};
      })
      .method("accessibilityElementIsFocused", "bool()", [](Call& c) -> Value {
        const Value focused = VLAccessibilityFocusedElement(VLAccessibilityNotificationReadwellIdentifier);
        return !focused.isNil() && focused.isEqual(c.self());
      })
      .method("_accessibilityIsFKARunningForFocusItem", "bool()",
              [](Call&) -> Value { return _VLAccessibilityFullKeyboardAccessEnabled(); })
      .method("accessibilityFrameForScrolling", "struct ZRRect()",
              [](Call& c) -> Value { return c.self().send("accessibilityFrame"); })
      .method("_privateAccessibilityCustomActions", "object()", [](Call& c) -> Value {
        return ax::makeArray(ax::arrayItems(c.self().send("accessibilityCustomActions")));
      })
      .method("_accessibilityPerformCustomActionWithIdentifier:", "bool(object)", [](Call& c) -> Value {
        for (const Value& action : ax::arrayItems(c.self().send("_privateAccessibilityCustomActions")))
          if (action.send("_accessibilityCustomActionIdentifier").isEqual(c.arg(0)))
            return action.send("perform");
        return false;
      })
      .method("_accessibilityDefaultFocusGroupIdentifier", "object()", [](Call& c) -> Value {
        return "VLDefaultFocusGroup." + c.self().valueClass()->name();
      })
      .method("_accessibilityScrollStatus", "object()", nilAnswer)
      .method("_accessibilityOverridesInvalidFrames", "bool()", noAnswer)
      .method("accessibilityUserInputLabels", "object()", nilAnswer)
      .method("accessibilityAttributedValue", "object()", nilAnswer)
      .method("_accessibilityMediaAnalysisOptions", "uint64()", [](Call&) -> Value { return uint64_t{0}; })
      .method("_iosAccessibilityAttributeValue:", "object(int64)", nilAnswer)
      .method("accessibilityNavigationStyle", "int64()", [](Call&) -> Value { return int64_t{0}; })
      .method("shouldGroupAccessibilityChildren", "bool()", noAnswer)
      .method("focusGroupIdentifier", "object()", nilAnswer)
      .method("_accessibilityRoleDescription", "object()", nilAnswer)
      .method("_accessibilitySupportsActivateAction", "bool()", noAnswer)
      .method("_accessibilityIgnoreInternalLabels", "bool()", noAnswer);
}

[[maybe_unused]] const bool kRegistered = (ax::Runtime::addClassProvider(&registerSystemUIClasses), true);

}  // namespace

void VLAccessibilitySpeakIfNotSpeaking(const Value& text) { VLAccessibilitySpeak(text); }
void VLAccessibilitySpeakOrQueueIfNeeded(const Value& text) { VLAccessibilitySpeak(text); }

Value AXAttributedStringForBetterPronuciation(const Value& text, const char* key) {
  if (text.isNil()) return {};
  auto s = ax::AXAttributedString::make(ax::plainText(text));
  s->setAttribute(kAXSpeechAttributeBetterPronunciation, Value(key));
  return Value(s);
}

HapticEvents& HapticEvents::shared() { return ax::Runtime::current().service<HapticEvents>(); }

void setActiveKeyboard(const Value& keyboard) { sActiveKeyboard.set(keyboard); }

void registerSystemUIClasses(ax::Runtime& runtime) {
  registerClasses(runtime);  // the toolkit's own classes come first
  if (runtime.findClass("VLSlider")) return;
  ax::Runtime* previous = ax::Runtime::install(&runtime);
  registerControls();
  registerContainers();
  registerDefaults(runtime);
  ax::Runtime::install(previous);
}

}  // namespace vl
