// The screen, the device, events, and detaching cached child elements.
#include "platform/viewloom/Device.h"

#include "platform/viewloom/Internal.h"
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Runtime.h"
#include "platform/axruntime/Storage.h"

namespace vl {

using ax::Call;
using ax::ClassBuilder;

ax::ZRPoint VJEventGetLocationInWindow(const Value& event) {
  if (!event.isKindOfClass("VJEvent")) return {};
  return event.send("locationInWindow").pointValue();
}

namespace {

// One instance of the class per runtime, made on first use.
Value sharedInstance(Call& c, const ax::ProcessValue& slot) {
  Value object = slot.get();
  if (object.isNil()) {
    object = Value(c.self().classObject()->allocate()).send("init");
    slot.set(object);
  }
  return object;
}

}  // namespace

void registerDeviceClasses(ax::Runtime&) {
  static const ax::ProcessValue sMainScreen;
  ClassBuilder("VLScreen")
      .property("bounds", ax::types::kRect)
      .method("init", "object()", [](Call& c) -> Value {
        c.self().send("setBounds:", ax::makeRect(0, 0, 390, 844));
        return c.self();
      })
      .classMethod("mainScreen", "object()", [](Call& c) -> Value { return sharedInstance(c, sMainScreen); });

  static const ax::ProcessValue sCurrentDevice;
  ClassBuilder("VLDevice")
      .method("userInterfaceIdiom", "int64()", [](Call&) -> Value { return int64_t{AXDeviceIsPad() ? 1 : 0}; })
      .classMethod("currentDevice", "object()", [](Call& c) -> Value { return sharedInstance(c, sCurrentDevice); });

  ClassBuilder("VJEvent").property("locationInWindow", ax::types::kPoint);
  ClassBuilder("VLEvent")
      .variable("_vjEvent", "VJEvent")
      .method("_vjEvent", "object()", [](Call& c) -> Value { return c.selfObject()->variable("_vjEvent"); })
      .method("_setVJEvent:", "void(object)", [](Call& c) -> Value {
        c.selfObject()->setVariable("_vjEvent", c.arg(0));
        return {};
      });

  ClassBuilder(ax::Runtime::current().rootClass())
      .method("_accessibilityResetContainerElements", "void()", [](Call& c) -> Value {
        const Value children = ax::_accessibilityValueForKey(c.self(), ax::kVLAccessibilityStorageKeyChildren);
        for (const Value& child : ax::arrayItems(children))
          if (child.isObject() && child.send("accessibilityContainer").isEqual(c.self()))
            child.send("setAccessibilityContainer:", Value());
        return {};
      });
}

}  // namespace vl
