// A person's download progress ring: a frequently updating element whose
// value is the percentage and whose path is its circle. Main thread.
#include "accessibility/Passalong/Passalong.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

#include <numbers>

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerCircleProgressView) {
  SafeCategoryBuilder("QJCircleProgressViewAccessibility", "QJCircleProgressView")
      .validations([](ValidationManager& m) {
        // The value below is read through this key as a number, so the check covers the return
        // type as well as the name.
        m.validateClassHasInstanceMethod("QJCircleProgressView", "progress", {"double", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()",
              [](Call&) -> Value { return passalong::localized("download.progress.indicator"); })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        // Progress is fetched from the host on each query, so the spoken percentage follows the
        // ring without being stored here.
        return AXFormatFloatWithPercentage(c.self().safeFloatForKey("progress"), 0);
      })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitUpdatesFrequently; })
      .method("accessibilityPath", "object()", [](Call& c) -> Value {
        const ZRRect bounds = c.self().send("bounds").rectValue();
        // The origin is added because bounds need not start at zero. Bounds of 40 by 40 at (0, 0)
        // give the centre (20, 20) and a radius of 20.
        const ZRPoint centre{bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2};
        // From 0 to 2 pi is a full turn, so the path covers the whole ring however far the
        // download has got. The radius is half the width.
        const Value path = AXSafeClassFromString("VLBezierPath")
                               .send("bezierPathWithArcCenter:radius:startAngle:endAngle:clockwise:", centre,
                                     bounds.size.width / 2, 0.0, 2 * std::numbers::pi, true);
        // The path is built in the view's own coordinates, while an accessibility path is expected
        // in screen coordinates; unconverted, the outline would be drawn in the wrong place.
        return vl::VLAccessibilityConvertPathToScreenCoordinates(path, c.self());
      });
}

}  // namespace
