// The effects view: in live mode one element named by the camera in use;
// in the grid mode its nine preview layers, each an element named by its
// filter, read in geometric order in landscape. Main thread.
#include "accessibility/Selfiecam/Selfiecam.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

#include <algorithm>

namespace {

using namespace ax;

constexpr const char* kEffectsView = "YNEffectsView";
constexpr int32_t kModeLive = 0;
constexpr int32_t kModeGrid = 1;
constexpr size_t kGridLayerCount = 9;
// Status bar orientations of landscape.
constexpr int64_t kLandscapeLeft = 3;
constexpr int64_t kLandscapeRight = 4;
// Device positions of the effects controller.
constexpr int64_t kPositionBack = 0;
constexpr int64_t kPositionFront = 1;

int32_t mode(const Value& view) { return view.safeIntForKey("_currentMode"); }

AX_PLUGIN_CLASSES(registerEffectsView) {
  SafeCategoryBuilder("YNEffectsViewAccessibility", kEffectsView)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable(kEffectsView, "_currentMode", "int64");
        m.validateClassHasInstanceMethod(kEffectsView, "delegate", {"object", nullptr});
        m.validateClassHasInstanceMethod(kEffectsView, "_setUpEffectLayers", {"void", nullptr});
        m.validateClassHasInstanceMethod(kEffectsView, "toggleEffectsMode:", {"void", "object", nullptr});
        m.validateClassHasInstanceVariable(kEffectsView, "_nineUpLayers", "QNArray");
        m.validateClassHasInstanceVariable(kEffectsView, "_filters", "QNArray");
        m.validateClassHasInstanceMethod("YNEffectsController", "_currentDevicePosition", {"int64", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value { return mode(c.self()) == kModeLive; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value delegate = c.self().safeValueForKey("delegate");
        if (!delegate.isKindOfClass("YNEffectsController")) return {};
        switch (delegate.safeIntegerForKey("_currentDevicePosition")) {
          case kPositionFront: return selfiecam::localized("front.facing.camera.view");
          case kPositionBack: return selfiecam::localized("back.facing.camera.view");
          default: return {};
        }
      })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        if (mode(c.self()) == kModeLive) return {};
        const Value layers = c.self().safeArrayForKey("_nineUpLayers");
        const int64_t orientation = AXSafeClassFromString("VLApplication")
                                        .send("sharedApplication")
                                        .safeIntegerForKey("statusBarOrientation");
        std::vector<Value> items = arrayItems(layers);
        if ((orientation != kLandscapeLeft && orientation != kLandscapeRight) || items.size() != kGridLayerCount)
          return layers;
        std::stable_sort(items.begin(), items.end(), [](const Value& a, const Value& b) {
          return a.send("accessibilityCompareGeometry:", b).integerValue() < 0;
        });
        return makeArray(std::move(items));
      })
      .method("_accessibilityShouldHitTestLayers", "bool()", [](Call& c) -> Value { return mode(c.self()) == kModeGrid; })
      .method("toggleEffectsMode:", "void(object)", [](Call& c) -> Value {
        c.super();
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityScreenChangedNotification, Value());
        return {};
      })
      .method("_setUpEffectLayers", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const std::vector<Value> layers = arrayItems(c.self().safeArrayForKey("_nineUpLayers"));
        const std::vector<Value> filters = arrayItems(c.self().safeArrayForKey("_filters"));
        if (layers.size() != filters.size()) return {};
        for (size_t i = 0; i < layers.size(); ++i) {
          layers[i].send("setAccessibilityLabel:", filters[i].safeValueForKey("localizedName"));
          layers[i].send("setAccessibilityContainer:", c.self());
          layers[i].send("setIsAccessibilityElement:", true);
        }
        return {};
      })
      .method("dealloc", "void()", [](Call& c) -> Value {
        for (const Value& layer : arrayItems(c.self().safeArrayForKey("_nineUpLayers")))
          layer.send("setAccessibilityContainer:", Value());
        return c.super();
      });
}

}  // namespace
