// Control-panel support of the accessibility runtime and the toolkit pieces
// the control-panel plug-ins use (stack views, paths, alerts, hash tables,
// Bluetooth assistive devices).
#include "platform/viewloom/Quickdeck.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <cctype>

namespace vl {

using ax::Call;
using ax::ClassBuilder;
using ax::ZRRect;

AssistiveDevices& AssistiveDevices::shared() { return ax::Runtime::current().service<AssistiveDevices>(); }
bool _VLAccessibilityFullKeyboardAccessEnabled() { return AssistiveDevices::shared().fullKeyboardAccessEnabled; }

void VLAccessibilitySpeakAndDoNotBeInterrupted(const Value& text) { VLAccessibilitySpeak(text); }

namespace {

Value makePath(const ZRRect& bounds, double cornerRadius, const char* kind) {
  Value path = ax::make("VLBezierPath");
  path.send("setBounds:", bounds);
  path.send("setCornerRadius:", cornerRadius);
  path.send("setKind:", kind);
  return path;
}

// The first view controller on the element's ancestors (itself first) that
// answers the selector.
Value controllerAnswering(const Value& element, std::string_view selector) {
  for (Value v = element; !v.isNil(); v = v.respondsToSelector("superview") ? v.send("superview") : Value()) {
    if (v.respondsToSelector(selector)) return v;
    if (!v.respondsToSelector("_accessibilityViewController")) continue;
    if (Value vc = v.send("_accessibilityViewController"); vc.respondsToSelector(selector)) return vc;
  }
  return {};
}

Value quickdeckModule(const Value& element) {
  return controllerAnswering(element, "_accessibilityQuickdeckShouldExpandContentModule");
}

Value sentEvents(const Value& control) {
  Value events = ax::_accessibilityValueForKey(control, "VLSentControlEvents");
  if (events.isNil()) {
    events = ax::makeMutableArray();
    ax::_accessibilitySetRetainedValue(control, events, "VLSentControlEvents");
  }
  return events;
}

}  // namespace

Value VLAccessibilityConvertPathToScreenCoordinates(const Value& path, const Value& view) {
  if (path.isNil()) return {};
  return makePath(convertRectToScreen(view, path.send("bounds").rectValue()), path.send("cornerRadius").doubleValue(),
                  path.send("kind").stringOr("rect").c_str());
}

Value AXLocalizeDurationTime(const Value& shownTime) {
  if (shownTime.isNil()) return {};
  const std::string text = ax::plainText(shownTime);
  double seconds = 0;
  bool digits = false;
  for (char ch : text) {
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      digits = true;
    } else if (ch != ':' || !digits) {
      return shownTime;
    }
  }
  if (!digits || text.back() == ':') return shownTime;
  size_t start = 0;
  while (start < text.size()) {
    size_t colon = text.find(':', start);
    if (colon == std::string::npos) colon = text.size();
    seconds = seconds * 60 + std::stod(text.substr(start, colon - start));
    start = colon + 1;
  }
  return ax::VLAXTimeStringForDuration(seconds);
}

bool VLAccessibilityQuickdeckElementShouldIncludeOpenModuleAction(const Value& element, bool) {
  return quickdeckModule(element).send("_accessibilityQuickdeckShouldExpandContentModule").boolValue();
}

Value VLAccessibilityQuickdeckModuleExpandPlatterHint() { return Value("Double tap and hold to open controls."); }

void VLAccessibilityQuickdeckAttachOpenCloseCustomActionsIfNeeded(const Value& element, const Value& actions, bool) {
  if (!actions.isKindOfClass("QNMutableArray")) return;
  const ax::WeakRef container(controllerAnswering(element, "expandModule").object());
  if (VLAccessibilityQuickdeckElementShouldIncludeOpenModuleAction(element, false)) {
    actions.send("addObject:", ax::make("VLAccessibilityCustomAction", "initWithName:actionHandler:",
                                        {kVLQuickdeckOpenActionName, ax::makeBlock([container](const ax::Args&) -> Value {
                                           Value c(container.lock());
                                           if (c.isNil()) return false;
                                           c.send("expandModule");
                                           return true;
                                         })}));
  }
  Value c(container.lock());
  if (!c.isNil() && c.respondsToSelector("isExpanded") && c.send("isExpanded").boolValue()) {
    actions.send("addObject:", ax::make("VLAccessibilityCustomAction", "initWithName:actionHandler:",
                                        {kVLQuickdeckCloseActionName, ax::makeBlock([container](const ax::Args&) -> Value {
                                           Value c(container.lock());
                                           if (c.isNil()) return false;
                                           c.send("dismissExpandedModuleAnimated:", true);
                                           return true;
                                         })}));
  }
}

