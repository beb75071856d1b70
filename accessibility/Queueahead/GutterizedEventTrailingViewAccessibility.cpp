// The trailing part of an event row: one element reading its labels in
// on-screen order. Main thread.
#include "accessibility/Queueahead/Queueahead.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerGutterizedEventTrailingView) {
  SafeCategoryBuilder("GutterizedEventTrailingViewAccessibility", "Queueahead.GutterizedEventTrailingView")
      .validations([](ValidationManager& m) {
        m.validateClass("Queueahead.VibrantLabel");
        m.validateClassIsKindOfClass("Queueahead.GutterizedEventTrailingView", "VLView");
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        return accessibilityLabelFromSortedLabelsInsideView(__VLAccessibilityCastAsClass("VLView", c.self()));
      });
}

}  // namespace
