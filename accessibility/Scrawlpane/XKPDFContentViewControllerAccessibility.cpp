// The mark-up content view controller answers the highlight-popover hooks
// that the annotation plug-in sends: while the highlight colour popover is
// up, its callout bar sits among the current page overlay's elements just
// ahead of the highlighted annotation's layer. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// The content view controller that last presented a popover, kept on the
// popover's editor without retaining it; the annotation plug-in reads it
// when the popover hides.
constexpr const char* kCalloutBarDelegateKey = "AXCalloutBarDelegate";
constexpr const char* kRetainedElementsKey = "AXRYRetainedElements";

// The object when it is of the named host class; nil also when the host
// lacks the class.
bool isHostKind(const Value& object, std::string_view className) {
  return !AXSafeClassFromString(className).isNil() && object.isKindOfClass(className);
}

AX_PLUGIN_CLASSES(registerContentViewController) {
  SafeCategoryBuilder("XKPDFContentViewControllerAccessibility", "XKPDFContentViewController")
      .validations([](ValidationManager& m) {
        m.validateClass("RYOverlayView");
        m.validateClass("RYHighlightColorEditorController");
        m.validateClass("RYAnnotationLayer");
        m.validateClassIsKindOfClass("XKPDFContentViewController", "XKContentViewController");
        m.validateClassIsKindOfClass("RYHighlightColorEditorController", "RYAnnotationPopoverViewController");
        m.validateClassHasInstanceMethod("XKPDFContentViewController", "pdfView", {"object", nullptr});
        m.validateClassHasInstanceMethod("XKContentViewController", "annotationController", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYController", "pageControllers", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYController", "currentPageIndex", {"uint64", nullptr});
        m.validateClassHasInstanceMethod("RYPageController", "overlayView", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYOverlayView", "pageController", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYPageController", "highlightColorEditorController", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYHighlightColorEditorController", "calloutBar", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYAnnotationLayer", "annotation", {"object", nullptr});
        m.validateClassHasInstanceMethod("VLViewController", "view", {"object", nullptr});
        m.validateClassHasInstanceVariable("RYAnnotationPopoverViewController", "mAnnotation", "RYAnnotation");
        m.validateClassHasInstanceMethod("XKPDFContentViewController", "loadContentWithCompletionBlock:",
                                         {"void", "block", nullptr});
      })
      .method("loadContentWithCompletionBlock:", "void(block)", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value overlay = c.self().send("_axRYOverlayView");
        if (!isHostKind(overlay, "RYOverlayView")) return {};
        const Value editor = overlay.safeValueForKeyPath("pageController.highlightColorEditorController");
        const Value annotation = editor.safeValueForKey("mAnnotation");
        c.self().send("_axHighlightPopoverPresentedForAnnotation:withHighlightController:pullFocus:", annotation,
                      editor, false);
        return {};
      })
      .method("_axRYOverlayView", "object()", [](Call& c) -> Value {
        const Value controller = c.self().safeValueForKey("annotationController");
        const std::vector<Value> pages =
            arrayItems(__VLAccessibilityCastAsClass("QNArray", controller.safeValueForKey("pageControllers")));
        const uint64_t index = controller.safeUnsignedIntegerForKey("currentPageIndex");
        if (index >= pages.size()) return {};
        return pages[index].safeValueForKey("overlayView");
      })
      .method("_axHighlightPopoverPresentedForAnnotation:withHighlightController:pullFocus:", "void(object, object, bool)",
              [](Call& c) -> Value {
                const Value annotation = c.arg(0);
                const Value editor = c.arg(1);
                const Value overlay = c.self().send("_axRYOverlayView");
                if (!isHostKind(overlay, "RYOverlayView") || !isHostKind(editor, "RYHighlightColorEditorController"))
                  return {};
                const Value calloutBar = editor.safeValueForKey("calloutBar");
                if (calloutBar.isNil()) return {};

                std::vector<Value> elements = arrayItems(overlay.send("accessibilityElements"));
                const bool layersKnown = !AXSafeClassFromString("RYAnnotationLayer").isNil();
                for (size_t i = 0; layersKnown && i < elements.size(); ++i) {
                  const Value& element = elements[i];
                  if (!element.isKindOfClass("RYAnnotationLayer")) continue;
                  const Value held = element.safeValueForKey("annotation");
                  if (held.isNil() || !held.isEqual(annotation)) continue;
                  elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(i), calloutBar);
                  break;
                }
                overlay.send("setAccessibilityElements:", makeMutableArray(std::move(elements)));
                _accessibilitySetAssignedValue(editor, c.self(), kCalloutBarDelegateKey);
                if (c.arg(2).boolValue())
                  vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, calloutBar);
                return {};
              })
      .method("_axHighlightPopoverDismissed", "void()", [](Call& c) -> Value {
        const Value overlay = c.self().send("_axRYOverlayView");
        _accessibilitySetRetainedValue(overlay, Value(), kRetainedElementsKey);
        // The list set on presentation holds the callout bar and hides later
        // changes of the page's layers; without it the overlay builds its
        // elements afresh.
        if (isHostKind(overlay, "RYOverlayView")) overlay.send("setAccessibilityElements:", Value());
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value());
        return {};
      });
}

}  // namespace
