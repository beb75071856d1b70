// A photo on the shelf: an image read by its position among the shelf's
// tiles, selected when the host marks it. Main thread.
#include "accessibility/Selfiecam/Selfiecam.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerShelfTile) {
  SafeCategoryBuilder("YNShelfTileAccessibility", "YNShelfTile")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Class* tileClass = c.self().valueClass();
        int64_t position = 0;
        for (const Value& view : arrayItems(c.self().safeValueForKeyPath("superview.subviews"))) {
          if (!view.valueClass() || !view.valueClass()->isSubclassOf(tileClass)) continue;
          ++position;
          if (view.isEqual(c.self())) {
            const Value format = selfiecam::localized("photo.position");
            if (format.isNil()) return {};
            return localizedStringWithFormat(format.stringOr(), {Value(AXFormatInteger(position))});
          }
        }
        return {};  // not on a shelf: no position to read
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return vl::VLAccessibilityTraitImage |
               (c.self().safeBoolForKey("isSelected") ? vl::VLAccessibilityTraitSelected : 0);
      });
}

}  // namespace
