// The nearby-sharing panel inside the share sheet: its visible parts become
// the elements of the collection-view cell that holds it, in reading order;
// the first annotation after each appearance is a screen change, later ones
// layout changes. Main thread; the delayed annotation holds the controller
// until it runs.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/MainQueue.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/SystemUI.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Only the address is used, as the key of the associated flag; the value is never read.
const char kDidPostScreenChange = 0;

constexpr const char* kController = "QJBeamtossActivityViewController";
constexpr double kAnimatedAnnotationSeconds = 0.5;

// Goes through a message send, so the delayed block needs nothing but the controller.
void annotate(const Value& controller) { controller.send("_axAnnotateCollectionViewCellIfNeeded"); }

// The host hooks all run super first and then end in the same annotation method, which rebuilds
// the cell's element list from the views that are visible at that moment.
AX_PLUGIN_CLASSES(registerActivityViewController) {
  SafeCategoryBuilder("QJBeamtossActivityViewControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        // The annotation method reads these six variables by name, so a renamed one shows up in
        // this check.
        m.validateClassHasInstanceVariable(kController, "_titleLabel", "VLLabel");
        m.validateClassHasInstanceVariable(kController, "_collectionView", "VLCollectionView");
        m.validateClassHasInstanceVariable(kController, "_beamtossIconView", "QJBeamtossIconView");
        m.validateClassHasInstanceVariable(kController, "_beamtossActiveIconView", "QJBeamtossActiveIconView");
        m.validateClassHasInstanceVariable(kController, "_noWifiTextView", "VLTextView");
        m.validateClassHasInstanceVariable(kController, "_instructionsTextView", "VLTextView");
        m.validateClassHasInstanceMethod(kController, "viewWillAppear:", {"void", "bool", nullptr});
        m.validateClassHasInstanceMethod(kController, "updateContentAreaAnimated:", {"void", "bool", nullptr});
        m.validateClassHasInstanceMethod(kController, "setSharedItemsAvailable:", {"void", "bool", nullptr});
      })
      .method("viewWillAppear:", "void(bool)", [](Call& c) -> Value {
        // Cleared before super, so an annotation that the host sets off during its own
        // viewWillAppear: already counts as the first of this appearance. Clearing it afterwards
        // could lead to two screen changes for one appearance.
        c.self().send("_axSetDidPostScreenChangeAfterAppearance:", false);
        c.super();
        annotate(c.self());
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        annotate(c.self());
        return {};
      })
      .method("updateContentAreaAnimated:", "void(bool)", [](Call& c) -> Value {
        // The host has to update its content first, because the annotation looks at which views
        // are visible.
        c.super();
        const Value controller = c.self();
        if (c.arg(0).boolValue()) {
          // The delayed pass picks up views whose visibility settles during the animation. It is
          // only queued here, so the direct call on the next line still runs first.
          AXPerformBlockOnMainThreadAfterDelay(kAnimatedAnnotationSeconds, [controller] { annotate(controller); });
          annotate(controller);
        } else {
          // Both branches annotate twice. If no screen change has been posted since the
          // appearance, the first call posts it and the second posts a layout change.
          annotate(controller);
          annotate(controller);
        }
        return {};
      })
      .method("setSharedItemsAvailable:", "void(bool)", [](Call& c) -> Value {
        c.super();
        annotate(c.self());
        return {};
      })
      .method("_axDidPostScreenChangeAfterAppearance", "bool()",
              [](Call& c) -> Value { return __VLAccessibilityGetAssociatedBool(c.self(), &kDidPostScreenChange); })
      .method("_axSetDidPostScreenChangeAfterAppearance:", "void(bool)", [](Call& c) -> Value {
        // The flag is attached to the controller, so each controller keeps its own.
        __VLAccessibilitySetAssociatedBool(c.self(), &kDidPostScreenChange, c.arg(0).boolValue());
        return {};
      })
      .method("_axAnnotateCollectionViewCellIfNeeded", "void()", [](Call& c) -> Value {
        const Value controller = c.self();
        const Value cellClass = AXSafeClassFromString("VLCollectionViewCell");
        // Looks upwards from the controller's view for the cell that holds it. Without the cell
        // class there is nothing to search for, and the result is nil.
        const Value cell =
            cellClass.isNil() ? Value() : controller.safeValueForKey("view").send("_accessibilityAncestorIsKindOf:", cellClass);
        // Leaves before the flag is touched, so an annotation made outside a cell does not use up
        // the screen change; the next one inside a cell still posts it.
        if (cell.isNil()) return {};
        std::vector<Value> elements;
        // The order of this list is the order in which the elements are read, so rearranging it
        // changes what users hear.
        for (const char* variable : {"_titleLabel", "_collectionView", "_beamtossIconView", "_noWifiTextView",
                                 "_beamtossActiveIconView", "_instructionsTextView"}) {
          const Value view = controller.safeValueForKey(variable);
          // Missing and hidden views are skipped. With only the title and the icon showing, the
          // cell gets those two, title first.
          if (!view.isNil() && view.send("_accessibilityViewIsVisible").boolValue()) elements.push_back(view);
        }
        // Set before the notification goes out, so a reader that reacts to it finds the new
        // elements. An empty list is set as well, which replaces the elements of an earlier pass.
        cell.send("setAccessibilityElements:", makeArray(std::move(elements)));
        if (controller.send("_axDidPostScreenChangeAfterAppearance").boolValue()) {
          vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        } else {
          // Marked before posting, so an annotation set off by the notification itself would be a
          // layout change.
          controller.send("_axSetDidPostScreenChangeAfterAppearance:", true);
          vl::VLAccessibilityPostNotification(vl::VLAccessibilityScreenChangedNotification,
                                              vl::kAXPerformElementUpdateImmediatelyToken);
        }
        return {};
      });
}

}  // namespace
