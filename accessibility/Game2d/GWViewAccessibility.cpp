// The presenting view: lists its scene before its own elements, and becomes
// the scene's container. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerView) {
  SafeCategoryBuilder("GWViewAccessibility", "GWView")
      .validations([](ValidationManager& m) { m.validateClassHasInstanceMethod("GWView", "scene", {"object", nullptr}); })
      .method("_accessibilityGame2dScene", "object()", [](Call& c) -> Value { return c.self().safeValueForKey("scene"); })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        const Value scene = c.self().send("_accessibilityGame2dScene");
        if (!scene.isNil() && scene.send("accessibilityContainer").isNil())
          scene.send("setAccessibilityContainer:", c.self());
        std::vector<Value> elements;
        if (!scene.isNil()) elements.push_back(scene);
        for (const Value& e : arrayItems(c.self().send("_accessibilitySortedElementsWithin"))) elements.push_back(e);
        return makeArray(std::move(elements));
      });
}

}  // namespace
