// Buttons of the process that stand for annotation tools: the sketch and
// signature tools by their own tag or their tool bar item's, and the
// line-style and text-style buttons of the annotation tool bar controller.
// Every other button keeps its label. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/Inklayer/ToolTags.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;
using namespace inklayer;

bool isCustomViewOf(const Value& barButtonItem, const Value& button) {
  const Value item = __VLAccessibilityCastAsClass("VLBarButtonItem", barButtonItem);
  const Value view = item.safeValueForKey("customView");
  return !view.isNil() && view.isEqual(button);
}

AX_PLUGIN_CLASSES(registerButton) {
  SafeCategoryBuilder("VLButtonAccessibility__Inklayer__Viewloom", "VLButton")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYToolbarViewController_Lumaro", "lineStyleButton", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYToolbarViewController_Lumaro", "textStyleButton", {"object", nullptr});
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value button = c.self();
        Value label = c.super();
        const int64_t buttonTag = button.safeIntegerForKey("tag");
        int64_t itemTag = buttonTag;
        const Value toolbar = button.safeValueForKey("superview");
        if (isHostKind(toolbar, "VLToolbar")) {
          for (const Value& item : arrayItems(toolbar.safeValueForKey("items"))) {
            const Value view = item.safeValueForKey("customView");
            if (view.isNil() || !view.isEqual(button)) continue;
            itemTag = item.safeIntegerForKey("tag");
            break;
          }
        }
        auto either = [&](int64_t tag) { return buttonTag == tag || itemTag == tag; };
        if (either(kIntelligentSketchToolTag)) label = localized("tool.intel.sketch.label");
        else if (either(kVariableSketchToolTag)) label = localized("tool.var.sketch.label");
        else if (either(kSignatureToolTag)) label = localized("tool.signature.label");

        if (plainText(label).empty()) {
          const Value controller = anyTarget(button);
          if (isHostKind(controller, "RYToolbarViewController_Lumaro")) {
            if (isCustomViewOf(controller.safeValueForKey("lineStyleButton"), button))
              label = localized("stroke.thickness.button");
            if (isCustomViewOf(controller.safeValueForKey("textStyleButton"), button))
              label = localized("text.attributes.button");
          }
        }
        return label;
      });
}

}  // namespace
