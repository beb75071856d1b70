// The sharing header: the music service's logo labelled and the caption about
// recently played songs as a header, set before the inherited load on every
// load and after every layout pass. Main thread.
#include "accessibility/Songchat/Songchat.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kHeader = "Songchat.SharingCollectionViewHeader";

AX_PLUGIN_CLASSES(registerSharingCollectionViewHeader) {
  SafeCategoryBuilder("SharingCollectionViewHeaderAccessibility", kHeader)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kHeader, "accessibilityAttributionImageView", {"object", nullptr});
        m.validateClassHasInstanceMethod(kHeader, "accessibilityShareRecentlyPlayedLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod(kHeader, "layoutSubviews", {"void", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        const Value logo =
            __VLAccessibilityCastAsClass("VLImageView", c.self().safeValueForKey("accessibilityAttributionImageView"));
        logo.send("setIsAccessibilityElement:", true);
        logo.send("setAccessibilityLabel:", songchat::localized("orvane.music.logo"));
        const Value caption =
            __VLAccessibilityCastAsClass("VLLabel", c.self().safeValueForKey("accessibilityShareRecentlyPlayedLabel"));
        caption.send("setAccessibilityTraits:", vl::VLAccessibilityTraitHeader);
        return c.super();
      })
      .method("layoutSubviews", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      });
}

}  // namespace
