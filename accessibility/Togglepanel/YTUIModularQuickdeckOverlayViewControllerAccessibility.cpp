// The panel overlay: identified for automation, announced when it appears,
// a screen change when it goes away.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Bundle.h"
#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerOverlayViewController) {
  SafeCategoryBuilder("YTUIModularQuickdeckOverlayViewControllerAccessibility",
                      "YTUIModularQuickdeckOverlayViewController")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("YTUIModularQuickdeckOverlayViewController", "YTUIModularQuickdeckViewController");
        m.validateClassIsKindOfClass("YTUIModularQuickdeckViewController", "VLViewController");
        m.validateClassHasInstanceMethod("YTUIModularQuickdeckOverlayViewController", "_reparentAndBecomeActive",
                                         {"void", nullptr});
        m.validateClassHasInstanceMethod("YTUIModularQuickdeckViewController", "moduleCollectionViewController",
                                         {"object", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        __VLAccessibilityCastAsClass("VLView", c.self().safeValueForKey("view"))
            .send("setAccessibilityIdentifier:", "QuickdeckView");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformationSupplementaryItems", "object()", [](Call& c) -> Value {
        const Value collection = c.self().safeValueForKey("moduleCollectionViewController");
        return collection.isNil() ? makeArray() : makeArray({collection});
      })
      .method("viewDidLoad", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("viewDidAppear:", "void(bool)", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        vl::VLAccessibilitySpeakAndDoNotBeInterrupted(accessibilityLocalizedString(Value("quick.deck.showing")));
        return {};
      })
      .method("viewDidDisappear:", "void(bool)", [](Call& c) -> Value {
        c.super();
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityScreenChangedNotification, Value());
        return {};
      })
      .method("_reparentAndBecomeActive", "void()", [](Call& c) -> Value {
        c.super();
        VLAccessibilityInformationLoader::shared().setNeedsLoadAccessibilityInformation();
        return {};
      });
}

}  // namespace
