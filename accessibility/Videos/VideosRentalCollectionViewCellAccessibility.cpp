// Rental cells: the artwork's placeholder title, then the title label.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerRentalCollectionViewCell) {
  SafeCategoryBuilder("VideosRentalCollectionViewCellAccessibility", "VideosRentalCollectionViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VideosPosterCollectionViewCell", "artworkView", {"object", nullptr});
        m.validateClassHasInstanceMethod("VideosArtworkView", "placeholderTitle", {"object", nullptr});
        m.validateClassHasProperty("VideosRentalCollectionViewCell", "titleLabel", "object");
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value title = __VLAccessibilityCastAsClass("VLLabel", c.self().safeValueForKey("titleLabel"));
        return __VLAXStringForVariables({c.self().safeValueForKey("artworkView").safeValueForKey("placeholderTitle"),
                                         title.send("accessibilityLabel")});
      });
}

}  // namespace
