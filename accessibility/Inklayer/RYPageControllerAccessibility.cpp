// Opening a highlight's colour popover tells the mark-up content view
// controller (the mark-up plug-in's hook) to place the popover's callout bar
// and move the focus onto it. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPageController) {
  SafeCategoryBuilder("RYPageControllerAccessibility", "RYPageController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYPageController", "_popoverPresentingViewController", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYPageController", "openPopoverForHighlightAnnotation:",
                                         {"void", "object", nullptr});
      })
      .method("openPopoverForHighlightAnnotation:", "void(object)", [](Call& c) -> Value {
        c.super();
        const Value presenter = c.self().safeValueForKey("_popoverPresentingViewController");
        if (!inklayer::isHostKind(presenter, "XKPDFContentViewController")) return {};
        const Value editor = c.self().safeValueForKeyPath("highlightColorEditorController");
        // The hook belongs to the mark-up plug-in, which may not be loaded.
        AXPerformSafeBlock([&] {
          presenter.send("_axHighlightPopoverPresentedForAnnotation:withHighlightController:pullFocus:", c.arg(0),
                         editor, true);
        });
        return {};
      });
}

}  // namespace
