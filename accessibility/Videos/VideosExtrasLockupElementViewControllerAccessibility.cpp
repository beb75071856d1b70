// An extra's artwork is the button that plays it.
#include "accessibility/Videos/Localized.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerExtrasLockupElementViewController) {
  SafeCategoryBuilder("VideosExtrasLockupElementViewControllerAccessibility", "VideosExtrasLockupElementViewController")
      .validations([](ValidationManager& m) {
        const char* cls = "VideosExtrasLockupElementViewController";
        m.validateClassHasInstanceVariable(cls, "_artworkContainerView", "VideosExtrasConstrainedArtworkContainerView");
        m.validateClassHasInstanceVariable(cls, "_titleLabel", "VLLabel");
        m.validateClassIsKindOfClass(cls, "VLViewController");
      })
      .method("_accessibilityButtonifyArtworkView", "void()", [](Call& c) -> Value {
        const Value artwork = c.self().safeValueForKey("_artworkContainerView");
        artwork.send("setIsAccessibilityElement:", true);
        const Value title =
            __VLAccessibilityCastAsClass("VLLabel", c.self().safeValueForKey("_titleLabel")).send("accessibilityLabel");
        artwork.send("setAccessibilityLabel:", title.isNil() ? videos::localized("play.extra.fallback")
                                                             : videos::localizedFormat("play.extra.format", {title}));
        artwork.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton);
        return {};
      })
      .method("viewDidAppear:", "void(bool)", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityButtonifyArtworkView");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityButtonifyArtworkView");
        return {};
      });
}

}  // namespace
