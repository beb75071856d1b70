// A purchasable game: its name, then developer, rating stars and price, each
// while it is visible. Main thread.
#include "accessibility/Playhub/Playhub.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

#include <vector>

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPurchasableGameCell) {
  SafeCategoryBuilder("XRPurchasableGameCellAccessibility", "XRPurchasableGameCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XRPurchasableGameCell", "developerLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("XRPurchasableGameCell", "priceLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("XRBaseGameCell", "nameLabel", {"object", nullptr});
        m.validateClassIsKindOfClass("XRPurchasableGameCell", "XRBaseGameCell");
        m.validateClassHasInstanceMethod("XRPurchasableGameCell", "ratingStarsView", {"object", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        std::vector<Value> parts{playhub::labelOf(c.self(), "nameLabel")};
        for (const char* key : {"developerLabel", "ratingStarsView", "priceLabel"}) {
          const Value view = c.self().safeValueForKey(key);
          if (view.safeBoolForKey("_accessibilityViewIsVisible")) parts.push_back(view.send("accessibilityLabel"));
        }
        return __VLAXStringForVariables(parts);
      });
}

}  // namespace
