// The pointing wheel as one element: the pointed-at head's name and status as
// value, a hint to share with it or to find one, a circular path, and
// announcements of the head, throttled to one every 4.0 s of monotonic time
// (absolute time: a wall clock set back holds nothing up) unless a new head
// was selected. Main thread; the last announcement time is one value for
// the whole process.
#include "accessibility/Passalong/Passalong.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/clock/Clock.h"
#include "platform/viewloom/Viewloom.h"

#include <numbers>

namespace {

using namespace ax;
using passalong::localized;

const char kStatusText = 0;
const ProcessValue sLastHeadAnnouncement;

constexpr const char* kWheel = "QJMagicHeadWheelView";
constexpr double kAnnouncementSeconds = 4.0;
constexpr double kPathInset = 30.0;

bool headShowing(const Value& wheel) {
  return !wheel.safeValueForKey("selectedHead").isNil() && !wheel.safeBoolForKey("inGuidanceStates");
}

Value displayName(const Value& wheel) {
  const Value node = wheel.safeValueForKey("selectedHead").safeValueForKey("node");
  if (node.isNil()) return {};
  Value name;
  AXPerformSafeBlock([&] {
    name = node.send("displayNameForLocale:", AXSafeClassFromString("QNLocale").send("currentLocale"));
  });
  return name;
}

void announceHead(const Value& wheel, bool force) {
  const double now = static_cast<double>(platform::clock::absoluteNs()) / 1e9;
  if (!force && now - sLastHeadAnnouncement.get().doubleValue() <= kAnnouncementSeconds) return;
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification, displayName(wheel));
  sLastHeadAnnouncement.set(now);
}

AX_PLUGIN_CLASSES(registerWheelView) {
  SafeCategoryBuilder("QJMagicHeadWheelViewAccessibility", kWheel)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kWheel, "selectedHead", {"object", nullptr});
        m.validateClassHasInstanceMethod(kWheel, "centerOfContentBounds", {"struct ZRPoint", nullptr});
        m.validateClassHasInstanceMethod(kWheel, "radius", {"double", nullptr});
        m.validateClassHasInstanceMethod(kWheel, "updateSelectedHead:", {"bool", "object", nullptr});
        m.validateClassHasInstanceMethod(kWheel, "pulseSelectedHead", {"void", nullptr});
        m.validateClass("QJMagicHead");
        m.validateClassHasInstanceMethod("QJMagicHead", "node", {"object", nullptr});
        m.validateClass("QJBeamtossNode");
        m.validateClassHasInstanceMethod("QJBeamtossNode", "displayNameForLocale:", {"object", "object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return c.super().unsignedValue() | vl::VLAccessibilityTraitUpdatesFrequently;
      })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return localized("placeholder.view.label"); })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        if (!headShowing(c.self())) return {};
        return __VLAXStringForVariables({displayName(c.self()), c.self().send("_axStatusText")});
      })
      .method("accessibilityHint", "object()", [](Call& c) -> Value {
        if (!headShowing(c.self()))
          return localized(vl::AXDeviceIsPad() ? "magic.head.find.hint.tavlo" : "magic.head.find.hint.halvin");
        const Value node = __VLAccessibilitySafeClass(
            "QJBeamtossNode", c.self().safeValueForKey("selectedHead").safeValueForKey("node"));
        const Value format = localized(node.safeValueForKey("contactIdentifier").isNil() ? "magic.head.share.device.hint"
                                                                                         : "magic.head.share.person.hint");
        if (!format.isString()) return format;
        return localizedStringWithFormat(*format.string(), {displayName(c.self())});
      })
      .method("accessibilityPath", "object()", [](Call& c) -> Value {
        const ZRRect frame = c.self().send("accessibilityFrame").rectValue();
        const ZRPoint centre{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
        return AXSafeClassFromString("VLBezierPath")
            .send("bezierPathWithArcCenter:radius:startAngle:endAngle:clockwise:", centre,
                  c.self().safeDoubleForKey("radius") - kPathInset, 0.0, 2 * std::numbers::pi, true);
      })
      .method("updateSelectedHead:", "bool(object)", [](Call& c) -> Value {
        const Value result = c.super();
        if (result.boolValue()) announceHead(c.self(), true);
        return result;
      })
      .method("pulseSelectedHead", "void()", [](Call& c) -> Value {
        c.super();
        announceHead(c.self(), false);
        return {};
      })
      .method("_axStatusText", "object()",
              [](Call& c) -> Value { return __VLAccessibilityGetAssociatedObject(c.self(), &kStatusText); })
      .method("_axSetStatusText:", "void(object)", [](Call& c) -> Value {
        __VLAccessibilitySetAssociatedObject(c.self(), &kStatusText, c.arg(0));
        return {};
      });
}

}  // namespace
