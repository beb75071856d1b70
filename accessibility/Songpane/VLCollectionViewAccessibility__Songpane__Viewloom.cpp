// Collection views: on a phone, the featured-stations collection hits
// nothing in its bottom 30 points. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

// Narrows hit testing for a single collection view, recognized on a phone by its accessibility
// identifier. A point outside the reduced area gets nil; every other case goes to super.
constexpr const char* kFeaturedStationsIdentifier = "AXFeaturedStationsCollectionViewIdentifier";
constexpr double kIgnoredBottom = 30.0;

AX_PLUGIN_CLASSES(registerCollectionView) {
  SafeCategoryBuilder("VLCollectionViewAccessibility__Songpane__Viewloom", "VLCollectionView")
      .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)", [](Call& c) -> Value {
        const Value self = c.self();
        const bool phone =
            AXSafeClassFromString("VLDevice").send("currentDevice").send("userInterfaceIdiom").integerValue() == 0;
        if (phone && self.send("accessibilityIdentifier").stringOr() == kFeaturedStationsIdentifier) {
          ZRRect active = self.send("bounds").rectValue();
          // With bounds starting at y 0 and 200 high, the active area ends at 170: a point at y
          // 180 returns nil, while one at y 100 goes on to super.
          active.size.height -= kIgnoredBottom;
          if (!rectContains(active, c.arg(0).pointValue())) return {};
        }
        return c.super();
      });
}

}  // namespace
