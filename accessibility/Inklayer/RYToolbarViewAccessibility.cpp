// The annotation tool bar is one group read left to right, with its undo,
// redo, add-shape and attributes buttons labelled. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;
using inklayer::localized;

AX_PLUGIN_CLASSES(registerToolbarView) {
  SafeCategoryBuilder("RYToolbarViewAccessibility", "RYToolbarView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYToolbarView", "initWithFrame:", {"object", "struct ZRRect", nullptr});
        m.validateClassHasInstanceVariable("RYToolbarView", "_toolbar", "VLToolbar");
        m.validateClassHasInstanceVariable("RYToolbarView", "_undoButton", "VLBarButtonItem");
        m.validateClassHasInstanceVariable("RYToolbarView", "_redoButton", "VLBarButtonItem");
        m.validateClassHasInstanceVariable("RYToolbarView", "_shapesPickerButton", "VLBarButtonItem");
        m.validateClassHasInstanceVariable("RYToolbarView", "_attributesPickerButton", "RYAttributesPickerButton");
      })
      .method("shouldGroupAccessibilityChildren", "bool()", [](Call&) -> Value { return true; })
      .method("_accessibilityOnlyComparesByXAxis", "bool()", [](Call&) -> Value { return true; })
      .method("_accessibilityUseAccessibilityFrameForHittest", "bool()", [](Call&) -> Value { return true; })
      .method("initWithFrame:", "object(struct ZRRect)", [](Call& c) -> Value {
        Value view = c.super();
        view.send("_accessibilityLoadAccessibilityInformation");
        return view;
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value self = c.self();
        const Value toolbar = self.safeValueForKey("_toolbar");
        AXPerformSafeBlock([&] { toolbar.send("setShouldGroupAccessibilityChildren:", false); });
        self.safeValueForKey("_undoButton").send("setAccessibilityLabel:", localized("undo.button"));
        self.safeValueForKey("_redoButton").send("setAccessibilityLabel:", localized("redo.button"));
        self.safeValueForKey("_shapesPickerButton").send("setAccessibilityLabel:", localized("add.shape.button"));
        self.safeValueForKey("_attributesPickerButton").send("setAccessibilityLabel:", localized("shape.attributes"));
        return {};
      });
}

}  // namespace
