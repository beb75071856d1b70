// The camera reader: the camera picture as one labelled element that comes
// first on screen, an announcement for each recognized card field (once per
// scanning session), and a cue whenever the detected card fills the outline.
// Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <algorithm>
#include <cmath>

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

// The runtime's notification that the card sits in the outline.
constexpr vl::VLAccessibilityNotifications kCardAlignedNotification = 1035;
constexpr const char* kAnnouncedKey = "AnnouncedStatusActions";

Value localized(std::string_view key) { return accessibilityLocalizedString(Value(key)); }

void announce(const Value& text) { vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification, text); }

Value cameraView(const Value& reader) {
  const Value view = reader.safeVLViewForKey("view");
  const Value target = reader.safeValueForKey("sessionManager").safeValueForKey("previewLayer").safeValueForKey("superlayer");
  // Without a preview layer no view can be the camera's (a missing layer
  // must not match views that have none).
  if (view.isNil() || target.isNil()) return {};
  return view.send("_accessibilityFindSubviewDescendant:", makeBlock([target](const Args& args) -> Value {
                     return args.at(0).safeValueForKey("layer").isEqual(target);
                   }));
}

// Announces the fields of one frame; memory (nil before the first session)
// records those announced.
void announceFields(const Value& number, const Value& holder, const Value& expiry, const Value& memory) {
  if (!number.isNil() && !holder.isNil() && !expiry.isNil()) {
    announce(localized("camera.creditcard.allinfo.found"));
    return;
  }
  struct Field {
    const char* name;
    const Value& value;
  };
  for (const Field& field : {Field{"code", number}, Field{"cardholderName", holder}, Field{"expirationDate", expiry}}) {
    if (field.value.isEmptyString() || memory.safeBoolForKey(field.name)) continue;
    const std::string name = field.name;
    if (name == "code") announce(localized("camera.card.number.found"));
    else if (name == "cardholderName")
      announce(Value(localizedStringWithFormat(plainText(localized("camera.card.holder.found")), {field.value})));
    else announce(Value(localizedStringWithFormat(plainText(localized("camera.card.expiration.found")), {field.value})));
    memory.send("setObject:forKey:", true, field.name);
  }
}

void checkAlignment(const Value& reader, const Value& target) {
  const Value session = reader.safeValueForKey("sessionManager");
  const Value preview = session.safeValueForKey("previewLayer");
  const ZRRect bounds = preview.safeZRRectForKey("bounds");
  std::vector<ZRPoint> points;
  for (const Value& entry : arrayItems(target)) {
    ZRPoint p{0, 0};
    if (entry.isString()) p = session.send("convertCameraPoint:toLayer:", ZRPointFromString(*entry.string()), preview).pointValue();
    else if (entry.isKindOfClass("QNValue")) p = session.send("convertCameraPoint:toLayer:", entry.pointValue(), preview).pointValue();
    if (!rectContains(bounds, p)) return;
    points.push_back(p);
  }
  if (points.empty()) return;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const ZRPoint& p : points) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  const double targetArea = (x1 - x0) * (y1 - y0);
  double outlineArea = 0;
  AXPerformSafeBlock([&] {
    const ZRRect outline = reader.safeValueForKey("alignmentLayer").safeValueForKey("outlineLayer").send("bounds").rectValue();
    outlineArea = outline.size.width * outline.size.height;
  });
  if (targetArea > 0.5 * outlineArea && targetArea < 1.2 * outlineArea)
    vl::VLAccessibilityPostNotification(kCardAlignedNotification, Value());
}

AX_PLUGIN_CLASSES(registerCameraReader) {
  SafeCategoryBuilder("XJCameraReaderAccessibility", "XJCameraReader")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("ZQLayer", "superlayer", {"object", nullptr});
        m.validateClassHasInstanceMethod("XJCameraReader", "sessionManager", {"object", nullptr});
        m.validateClassHasInstanceMethod("XJDefaultCaptureSessionManager", "previewLayer", {"object", nullptr});
        m.validateClassHasInstanceMethod("XJCameraReader", "alignmentLayer", {"object", nullptr});
        m.validateClassHasInstanceMethod("XJAlignmentLayer", "outlineLayer", {"object", nullptr});
        m.validateClassHasInstanceMethod("XJCameraReader", "sendDidFindTarget:frameTime:", {"void", "object", "struct(int64, int32, uint32, int64)", nullptr});
        m.validateClassHasInstanceMethod("XJCameraReader", "sendDidRecognizeNewObjects:", {"void", "object", nullptr});
        m.validateClassHasInstanceMethod("XJCameraReader", "startSession", {"void", nullptr});
      })
      .method("loadView", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value camera = c.self().send("_accessibilityCameraView");
        if (camera.isNil()) return {};
        camera.send("setIsAccessibilityElement:", true);
        camera.send("setAccessibilityIdentifier:", "CardCaptureViewFinder");
        camera.send("setAccessibilityLabel:", localized("camera.viewfinder"));
        Value hint = c.self().send("accessibilityHint");
        if (hint.isNil()) hint = localized("camera.scan.card.hint");
        camera.send("setAccessibilityHint:", hint);
        camera.send("_setAccessibilityServesAsFirstElement:", true);
        return {};
      })
      .method("_accessibilityCameraView", "object()", [](Call& c) -> Value { return cameraView(c.self()); })
      .method("startSession", "void()", [](Call& c) -> Value {
        c.super();
        _accessibilitySetRetainedValue(c.self(), make("QNMutableDictionary"), kAnnouncedKey);
        return {};
      })
      .method("sendDidRecognizeNewObjects:", "void(object)", [](Call& c) -> Value {
        const Value fields = c.arg(0);
        const Value number = fields.safeValueForKey("code");
        const Value holder = fields.safeValueForKey("cardholderName");
        const Value expiry = fields.safeValueForKey("expirationDate");
        const Value memory = _accessibilityValueForKey(c.self(), kAnnouncedKey);
        c.super();
        announceFields(number, holder, expiry, memory);
        return {};
      })
      .method("sendDidFindTarget:frameTime:", "void(object, struct(int64, int32, uint32, int64))", [](Call& c) -> Value {
        c.super();
        checkAlignment(c.self(), c.arg(0));
        return {};
      });
}

}  // namespace