void registerQuickdeckClasses(ax::Runtime& runtime) {
  if (runtime.findClass("VLStackView")) return;
  ax::Runtime* previous = ax::Runtime::install(&runtime);

  ClassBuilder("VLStackView", "VLView")
      .variable("_arrangedSubviews", "QNMutableArray")
      .method("arrangedSubviews", "object()", [](Call& c) -> Value {
        return ax::makeArray(ax::arrayItems(c.selfObject()->variable("_arrangedSubviews")));
      })
      .method("addArrangedSubview:", "void(object)", [](Call& c) -> Value {
        Value list = c.selfObject()->variable("_arrangedSubviews");
        if (list.isNil()) {
          list = ax::makeMutableArray();
          c.selfObject()->setVariable("_arrangedSubviews", list);
        }
        list.send("addObject:", c.arg(0));
        c.self().send("addSubview:", c.arg(0));
        return {};
      })
      .method("removeArrangedSubview:", "void(object)", [](Call& c) -> Value {
        c.selfObject()->variable("_arrangedSubviews").send("removeObject:", c.arg(0));
        return {};
      });

  ClassBuilder("VLBezierPath")
      .property("bounds", ax::types::kRect)
      .property("cornerRadius", "double")
      .property("kind", "object")
      .classMethod("bezierPathWithRect:", "object(struct ZRRect)",
                   [](Call& c) -> Value { return makePath(c.arg(0).rectValue(), 0, "rect"); })
      .classMethod("_bezierPathWithPillRect:cornerRadius:", "object(struct ZRRect, double)", [](Call& c) -> Value {
        return makePath(c.arg(0).rectValue(), c.arg(1).doubleValue(), "pill");
      })
      .classMethod("bezierPathWithOvalInRect:", "object(struct ZRRect)",
                   [](Call& c) -> Value { return makePath(c.arg(0).rectValue(), 0, "oval"); });

  ClassBuilder("QNHashTable")
      .variable("_objects", "QNMutableArray")
      .method("init", "object()", [](Call& c) -> Value {
        c.selfObject()->setVariable("_objects", ax::makeMutableArray());
        return c.self();
      })
      .method("addObject:", "void(object)", [](Call& c) -> Value {
        Value objects = c.selfObject()->variable("_objects");
        if (!objects.send("containsObject:", c.arg(0)).boolValue()) objects.send("addObject:", c.arg(0));
        return {};
      })
      .method("removeObject:", "void(object)", [](Call& c) -> Value {
        c.selfObject()->variable("_objects").send("removeObject:", c.arg(0));
        return {};
      })
      .method("allObjects", "object()",
              [](Call& c) -> Value { return ax::makeArray(ax::arrayItems(c.selfObject()->variable("_objects"))); })
      .method("count", "uint64()", [](Call& c) -> Value { return c.selfObject()->variable("_objects").send("count"); });

  ClassBuilder("VLViewController")
      .variable("_presentedViewController", "VLViewController")
      .weakVariable("_presentingViewController", "VLViewController")
      .method("presentViewController:animated:completion:", "void(object, bool, block)", [](Call& c) -> Value {
        if (c.arg(0).isNil()) return {};
        c.selfObject()->setVariable("_presentedViewController", c.arg(0));
        if (c.arg(0).isObject()) c.arg(0).object()->setVariable("_presentingViewController", c.self());
        ax::invokeBlock(c.arg(2));
        return {};
      })
      .method("presentedViewController", "object()", [](Call& c) -> Value { return c.selfObject()->variable("_presentedViewController"); })
      .method("presentingViewController", "object()", [](Call& c) -> Value { return c.selfObject()->variable("_presentingViewController"); })
      .method("dismissViewControllerAnimated:completion:", "void(bool, block)", [](Call& c) -> Value {
        Value presented = c.selfObject()->variable("_presentedViewController");
        if (presented.isNil()) {
          // A presented controller asks its presenter.
          Value presenter = c.selfObject()->variable("_presentingViewController");
          if (!presenter.isNil()) return presenter.send("dismissViewControllerAnimated:completion:", c.arg(0), c.arg(1));
          return {};
        }
        presented.object()->setVariable("_presentingViewController", Value());
        c.selfObject()->setVariable("_presentedViewController", Value());
        ax::invokeBlock(c.arg(1));
        return {};
      });

  ClassBuilder("VLAlertAction")
      .property("title", "object")
      .property("style", "int64")
      .property("handler", "block")
      .classMethod("actionWithTitle:style:handler:", "object(object, int64, block)", [](Call& c) -> Value {
        Value action = ax::make("VLAlertAction");
        action.send("setTitle:", c.arg(0));
        action.send("setStyle:", c.arg(1));
        action.send("setHandler:", c.arg(2));
        return action;
      });
  ClassBuilder("VLAlertController", "VLViewController")
      .property("message", "object")
      .property("preferredStyle", "int64")
      .property("preferredAction", "VLAlertAction")
      .variable("_actions", "QNMutableArray")
      .classMethod("alertControllerWithTitle:message:preferredStyle:", "object(object, object, int64)", [](Call& c) -> Value {
        Value alert = ax::make("VLAlertController");
        alert.send("setTitle:", c.arg(0));
        alert.send("setMessage:", c.arg(1));
        alert.send("setPreferredStyle:", c.arg(2));
        alert.object()->setVariable("_actions", ax::makeMutableArray());
        return alert;
      })
      .method("addAction:", "void(object)", [](Call& c) -> Value {
        c.selfObject()->variable("_actions").send("addObject:", c.arg(0));
        return {};
      })
      .method("actions", "object()",
              [](Call& c) -> Value { return ax::makeArray(ax::arrayItems(c.selfObject()->variable("_actions"))); });

  ClassBuilder("AXDeviceMonitor").classMethod("bluetoothKeyboardDevices", "object()", [](Call&) -> Value {
    return ax::makeArray(AssistiveDevices::shared().bluetoothKeyboards);
  });
  static const ax::ProcessValue sServer;
  ClassBuilder("AXReadwellServer")
      .classMethod("server", "object()",
                   [](Call&) -> Value {
                     if (sServer.get().isNil()) sServer.set(ax::make("AXReadwellServer"));
                     return sServer.get();
                   })
      .method("isBluetoothBrailleDisplayConnected", "bool()",
              [](Call&) -> Value { return AssistiveDevices::shared().brailleDisplayConnected; });

  ClassBuilder(runtime.rootClass())
      // The traits value set on the object; a traits block is not asked, so
      // a block may consult this without asking itself.
      .method("storedAccessibilityTraits", "object()", [](Call& c) -> Value {
        return c.self().send("accessibilityUserDefinedTraits");
      })
      .method("isAccessibilityUserDefinedElement", "object()", [](Call& c) -> Value {
        const ax::Ref& self = c.selfObject();
        if (!self || !self->hasStorage()) return {};
        auto& attributes = self->storage().attributes;
        auto it = attributes.find(ax::Attribute::IsElement);
        return it == attributes.end() ? Value() : Value(it->second.boolValue());
      })
      .method("accessibilityUserDefinedTraits", "object()", [](Call& c) -> Value {
        const ax::Ref& self = c.selfObject();
        if (!self || !self->hasStorage()) return {};
        auto& attributes = self->storage().attributes;
        auto it = attributes.find(ax::Attribute::Traits);
        return it == attributes.end() ? Value() : Value(it->second.unsignedValue());
      })
      .method("_accessibilityAXAttributedValue", "object()", [](Call& c) -> Value {
        Value value = c.self().send("accessibilityValue");
        if (value.isNil() || value.as<ax::AXAttributedString>()) return value;
        return ax::AXAttributedString::make(ax::plainText(value));
      });

  ClassBuilder("VLScrollView").method("_accessibilityContentInset", "struct VLEdgeInsets()",
                                     [](Call& c) -> Value { return c.self().send("contentInset"); });
  ClassBuilder("VLViewController").method("viewDidDisappear:", "void(bool)", [](Call&) -> Value { return {}; });
  ClassBuilder("VLView").method("didMoveToWindow", "void()", [](Call&) -> Value { return {}; });
  ClassBuilder("VLView").method("_accessibilityCirclePathBasedOnBoundsWidth", "object()", [](Call& c) -> Value {
    const ZRRect bounds = c.self().send("bounds").rectValue();
    return VLAccessibilityConvertPathToScreenCoordinates(
        makePath(ax::makeRect(bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.width), 0, "oval"),
        c.self());
  });
  ClassBuilder("VLControl").method("sendActionsForControlEvents:", "void(uint64)", [](Call& c) -> Value {
    sentEvents(c.self()).send("addObject:", c.arg(0).unsignedValue());
    return {};
  }).method("sentControlEvents", "object()", [](Call& c) -> Value { return sentEvents(c.self()); });

  ax::Runtime::install(previous);
}

}  // namespace vl
