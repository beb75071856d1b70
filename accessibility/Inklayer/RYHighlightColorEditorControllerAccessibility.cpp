// The highlight colour popover shows the highlight's current style as
// chosen when it is presented, and its hiding tells the mark-up content view
// controller that presented it. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using inklayer::isHostKind;

constexpr uint64_t kUnderlineStyle = 2;
constexpr int64_t kUnderlineTag = 6;
constexpr int64_t kFirstColorTag = 1;
constexpr int64_t kLastColorTag = 6;

// The editor's tag for the annotation's style and colour: 6 for an
// underline, else the first colour tag whose colour equals the
// annotation's, 0 for none.
int64_t tagForAnnotation(const Value& editor, const Value& annotation) {
  if (annotation.safeUnsignedIntegerForKey("style") == kUnderlineStyle) return kUnderlineTag;
  const Value theme = editor.safeValueForKey("annotationTheme");
  if (!isHostKind(theme, "RYAnnotationTheme")) return 0;
  const int32_t pageTheme = theme.safeIntForKey("pageTheme");
  const Value color = annotation.safeValueForKey("color");
  for (int64_t tag = kFirstColorTag; tag <= kLastColorTag; ++tag) {
    Value tagColor;
    AXPerformSafeBlock([&] { tagColor = editor.send("p_colorForTag:pageTheme:", tag, pageTheme); });
    if (vl::VLAccessibilityColorEqualToColor(tagColor, color)) return tag;
  }
  return 0;
}

AX_PLUGIN_CLASSES(registerHighlightColorEditor) {
  SafeCategoryBuilder("RYHighlightColorEditorControllerAccessibility", "RYHighlightColorEditorController")
      .validations([](ValidationManager& m) {
        m.validateClass("RYHighlightAnnotation");
        m.validateClass("RYAnnotationTheme");
        m.validateClassIsKindOfClass("RYHighlightColorEditorController", "RYAnnotationPopoverViewController");
        m.validateClassHasInstanceMethod("RYAnnotationPopoverViewController", "annotation", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYAnnotationPopoverViewController", "annotationTheme", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYHighlightAnnotation", "color", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYHighlightAnnotation", "style", {"uint64", nullptr});
        m.validateClassHasInstanceMethod("RYAnnotationTheme", "pageTheme", {"int32", nullptr});
        m.validateClassHasInstanceMethod("RYHighlightColorEditorController", "presentFromRect: view:",
                                         {"void", "struct ZRRect", "object", nullptr});
        m.validateClassHasInstanceMethod("RYHighlightColorEditorController", "p_setStyle: forAnnotation:",
                                         {"void", "int64", "object", nullptr});
        m.validateClassHasInstanceMethod("RYHighlightColorEditorController", "p_updateAppearance", {"void", nullptr});
        m.validateClassHasInstanceMethod("RYHighlightColorEditorController", "p_colorForTag: pageTheme:",
                                         {"object", "int64", "int32", nullptr});
        m.validateClassHasInstanceMethod("RYAnnotationPopoverViewController", "didHide", {"void", nullptr});
      })
      .method("presentFromRect:view:", "void(struct ZRRect, object)", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value editor = c.self();
        const Value annotation = editor.safeValueForKey("annotation");
        if (!isHostKind(annotation, "RYHighlightAnnotation")) return {};
        const int64_t tag = tagForAnnotation(editor, annotation);
        AXPerformSafeBlock([&] {
          editor.send("p_setStyle:forAnnotation:", tag, annotation);
          editor.send("p_updateAppearance");
        });
        return {};
      })
      .method("didHide", "void()", [](Call& c) -> Value {
        c.super();
        const Value presenter = _accessibilityValueForKey(c.self(), "AXCalloutBarDelegate");
        if (!isHostKind(presenter, "XKPDFContentViewController")) return {};
        AXPerformSafeBlock([&] { presenter.send("_axHighlightPopoverDismissed"); });
        return {};
      });
}

}  // namespace
