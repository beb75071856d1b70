// The flight view: the map as a labelled group, the plane refreshed with the
// view, card elements scrolled into view, and the error or loading view as
// the only element while one is on screen. Main thread.
#include "accessibility/Airtrip/Airtrip.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Compares with isEqual, one item after another. A list that was never stored counts as empty and
// gives false.
bool containsObject(const Value& list, const Value& object) {
  for (const Value& item : arrayItems(list))
    if (item.isEqual(object)) return true;
  return false;
}

AX_PLUGIN_CLASSES(registerFlightView) {
  SafeCategoryBuilder("HJFlightViewAccessibility", "HJFlightView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("HJFlightView", "mapView", {"object", nullptr});
        m.validateClassHasInstanceMethod("HJFlightView", "errorView", {"object", nullptr});
        m.validateClassHasInstanceMethod("HJFlightView", "loadingView", {"object", nullptr});
        // The step's time is read by the flight card's schedule text, not by this category.
        m.validateClassHasInstanceMethod("HJFlightStep", "time", {"object", nullptr});
        m.validateClassHasInstanceVariable("HJFlightView", "_planeTracker", "HJPlaneTrackerAnnotationView");
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value plane = __VLAccessibilityCastAsClass("VLView", c.self().safeValueForKey("_planeTracker"));
        // The plane answers this by asking for the place at its current coordinate again, even if
        // it has not moved.
        if (!plane.isNil()) plane.send("_accessibilityLoadAccessibilityInformation");
        const Value map = c.self().safeValueForKey("mapView");
        // Independent of the plane: the map is labelled whether or not there is a tracker.
        if (!map.isNil()) {
          map.send("setAccessibilityLabel:", airtrip::localized("flight.tracking.map"));
          map.send("setAccessibilityContainerType:", vl::VLAccessibilityContainerTypeSemanticGroup);
        }
        return {};
      })
      .method("_accessibilityGetScrollView", "object()", [](Call& c) -> Value {
        const Value label = __VLAccessibilityCastAsClass("VLView", c.self().safeValueForKey("labelAirlineName"));
        // Climbs from the airline label and returns the nearest scroll view. The walk ends at the
        // flight view itself, so a scroll view that contains the whole flight view is not
        // returned.
        for (Value v = label; !v.isNil() && !v.isEqual(c.self()); v = v.send("superview"))
          if (v.isKindOfClass("VLScrollView")) return v;
        airtrip::logError("couldn't find the scroll view for HJFlightView!");
        return {};
      })
      .method("accessibilityScrollToVisibleWithChild:", "bool(object)", [](Call& c) -> Value {
        const Value child = c.arg(0);
        // Children this view has not stored are declined before anything moves.
        if (!containsObject(_accessibilityValueForKey(c.self(), kVLAccessibilityStorageKeyChildren), child)) return false;
        const Value scroll = c.self().send("_accessibilityGetScrollView");
        if (scroll.isNil()) return false;
        ZRRect rect = child.send("accessibilityFrame").rectValue();
        // The frame starts in screen coordinates. The nil source window means the screen, so this
        // step gives window coordinates, and the next step gives the scroll view's content
        // coordinates. A label at content y 500 in a scroll view at y 100 has screen y 600 and
        // comes back as 500.
        rect = child.send("_accessibilityWindow").send("convertRect:fromWindow:", rect, Value()).rectValue();
        rect = scroll.send("convertRect:fromView:", rect, Value()).rectValue();
        scroll.send("scrollRectToVisible:animated:", rect, false);
        return true;
      })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        // The order is the priority: with both views visible, only the error view is returned.
        for (const char* key : {"errorView", "loadingView"}) {
          const Value view = c.self().safeValueForKey(key);
          if (!view.isNil() && view.send("_accessibilityViewIsVisible").boolValue()) return makeArray({view});
        }
        // With neither visible, nil leaves the finding of elements to the default.
        return {};
      });
}

}  // namespace
