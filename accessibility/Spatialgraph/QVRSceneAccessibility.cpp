// The scene as the container of its root node. Its own container is the
// view that lists it, set by that view; its frame is the view's. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/log/Log.h"

namespace {

using namespace ax;

bool containerIsSet(const Value& scene) {
  Value container;
  return explicitAccessibilityAttribute(scene, Attribute::Container, &container) && !container.isNil();
}

AX_PLUGIN_CLASSES(registerScene) {
  SafeCategoryBuilder("QVRSceneAccessibility", "QVRScene")
      .validations([](ValidationManager& m) { m.validateClassHasInstanceMethod("QVRScene", "rootNode", {"object", nullptr}); })
      .classMethod("_isSerializableAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("dealloc", "void()", [](Call& c) -> Value {
        c.self().send("_accessibilityUnregister");
        return c.super();
      })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        const Value root = c.self().safeValueForKey("rootNode");
        if (root.isNil()) return makeArray();
        root.send("setAccessibilityContainer:", c.self());
        return makeArray({root});
      })
      .method("accessibilityContainerIsSet", "bool()", [](Call& c) -> Value { return containerIsSet(c.self()); })
      .method("accessibilityContainer", "object()", [](Call& c) -> Value {
        if (!containerIsSet(c.self())) {
          platform::log::handle("com.orvane.accessibility", "AXAssert").fault("The view should have set our container");
          return {};
        }
        return c.super();
      })
      .method("accessibilityFrame", "struct ZRRect()", [](Call& c) -> Value {
        return c.self().send("accessibilityContainer").send("accessibilityFrame").rectValue();
      });
}

}  // namespace
