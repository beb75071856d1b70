// A notification row: selected while its image is the blue check mark; the
// row itself is no element. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerNotificationCell) {
  SafeCategoryBuilder("NotificationCellAccessibility", "NotificationCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VLTableViewCell", "_imageView:", {"object", "bool", nullptr});
        m.validateClassIsKindOfClass("NotificationCell", "VLTableViewCell");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return false; })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = c.super().unsignedValue();
        Value image;
        AXPerformSafeBlock([&] {
          image = __VLAccessibilityCastAsClass("VLImageView", c.self().send("_imageView:", false)).send("image");
        });
        if (image.send("accessibilityIdentification").stringOr().starts_with("VLPreferencesBlueCheck"))
          traits |= vl::VLAccessibilityTraitSelected;
        return traits;
      });
}

}  // namespace
