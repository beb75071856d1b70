// The accessibility attributes of every object, the accessibility element,
// custom actions, notifications and assistive state.
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

namespace vl {

using ax::Attribute;
using ax::Call;
using ax::ClassBuilder;
using ax::ZRRect;

// Names come out in table order, whatever the numeric order of the bits, joined by commas without
// spaces: button and selected together give "button,selected". A bit with no entry in the table is
// dropped silently, so a mask made only of such bits reads "none", just as zero does.
std::string traitNames(uint64_t traits) {
  static const std::pair<uint64_t, const char*> kNames[] = {
      {VLAccessibilityTraitButton, "button"},
      {VLAccessibilityTraitLink, "link"},
      {VLAccessibilityTraitImage, "image"},
      {VLAccessibilityTraitSelected, "selected"},
      {VLAccessibilityTraitPlaysSound, "playsSound"},
      {VLAccessibilityTraitKeyboardKey, "keyboardKey"},
      {VLAccessibilityTraitStaticText, "staticText"},
      {VLAccessibilityTraitSummaryElement, "summaryElement"},
      {VLAccessibilityTraitNotEnabled, "notEnabled"},
      {VLAccessibilityTraitUpdatesFrequently, "updatesFrequently"},
      {VLAccessibilityTraitSearchField, "searchField"},
      {VLAccessibilityTraitStartsMediaSession, "startsMediaSession"},
      {VLAccessibilityTraitAdjustable, "adjustable"},
      {VLAccessibilityTraitAllowsDirectInteraction, "allowsDirectInteraction"},
      {VLAccessibilityTraitCausesPageTurn, "causesPageTurn"},
      {VLAccessibilityTraitTabBar, "tabBar"},
      {VLAccessibilityTraitHeader, "header"},
      {VLAccessibilityTraitToggle, "toggle"},
      {VLAccessibilityTraitTextEntry, "textEntry"},
      {VLAccessibilityTraitIsEditing, "isEditing"},
      {VLAccessibilityTraitSpacer, "spacer"},
      {kAXSupportsZoomTrait, "supportsZoom"},
      {kAXWebContentTrait, "webContent"},
      {kAXRadioButtonTrait, "radioButton"},
      {kAXPopupButtonTrait, "popupButton"},
      {kAXTextAreaTrait, "textArea"},
      {kAXSecureTextFieldTrait, "secureTextField"},
      {VLAccessibilityTraitDraggable, "draggable"},
  };
  std::string out;
  for (const auto& [bit, name] : kNames)
    if (traits & bit) {
      if (!out.empty()) out += ',';
      out += name;
    }
  return out.empty() ? "none" : out;
}

// Both shared objects are looked up through the current runtime on every call instead of being
// kept in a static here, so the recorded events and the assistive state go with that runtime.
AccessibilityEvents& AccessibilityEvents::shared() { return ax::Runtime::current().service<AccessibilityEvents>(); }
AssistiveState& AssistiveState::shared() { return ax::Runtime::current().service<AssistiveState>(); }
bool VLAccessibilityIsReadwellRunning() { return AssistiveState::shared().readwellRunning; }
bool VLAccessibilityIsSwitchControlRunning() { return AssistiveState::shared().switchControlRunning; }
bool AXDeviceIsPad() { return AssistiveState::shared().devicePad; }

Value VLAccessibilityFocusedElement(std::string_view identifier) {
  auto& focused = AssistiveState::shared().focused;
  // Uses find, not operator[], so asking about an unknown identifier adds no entry. The entries
  // are weak references, which have to be locked before the element can be handed out.
  auto it = focused.find(std::string(identifier));
  return it == focused.end() ? Value() : Value(it->second.lock());
}

void setFocusedElement(std::string_view identifier, const Value& element) {
  // A later call with the same identifier replaces the earlier element. Holding it weakly means
  // that having focus does not keep an element alive.
  AssistiveState::shared().focused[std::string(identifier)] = ax::WeakRef(element.object());
}

void VLAccessibilityPostNotification(VLAccessibilityNotifications notification, const Value& argument) {
  // Posting only appends to the list, in call order; nothing is delivered from here.
  AccessibilityEvents::shared().notifications.push_back({notification, argument});
}

void VLAccessibilitySpeak(const Value& text) { AccessibilityEvents::shared().speech.push_back(ax::plainText(text)); }

namespace {

// One row yields three root-class methods. The type serves as the getter's return type and the
// setter's argument type, so "bool" becomes "bool()" and "void(bool)"; the block setter always
// takes a block.
struct AttributeSpec {
  const char* getter;
  const char* setter;
  const char* blockSetter;
  Attribute attribute;
  const char* type;
};

// The container attribute is not in this table because its setter must store a weak reference and
// it has no block setter; it is registered by hand after the loop.
const AttributeSpec kAttributes[] = {
    {"isAccessibilityElement", "setIsAccessibilityElement:", "_setIsAccessibilityElementBlock:", Attribute::IsElement, "bool"},
    {"accessibilityLabel", "setAccessibilityLabel:", "_setAccessibilityLabelBlock:", Attribute::Label, "object"},
    {"accessibilityValue", "setAccessibilityValue:", "_setAccessibilityValueBlock:", Attribute::Value, "object"},
    {"accessibilityHint", "setAccessibilityHint:", "_setAccessibilityHintBlock:", Attribute::Hint, "object"},
    {"accessibilityIdentifier", "setAccessibilityIdentifier:", "_setAccessibilityIdentifierBlock:",
     Attribute::Identifier, "object"},
    {"accessibilityTraits", "setAccessibilityTraits:", "_setAccessibilityTraitsBlock:", Attribute::Traits, "uint64"},
    {"accessibilityFrame", "setAccessibilityFrame:", "_setAccessibilityFrameBlock:", Attribute::Frame, "struct ZRRect"},
    {"accessibilityActivationPoint", "setAccessibilityActivationPoint:", "_setAccessibilityActivationPointBlock:",
     Attribute::ActivationPoint, "struct ZRPoint"},
    {"accessibilityPath", "setAccessibilityPath:", "_setAccessibilityPathBlock:", Attribute::Path, "object"},
    {"accessibilityElements", "setAccessibilityElements:", "_setAccessibilityElementsBlock:", Attribute::Elements,
     "object"},
    {"accessibilityContainerType", "setAccessibilityContainerType:", "_setAccessibilityContainerTypeBlock:",
     Attribute::ContainerType, "int64"},
    {"accessibilityCustomActions", "setAccessibilityCustomActions:", "_setAccessibilityCustomActionsBlock:",
     Attribute::CustomActions, "object"},
    {"accessibilityCustomRotors", "setAccessibilityCustomRotors:", "_setAccessibilityCustomRotorsBlock:",
     Attribute::CustomRotors, "object"},
    {"accessibilityViewIsModal", "setAccessibilityViewIsModal:", "_setAccessibilityViewIsModalBlock:",
     Attribute::ViewIsModal, "bool"},
    {"accessibilityElementsHidden", "setAccessibilityElementsHidden:", "_setAccessibilityElementsHiddenBlock:",
     Attribute::ElementsHidden, "bool"},
    {"accessibilityLanguage", "setAccessibilityLanguage:", "_setAccessibilityLanguageBlock:", Attribute::Language,
     "object"},
};

// The natural answer of a plain object for an attribute.
Value plainDefault(Call& c, Attribute attribute) {
  // The kind of value returned has to agree with the type in the attribute's kAttributes row,
  // which is why the zeros are spelled as uint64_t and int64_t.
  switch (attribute) {
    case Attribute::IsElement:
    case Attribute::ViewIsModal:
    case Attribute::ElementsHidden: return false;
    case Attribute::Traits: return uint64_t{0};
    case Attribute::ContainerType: return int64_t{0};
    case Attribute::Frame: return ZRRect{};
    case Attribute::ActivationPoint: {
      // Asks for the frame by message, so a subclass override or a frame set on the object moves
      // the activation point too. The result is the centre: origin (10, 20) with size 100 x 40
      // gives (60, 40).
      const ZRRect f = c.self().send("accessibilityFrame").rectValue();
      return ax::ZRPoint{f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    }
    // The attributes left over are those declared as "object", whose natural answer is an empty
    // value.
    default: return {};
  }
}

}  // namespace

// Answers the attribute set on self (block, then value), else the fallback.
Value explicitOr(Call& c, Attribute attribute, const std::function<Value()>& fallback) {
  Value v;
  // The fallback runs only when nothing was set, so work such as sending accessibilityFrame for a
  // default activation point is skipped otherwise.
  if (ax::explicitAccessibilityAttribute(c.self(), attribute, &v)) return v;
  return fallback();
}

// Puts the attribute methods on the root class, so that any object answers them, then defines the
// element, rotor and action classes. VLAccessibilityElement is built before the two classes that
// name it as their parent.
void registerAccessibilityClasses(ax::Runtime& rt) {
  ClassBuilder root(rt.rootClass());
  for (const AttributeSpec& spec : kAttributes) {
    // The registered lambdas run long after this loop has ended, so they capture this copy by
    // value and not the loop's reference.
    const Attribute attribute = spec.attribute;
    root.method(spec.getter, std::string(spec.type) + "()", [attribute](Call& c) -> Value {
      // Capturing by reference is fine here, since explicitOr calls the fallback before the getter
      // returns.
      return explicitOr(c, attribute, [&] { return plainDefault(c, attribute); });
    });
    root.method(spec.setter, "void(" + std::string(spec.type) + ")", [attribute](Call& c) -> Value {
      ax::setAccessibilityAttribute(c.self(), attribute, c.arg(0));
      return {};
    });
    root.method(spec.blockSetter, "void(block)", [attribute](Call& c) -> Value {
      ax::setAccessibilityAttributeBlock(c.self(), attribute, c.arg(0));
      return {};
    });
  }
  // The action methods in this chain answer false or do nothing, so an object reacts to
  // activation, scrolling or escape only if its class overrides them.
  root.method("accessibilityContainer", "object()", [](Call& c) -> Value {
        return explicitOr(c, Attribute::Container, [] { return Value(); });
      })
      .method("setAccessibilityContainer:", "void(object)", [](Call& c) -> Value {
        // Weak, because a container often owns its elements, and a strong reference back would
        // keep both alive forever.
        ax::setAccessibilityAttributeWeak(c.self(), Attribute::Container, c.arg(0));
        return {};
      })
      .method("accessibilityActivate", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityIncrement", "void()", [](Call&) -> Value { return {}; })
      .method("accessibilityDecrement", "void()", [](Call&) -> Value { return {}; })
      .method("accessibilityPerformEscape", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityScroll:", "bool(int64)", [](Call&) -> Value { return false; })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call&) -> Value { return {}; })
      .method("storedAccessibilityTraits", "object()", [](Call& c) -> Value {
        Value v;
        // An empty value means that no traits were set, which the plain accessibilityTraits getter
        // cannot tell apart from traits set to 0, as it answers 0 for both.
        return ax::explicitAccessibilityAttribute(c.self(), Attribute::Traits, &v) ? v : Value();
      })
      // The labels of the comma-separated keys' values, joined: a string
      // value is taken as it is, an object gives its accessibilityLabel.
      .method("_accessibilityStringForLabelKeyValues:", "object(object)", [](Call& c) -> Value {
        std::vector<Value> parts;
        const std::string keys = c.arg(0).stringOr();
        size_t start = 0;
        // Start may equal the size, which happens for an empty string or after a trailing comma;
        // that pass yields an empty key, which is skipped. For "title, value" the passes give
        // "title" and " value", then start becomes 13, past the size of 12, and the loop ends.
        while (start <= keys.size()) {
          size_t comma = keys.find(',', start);
          if (comma == std::string::npos) comma = keys.size();
          std::string key = keys.substr(start, comma - start);
          // For a key of spaces only, find_first_not_of gives npos and everything is erased; the
          // next line then computes npos + 1 = 0 and erases nothing from an empty string. Only
          // spaces are trimmed, not tabs.
          key.erase(0, key.find_first_not_of(' '));
          key.erase(key.find_last_not_of(' ') + 1);
          if (!key.empty()) parts.push_back(c.self().safeValueForKey(key));
          start = comma + 1;
        }
        return ax::__VLAXStringForVariables(parts);
      })
      .method("_accessibilityIsDescendantOfElement:", "bool(object)", [](Call& c) -> Value {
        // The walk starts at self, so an object counts as its own descendant. It climbs one parent
        // at a time until it meets the argument or runs out of parents.
        for (Value v = c.self(); !v.isNil();) {
          if (v.isEqual(c.arg(0))) return true;
          // Not every object has a superview, hence the check; accessibilityContainer is on the
          // root class and needs none. The container is asked only when there is no superview,
          // which lets the climb go from an element to the view holding it and on through that
          // view's superviews.
          Value next = v.respondsToSelector("superview") ? v.send("superview") : Value();
          if (next.isNil()) next = v.send("accessibilityContainer");
          v = next;
        }
        return false;
      });

  // Overrides the root's isAccessibilityElement so that the default is true instead of false; a
  // value or block set on the element still wins.
  ClassBuilder("VLAccessibilityElement")
      .method("initWithAccessibilityContainer:", "object(object)", [](Call& c) -> Value {
        // Stores the attribute directly instead of sending setAccessibilityContainer:, so an
        // override of that setter is not run during initialisation. The element does not keep its
        // container alive.
        ax::setAccessibilityAttributeWeak(c.self(), Attribute::Container, c.arg(0));
        return c.self();
      })
      .method("isAccessibilityElement", "bool()",
              [](Call& c) -> Value { return explicitOr(c, Attribute::IsElement, [] { return Value(true); }); })
      // An element is in the window of its container.
      .method("_accessibilityWindow", "object()", [](Call& c) -> Value {
        // When the container is itself such an element, it asks its own container in turn, so the
        // question climbs through nested elements until an object answers for itself.
        const Value container = c.self().send("accessibilityContainer");
        return container.respondsToSelector("_accessibilityWindow") ? container.send("_accessibilityWindow") : Value();
      });
  // Elements that only group others.
  ClassBuilder("VLAccessibilityAggregateElement", "VLAccessibilityElement");
  // One link inside a text element: its range in the element's text.
  ClassBuilder("VLAccessibilityLinkSubelement", "VLAccessibilityElement").property("range", ax::types::kRange);

  // The two initialisers fill different halves: one sets the name and leaves systemType alone, the
  // other does the reverse. Both set the search block.
  ClassBuilder("VLAccessibilityCustomRotor")
      .property("name", "object")
      .property("itemSearchBlock", "block")
      .method("initWithName:itemSearchBlock:", "object(object, block)", [](Call& c) -> Value {
        c.self().send("setName:", c.arg(0));
        c.self().send("setItemSearchBlock:", c.arg(1));
        return c.self();
      })
      // A rotor of one of the system's kinds (1: links); it has no name.
      .property("systemType", "int64")
      .method("initWithSystemType:itemSearchBlock:", "object(int64, block)", [](Call& c) -> Value {
        c.self().send("setSystemType:", c.arg(0));
        c.self().send("setItemSearchBlock:", c.arg(1));
        return c.self();
      });

  // An action carries either a target with a selector or a handler block, depending on the
  // initialiser used. The target is weak, so an action held by its own target forms no ownership
  // cycle.
  ClassBuilder("VLAccessibilityCustomAction")
      .property("name", "object")
      .weakProperty("target")
      .property("selector", "selector")
      .property("actionHandler", "block")
      .method("initWithName:target:selector:", "object(object, object, selector)", [](Call& c) -> Value {
        c.self().send("setName:", c.arg(0));
        c.self().send("setTarget:", c.arg(1));
        c.self().send("setSelector:", c.arg(2));
        return c.self();
      })
      .method("initWithName:actionHandler:", "object(object, block)", [](Call& c) -> Value {
        c.self().send("setName:", c.arg(0));
        c.self().send("setActionHandler:", c.arg(1));
        return c.self();
      })
      // Performs the action as an assistive technology would; answers its result.
      .method("perform", "bool()", [](Call& c) -> Value {
        Value handler = c.self().send("actionHandler");
        // A handler takes precedence, and the target and selector are then not looked at. The
        // block receives the action itself as its argument.
        if (!handler.isNil()) return ax::invokeBlock(handler, {c.self()}).boolValue();
        Value target = c.self().send("target");
        const std::string sel = c.self().send("selector").selectorName();
        // Without a handler, a target that is gone or was never set, or an empty selector, makes
        // the action report failure instead of sending anything.
        if (target.isNil() || sel.empty()) return false;
        // A selector that takes an argument is passed the action: "refresh:" is sent with it,
        // while "refresh" is sent bare.
        return (ax::selectorArgumentCount(sel) ? target.send(sel, c.self()) : target.send(sel)).boolValue();
      });
}

}  // namespace vl
