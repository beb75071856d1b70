// The page overlay answers its drawing element (while drawing or editing is
// possible on the current page), the page's annotation layers and the ink
// canvas. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using inklayer::isHostKind;
using inklayer::localized;
using inklayer::localizedFormat;

// Associated values of the overlay view.
const char kDrawingElement = 0;
const char kLayerSnapshot = 0;

Value makeDrawingElement(const Value& overlay) {
  Value element = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {overlay});
  const WeakRef weakOverlay = overlay.object();
  element.send("_setAccessibilityLabelBlock:", makeBlock([weakOverlay](const Args&) -> Value {
                 const Value o(weakOverlay.lock());
                 const uint64_t index = o.safeValueForKey("pageController").safeUnsignedIntegerForKey("pageIndex");
                 return localizedFormat("page.index", {Value(AXFormatInteger(static_cast<int64_t>(index + 1)))});
               }));
  element.send("setAccessibilityHint:", localized("drawing.hint"));
  element.send("setAccessibilityActivationPoint:", ZRPoint{-1.0, -1.0});
  element.send("_setAccessibilityFrameBlock:", makeBlock([weakOverlay](const Args&) -> Value {
                 const Value o(weakOverlay.lock());
                 return o.isNil() ? Value(ZRRect{}) : o.send("accessibilityFrame");
               }));
  return element;
}

// The root layer's sublayers, refreshed when they changed: the layers of the
// previous snapshot leave the overlay's tree.
std::vector<Value> layerSnapshot(const Value& overlay) {
  const Value root = __VLAccessibilityCastAsClass(
      "ZQLayer", overlay.safeValueForKeyPath("pageController.layerPresentationManager.rootLayer"));
  const Value current = root.safeValueForKey("sublayers");
  const Value snapshot = __VLAccessibilityGetAssociatedObject(overlay, &kLayerSnapshot);
  if (current.isEqual(snapshot)) return arrayItems(snapshot);
  for (const Value& old : arrayItems(snapshot)) old.send("setAccessibilityContainer:", Value());
  const Value copy = current.isNil() ? Value() : makeArray(arrayItems(current));
  __VLAccessibilitySetAssociatedObject(overlay, &kLayerSnapshot, copy);
  return arrayItems(copy);
}

AX_PLUGIN_CLASSES(registerOverlayView) {
  SafeCategoryBuilder("RYOverlayViewAccessibility", "RYOverlayView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYOverlayView", "pageController", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYPageController", "pageIndex", {"uint64", nullptr});
        m.validateClassHasInstanceMethod("RYPageController", "inkPageOverlayController", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYInkPageOverlayController", "inkOverlayView", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYInkOverlayView", "canvasView", {"object", nullptr});
        m.validateClassIsKindOfClass("RYInkOverlayView_Lumaro", "RYInkOverlayView");
        m.validateClassHasInstanceMethod("RYPageController", "controller", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYController", "toolController", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYController", "annotationEditingEnabled", {"bool", nullptr});
        m.validateClassHasInstanceMethod("RYController", "currentPageIndex", {"uint64", nullptr});
        m.validateClassHasInstanceMethod("RYToolController", "toolMode", {"uint64", nullptr});
      })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        if (Value elements = c.super(); elements.isKindOfClass("QNArray")) return elements;
        std::vector<Value> elements;
        if (Value drawing = c.self().send("_accessibilityCreateOverlayViewElement"); !drawing.isNil())
          elements.push_back(drawing);
        for (const Value& layer : layerSnapshot(c.self())) elements.push_back(layer);
        const Value canvas =
            c.self().safeValueForKeyPath("pageController.inkPageOverlayController.inkOverlayView.canvasView");
        if (isHostKind(canvas, "JXCanvasView")) elements.push_back(canvas);
        return makeArray(std::move(elements));
      })
      .method("_axShouldExposeDrawingElement", "bool()", [](Call& c) -> Value {
        const Value page = c.self().safeValueForKey("pageController");
        const Value controller = page.safeValueForKey("controller");
        if (page.safeUnsignedIntegerForKey("pageIndex") == controller.safeUnsignedIntegerForKey("currentPageIndex") &&
            controller.safeValueForKey("toolController").safeUnsignedIntegerForKey("toolMode") != 0)
          return true;
        return controller.safeBoolForKey("annotationEditingEnabled");
      })
      .method("_accessibilityCreateOverlayViewElement", "object()", [](Call& c) -> Value {
        if (!c.self().send("_axShouldExposeDrawingElement").boolValue()) return {};
        Value element = __VLAccessibilityGetAssociatedObject(c.self(), &kDrawingElement);
        if (element.isNil()) {
          element = makeDrawingElement(c.self());
          __VLAccessibilitySetAssociatedObject(c.self(), &kDrawingElement, element);
        }
        return element;
      });
}

}  // namespace
