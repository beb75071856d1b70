// Toolkit pieces of the system-UI plug-ins: controls and text views, the
// activity indicator, windows and the keyboard, haptics, speech variants and
// the default answers that their overrides build on.
#include "platform/viewloom/SystemUI.h"

#include "platform/axruntime/Foundation.h"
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
      .property("value", "f")
      .property("minimumValue", "f")
      .property("maximumValue", "f")
      .method("accessibilityTraits", "Q", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Traits, [&] {
          const uint64_t base = c.self().send("isEnabled").boolValue() ? 0 : VLAccessibilityTraitNotEnabled;
          return Value(VLAccessibilityTraitAdjustable | base);
        });
      });
  ClassBuilder("VLTextField", "VLControl")
      .property("text", "@")
      .property("placeholder", "@")
      .method("accessibilityValue", "@", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Value, [&] { return c.self().send("text"); });
      })
      .method("accessibilityLabel", "@", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Label, [&] { return c.self().send("placeholder"); });
      })
      .method("accessibilityTraits", "Q", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Traits, [] { return Value(kAXTextEntryTrait); });
      });
  ClassBuilder("VLTextView", "VLScrollView")
      .property("text", "@")
      .property("editable", "B", "isEditable")
      .method("initWithFrame:", "@{ZRRect}", [](Call& c) -> Value {
        Value self = c.super();
        self.send("setEditable:", true);
        return self;
      })
      .method("isAccessibilityElement", "B",
              [](Call& c) -> Value { return explicitOr(c, Attribute::IsElement, [] { return Value(true); }); })
      .method("accessibilityValue", "@", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Value, [&] { return c.self().send("text"); });
      })
      .method("accessibilityTraits", "Q", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Traits, [&] {
          return Value(c.self().send("isEditable").boolValue() ? kAXTextEntryTrait | kAXTextAreaTrait
                                                               : VLAccessibilityTraitStaticText);
        });
      });
  ClassBuilder("VLActivityIndicatorView", "VLView")
      .property("animating", "B", "isAnimating", true)
      .method("startAnimating", "v", [](Call& c) -> Value {
        c.selfObject()->setIvar("_animating", true);
        return {};
      })
      .method("stopAnimating", "v", [](Call& c) -> Value {
        c.selfObject()->setIvar("_animating", false);
        return {};
      });
  ClassBuilder("VLWindow", "VLView").property("rootViewController", "@");
  ClassBuilder("VLKeyboard", "VLView").classMethod("activeKeyboard", "@", [](Call&) -> Value {
    return sActiveKeyboard.get();
  });

  ClassBuilder("VLImpactFeedbackGenerator")
      .property("style", "q")
      .method("initWithStyle:", "@q", [](Call& c) -> Value {
        c.self().send("setStyle:", c.arg(0));
        return c.self();
      })
      .method("prepare", "v", nilAnswer)
      .method("impactOccurred", "v", [](Call& c) -> Value {
        HapticEvents::shared().impacts.push_back(c.self().send("style").integerValue());
        return {};
      });

  ClassBuilder("VLTableViewCellAccessibilityElement", "VLAccessibilityElement").weakProperty("tableViewCell");
}

