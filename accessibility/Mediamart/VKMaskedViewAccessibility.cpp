// A masked view less than half on screen hides its elements.
#include <algorithm>

#include "accessibility/common/Registration.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

ZRRect intersection(const ZRRect& a, const ZRRect& b) {
  const ZRFloat x = std::max(a.minX(), b.minX());
  const ZRFloat y = std::max(a.minY(), b.minY());
  const ZRFloat right = std::min(a.maxX(), b.maxX());
  const ZRFloat bottom = std::min(a.maxY(), b.maxY());
  // Rectangles that are apart or only touch give an empty result; without this test the width or
  // height could come out negative.
  if (right <= x || bottom <= y) return {};
  return makeRect(x, y, right - x, bottom - y);
}

AX_PLUGIN_CLASSES(registerMaskedView) {
  SafeCategoryBuilder("VKMaskedViewAccessibility", "VKMaskedView")
      .method("accessibilityElementsHidden", "bool()", [](Call& c) -> Value {
        const ZRRect frame = c.self().send("accessibilityFrame").rectValue();
        const ZRRect screen =
            AXSafeClassFromString("VLScreen").safeValueForKey("mainScreen").safeZRRectForKey("bounds");
        const ZRRect onScreen = intersection(frame, screen);
        // Each axis is tested alone, not the area: a 320 by 200 frame with 90 points of height
        // showing is hidden, since 90 < 100, even at full width. Exactly half is not hidden.
        if (onScreen.size.width < frame.size.width * 0.5 || onScreen.size.height < frame.size.height * 0.5) return true;
        return c.super();
      });
}

}  // namespace
