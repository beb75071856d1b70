// The scene view: lists its scene before its own elements and projects
// boxed 3-D points into its coordinates. Main thread.
#include "accessibility/Spatialgraph/Spatialgraph.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerView) {
  SafeCategoryBuilder("QVRViewAccessibility", "QVRView")
      .validations([](ValidationManager& m) { m.validateClassHasInstanceMethod("QVRView", "scene", {"object", nullptr}); })
      .method("_accessibilitySpatialgraphScene", "object()", [](Call& c) -> Value { return c.self().safeValueForKey("scene"); })
      // x and y in the view's coordinates, z the depth; a projection that
      // fails gives the zero vector, so the list keeps its order and length.
      .method("accessibilityProjectQVRVector3Points:", "object(object)", [](Call& c) -> Value {
        std::vector<Value> projected;
        for (const Value& point : arrayItems(c.arg(0))) {
          spatialgraph::QVRVector3 v;
          AXPerformSafeBlock([&] { v = spatialgraph::QVRVector3Value(c.self().send("projectPoint:", point)); });
          projected.push_back(spatialgraph::valueWithQVRVector3(v));
        }
        return makeArray(std::move(projected));
      })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        const Value scene = c.self().send("_accessibilitySpatialgraphScene");
        const Value sceneCategory = __VLAccessibilityCastAsSafeCategory("QVRSceneAccessibility", scene);
        if (!sceneCategory.isNil() && !sceneCategory.send("accessibilityContainerIsSet").boolValue())
          sceneCategory.send("setAccessibilityContainer:", c.self());
        const Value host = c.super();
        if (!host.isNil()) return host;
        std::vector<Value> elements;
        if (!scene.isNil()) elements.push_back(scene);
        for (const Value& e : arrayItems(c.self().send("_accessibilitySortedElementsWithin"))) elements.push_back(e);
        return makeArray(std::move(elements));
      });
}

}  // namespace