void registerContainers() {
  ClassBuilder("VLViewController")
      .ivar("_childViewControllers", "QNMutableArray")
      .method("childViewControllers", "@", [](Call& c) -> Value {
        return ax::makeArray(ax::arrayItems(c.selfObject()->ivar("_childViewControllers")));
      })
      .method("addChildViewController:", "v@", [](Call& c) -> Value {
        Value children = c.selfObject()->ivar("_childViewControllers");
        if (children.isNil()) {
          children = ax::makeMutableArray();
          c.selfObject()->setIvar("_childViewControllers", children);
        }
        if (!c.arg(0).isNil()) children.send("addObject:", c.arg(0));
        return {};
      });

  ClassBuilder("VLTableViewCell")
      .property("editableTextField", "VLTextField")
      .method("_accessibilityCellEditingControl", "@",
              [](Call& c) -> Value { return storedMember(c, "VLCellEditingControl"); })
      .method("_accessibilitySetCellEditingControl:", "v@", [](Call& c) -> Value {
        ax::_accessibilitySetRetainedValue(c.self(), c.arg(0), "VLCellEditingControl");
        return {};
      })
      .method("_accessibilityCellReorderControl", "@",
              [](Call& c) -> Value { return storedMember(c, "VLCellReorderControl"); })
      .method("_accessibilitySetCellReorderControl:", "v@", [](Call& c) -> Value {
        ax::_accessibilitySetRetainedValue(c.self(), c.arg(0), "VLCellReorderControl");
        return {};
      });

  ClassBuilder("VLScrollView")
      .method("_accessibilityScrollToFrame:forView:", "B{ZRRect}@", [](Call& c) -> Value {
        const ZRRect inView = convertRectFromScreen(c.self(), c.arg(0).rectValue());
        const ax::ZRPoint origin = c.self().send("bounds").rectValue().origin;
        c.self().send("scrollRectToVisible:animated:",
                      ax::ZRRectMake(inView.origin.x + origin.x, inView.origin.y + origin.y, inView.size.width,
                                     inView.size.height),
                      false);
        return true;
      })
      .method("accessibilityScrollUpPage", "B", [](Call& c) -> Value {
        const ZRRect bounds = c.self().send("bounds").rectValue();
        if (bounds.origin.y <= 0) return false;
        c.self().send("setContentOffset:", ax::ZRPoint{bounds.origin.x, std::max(0.0, bounds.origin.y - bounds.size.height)});
        return true;
      });

  ClassBuilder("VLApplication")
      .method("_accessibilityMainWindow", "@", [](Call& c) -> Value { return storedMember(c, "VLMainWindow"); })
      .method("_accessibilitySetMainWindow:", "v@", [](Call& c) -> Value {
        ax::_accessibilitySetRetainedValue(c.self(), c.arg(0), "VLMainWindow");
        return {};
      })
      .method("_accessibilitySoftwareMimicKeyboard", "@", nilAnswer)
      .method("_accessibilityActiveKeyboard", "@", nilAnswer);

  ClassBuilder("VLAccessibilityCustomAction")
      .method("_accessibilityCustomActionIdentifier", "@", [](Call& c) -> Value {
        Value id = storedMember(c, "VLCustomActionIdentifier");
        return id.isNil() ? c.self().send("name") : id;
      })
      .method("_accessibilitySetCustomActionIdentifier:", "v@", [](Call& c) -> Value {
        ax::_accessibilitySetRetainedValue(c.self(), c.arg(0), "VLCustomActionIdentifier");
        return {};
      });
}

void registerDefaults(ax::Runtime& rt) {
  ClassBuilder(rt.rootClass())
      .method("accessibilityIdentification", "@",
              [](Call& c) -> Value { return storedMember(c, "VLAccessibilityIdentification"); })
      .method("accessibilitySetIdentification:", "v@", [](Call& c) -> Value {
        ax::_accessibilitySetRetainedValue(c.self(), c.arg(0), "VLAccessibilityIdentification");
        return {};
      })
      .method("accessibilityElementIsFocused", "B", [](Call& c) -> Value {
        const Value focused = VLAccessibilityFocusedElement(VLAccessibilityNotificationReadwellIdentifier);
        return !focused.isNil() && focused.isEqual(c.self());
      })
      .method("_accessibilityIsFKARunningForFocusItem", "B",
              [](Call&) -> Value { return _VLAccessibilityFullKeyboardAccessEnabled(); })
      .method("accessibilityFrameForScrolling", ax::enc::kRect,
              [](Call& c) -> Value { return c.self().send("accessibilityFrame"); })
      .method("_privateAccessibilityCustomActions", "@", [](Call& c) -> Value {
        return ax::makeArray(ax::arrayItems(c.self().send("accessibilityCustomActions")));
      })
      .method("_accessibilityPerformCustomActionWithIdentifier:", "B@", [](Call& c) -> Value {
        for (const Value& action : ax::arrayItems(c.self().send("_privateAccessibilityCustomActions")))
          if (action.send("_accessibilityCustomActionIdentifier").isEqual(c.arg(0)))
            return action.send("perform");
        return false;
      })
      .method("_accessibilityDefaultFocusGroupIdentifier", "@", [](Call& c) -> Value {
        return "VLDefaultFocusGroup." + c.self().valueClass()->name();
      })
      .method("_accessibilityScrollStatus", "@", nilAnswer)
      .method("_accessibilityOverridesInvalidFrames", "B", noAnswer)
      .method("accessibilityUserInputLabels", "@", nilAnswer)
      .method("accessibilityAttributedValue", "@", nilAnswer)
      .method("_accessibilityMediaAnalysisOptions", "Q", [](Call&) -> Value { return uint64_t{0}; })
      .method("_iosAccessibilityAttributeValue:", "@q", nilAnswer)
      .method("accessibilityNavigationStyle", "q", [](Call&) -> Value { return int64_t{0}; })
      .method("shouldGroupAccessibilityChildren", "B", noAnswer)
      .method("focusGroupIdentifier", "@", nilAnswer)
      .method("_accessibilityRoleDescription", "@", nilAnswer)
      .method("_accessibilitySupportsActivateAction", "B", noAnswer)
      .method("_accessibilityIgnoreInternalLabels", "B", noAnswer);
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
