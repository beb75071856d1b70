// The detail page: the artwork as an element, identifiers of its views, and
// a scroll position kept while the host recomputes unchanged insets.
#include "accessibility/Videos/Localized.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerDetailViewController) {
  SafeCategoryBuilder("VideosDetailViewControllerAccessibility", "VideosDetailViewController")
      .validations([](ValidationManager& m) {
        const char* cls = "VideosDetailViewController";
        m.validateClassHasInstanceMethod(cls, "viewDidLoad", {"void", nullptr});
        m.validateClassHasInstanceMethod(cls, "artworkView", {"object", nullptr});
        m.validateClassHasInstanceMethod(cls, "_updateContentInsets", {"void", nullptr});
        m.validateClassHasInstanceMethod(cls, "shouldFloatHeader", {"bool", nullptr});
        m.validateClassHasInstanceMethod(cls, "childContentScrollView", {"object", nullptr});
        m.validateClassHasInstanceMethod(cls, "headerContainmentView", {"object", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value artwork = c.self().safeValueForKey("artworkView");
        artwork.send("setIsAccessibilityElement:", true);
        artwork.send("setAccessibilityLabel:", videos::localized("video.poster"));
        c.self().safeValueForKey("view").send("setAccessibilityIdentifier:", "VideosDetailView");
        c.self().safeValueForKey("headerContainmentView").send("setAccessibilityIdentifier:",
                                                                "AXContainedInCollectionView");
        return {};
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_updateContentInsets", "void()", [](Call& c) -> Value {
        const Value scroll = __VLAccessibilityCastAsClass("VLScrollView", c.self().safeValueForKey("childContentScrollView"));
        if (scroll.isNil()) {
          c.super();
          return {};
        }
        const VLEdgeInsets insetBefore = scroll.send("contentInset").insetsValue();
        const ZRPoint offsetBefore = scroll.send("contentOffset").pointValue();
        c.super();
        // The host resets the offset when it recomputes the insets; with the
        // insets unchanged that only makes the screen reader lose its place.
        if (vl::VLAccessibilityIsReadwellRunning() && scroll.send("contentInset").insetsValue() == insetBefore)
          scroll.send("setContentOffset:", offsetBefore);

        const Value controller = __VLAccessibilityCastAsClass("VLViewController", c.self());
        VLEdgeInsets visible;
        visible.top = c.self().safeBoolForKey("shouldFloatHeader")
                          ? 0
                          : controller.safeValueForKey("topLayoutGuide").safeZRFloatForKey("length");
        visible.bottom = controller.safeValueForKey("bottomLayoutGuide").safeZRFloatForKey("length");
        scroll.send("_accessibilitySetVisibleContentInset:", visible);
        return {};
      });
}

}  // namespace
