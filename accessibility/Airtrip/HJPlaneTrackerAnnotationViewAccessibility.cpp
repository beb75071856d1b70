// The plane on the flight map: one element with the flight's progress and
// the place below it, found by reverse geocoding each new coordinate. A new
// request waits until the requests in flight have completed.
//
// Threads: everything on the host's main thread; request starts run as
// main-queue blocks; the geocoder's completion is expected on the main
// thread and touches only the view's storage and its group.
#include "accessibility/Airtrip/Airtrip.h"
#include "accessibility/Airtrip/GeocodingGroup.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <memory>

namespace {

using namespace ax;

// Only the addresses of these two serve as keys for the stored values; what they contain does not
// matter. They must stay two separate objects, or the place text and the group would overwrite
// each other.
const char sNearbyLocationKey = 0;
const char sGeocodingGroupKey = 0;

// The coordinate is a ZRPoint record: x the latitude, y the longitude (degrees).
struct Coordinate {
  // Set once both numbers have been read. Zero cannot mark a missing coordinate, because latitude
  // 0 and longitude 0 is a real point.
  bool read = false;
  double latitude = 0;
  double longitude = 0;
};

// Goes through the getter that creates the group when there is none. Null means the stored object
// is of another class, and the callers then give up.
std::shared_ptr<airtrip::GeocodingGroup> groupOf(const Value& view) {
  Value group = view.send("_accessibilityGeocodingGroup");
  return std::dynamic_pointer_cast<airtrip::GeocodingGroup>(group.object());
}

// Picks the wording by which fields are present. City, area and country give the full form, and
// city and country without an area the shorter one. Otherwise a single name is used: the country,
// then inland water, then the ocean.
Value placeText(const Value& placemarks, const Value& error) {
  (void)error;
  const auto items = arrayItems(placemarks);
  // Only the first placemark counts. With none, each field reads as nil and the function ends with
  // nil.
  const Value first = items.empty() ? Value() : items.front();
  const Value locality = first.safeStringForKey("locality");
  const Value area = first.safeStringForKey("administrativeArea");
  const Value country = first.safeStringForKey("country");
  if (!locality.isNil() && !area.isNil() && !country.isNil())
    return airtrip::localizedFormat("flight.location.city.state.country", {locality, area, country});
  if (!locality.isNil() && area.isNil() && !country.isNil())
    return airtrip::localizedFormat("flight.location.city.country", {locality, country});
  // A city without a country also lands here. City "Nowhere" with area "Area" and inland water
  // "Lake Blue" gives just "Lake Blue", because the country is nil and the water comes before the
  // ocean.
  for (const Value& place : {country, first.safeStringForKey("inlandWater"), first.safeStringForKey("ocean")})
    if (!place.isNil()) return airtrip::localizedFormat("flight.location.other", {place});
  return {};
}

// Runs from the main queue, possibly long after the update that asked for it, so the view is
// looked up again and may be gone. It does not check the group's count: blocks released together
// all start.
void startRequest(const WeakRef& weakView, const std::shared_ptr<Coordinate>& coordinate) {
  const Value view(weakView.lock());
  if (view.isNil()) return;
  const auto group = groupOf(view);
  if (!group) return;
  // Entered before the geocoder is called, so a completion that came back at once would still find
  // the count raised.
  group->enter();
  const Value geocoder = make("WQGeocoder");
  const Value location =
      alloc("WQLocation").send("initWithLatitude:longitude:", coordinate->latitude, coordinate->longitude);
  // The block holds the group strongly and the view weakly. A pending request therefore does not
  // keep the view alive, yet its leave still reaches the right group.
  const Value completion = makeBlock([weakView, group](const Args& args) -> Value {
    const Value placemarks = args.size() > 0 ? args[0] : Value();
    const Value error = args.size() > 1 ? args[1] : Value();
    if (!error.isNil()) {
      // An error leaves the earlier place untouched. A successful answer without a usable name
      // stores nil instead, which removes it.
      airtrip::logError("could not reverse-geocode flight location", error);
    } else if (const Value v(weakView.lock()); !v.isNil()) {
      v.send("_accessibilitySetNearbyLocationDescription:", placeText(placemarks, error));
    }
    // Reached after success, after an error and when the view is gone. A path that skipped it
    // would leave the count above zero and hold back later updates of this view.
    group->leave();
    return {};
  });
  // A geocoder that fails to start never calls back: leave for it.
  if (!AXPerformSafeBlock([&] { geocoder.send("reverseGeocodeLocation:completionHandler:", location, completion); }))
    group->leave();
}

AX_PLUGIN_CLASSES(registerPlaneTracker) {
  SafeCategoryBuilder("HJPlaneTrackerAnnotationViewAccessibility", "HJPlaneTrackerAnnotationView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("HJPlaneTrackerAnnotationView", "currentProgress", {"double", nullptr});
        m.validateClassHasInstanceMethod("HJPlaneTrackerAnnotationView", "currentLocation",
                                         {"struct WQLocationCoordinate2D", nullptr});
        // This variable decides whether the plane is an element at all.
        m.validateClassHasInstanceVariable("HJPlaneTrackerAnnotationView", "_showsPlane", "bool");
        m.validateClassIsKindOfClass("HJPlaneTrackerAnnotationView", "ZNAnnotationView");
        m.validateClassConformsToProtocol("HJPlaneTrackerAnnotationView", "ZNAnnotation");
      })
      .method("_accessibilityNearbyLocationDescription", "object()", [](Call& c) -> Value {
        return __VLAccessibilityGetAssociatedObject(c.self(), &sNearbyLocationKey);
      })
      .method("_accessibilitySetNearbyLocationDescription:", "void(object)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedObject(c.self(), &sNearbyLocationKey, c.arg(0));
        return {};
      })
      .method("_accessibilityGetGeocodingGroup", "object()", [](Call& c) -> Value {
        return __VLAccessibilityGetAssociatedObject(c.self(), &sGeocodingGroupKey);
      })
      .method("_accessibilitySetGeocodingGroup:", "void(object)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedObject(c.self(), &sGeocodingGroupKey, c.arg(0));
        return {};
      })
      .method("_accessibilityGeocodingGroup", "object()", [](Call& c) -> Value {
        Value group = c.self().send("_accessibilityGetGeocodingGroup");
        // Made on first use and then stored, so that successive updates of one view share one
        // count. A new group for each update would always be at zero and nothing would wait.
        if (group.isNil()) {
          group = Value(airtrip::GeocodingGroup::make());
          c.self().send("_accessibilitySetGeocodingGroup:", group);
        }
        return group;
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value { return c.self().safeBoolForKey("_showsPlane"); })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return airtrip::localized("flight.location"); })
      .method("accessibilityHint", "object()", [](Call&) -> Value { return {}; })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        const float progress = static_cast<float>(c.self().safeZRFloatForKey("currentProgress"));
        const Value sentence =
            airtrip::localizedFormat("flight.percent.complete", {Value(AXFormatFloatWithPercentage(progress, 0))});
        // Until a place is known the second part is nil and the value is the progress sentence
        // alone.
        return __VLAXStringForVariables({sentence, c.self().send("_accessibilityNearbyLocationDescription")});
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        // The flag is added to the host's traits and replaces none of them.
        return c.super().unsignedValue() | vl::VLAccessibilityTraitUpdatesFrequently;
      })
      .method("setCoordinate:", "void(struct ZRPoint)", [](Call& c) -> Value {
        // The host takes the new coordinate first, because the loading step reads it back from the
        // view.
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value view = c.self();
        // Each update gets its own record. Updates to 2, 3 and 4 made during one request later ask
        // for 2, 3 and 4, not three times for the last.
        auto coordinate = std::make_shared<Coordinate>();
        // The host is read inside a safe block. If the read fails or the view does not conform to
        // the protocol, the flag stays false and no request is queued.
        AXPerformSafeBlock([&] {
          const Value annotation = __VLAccessibilityCastAsProtocol("ZNAnnotation", view);
          if (annotation.isNil()) return;
          const ZRPoint p = annotation.send("coordinate").pointValue();
          coordinate->latitude = p.x;
          coordinate->longitude = p.y;
          coordinate->read = true;
        });
        if (!coordinate->read) return {};
        const auto group = groupOf(view);
        if (!group) return {};
        WeakRef weakView = view.object();
        // Nothing is entered here; the count rises only when the block runs. The block holds the
        // view weakly, so an update that is still waiting does not keep it alive.
        group->notify([weakView, coordinate] { startRequest(weakView, coordinate); });
        return {};
      });
}

}  // namespace
