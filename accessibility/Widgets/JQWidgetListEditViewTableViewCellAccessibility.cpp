// The edit list's cells: the add cell (no custom actions of its own) reads
// "add widget" and presses its editing control; every other cell is
// draggable and activates its first custom action. Main thread.
#include "accessibility/Widgets/Widgets.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;
using widgets::localized;

constexpr uint64_t kControlEventTouchUpInside = 64;

bool isAddCell(const Value& cell) { return arrayItems(cell.send("_privateAccessibilityCustomActions")).empty(); }

Value editingControl(const Value& cell) { return cell.safeValueForKey("_accessibilityCellEditingControl"); }

AX_PLUGIN_CLASSES(registerEditViewTableViewCell) {
  SafeCategoryBuilder("JQWidgetListEditViewTableViewCellAccessibility", "JQWidgetListEditViewTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VLTableViewCell", "textLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("VLLabel", "text", {"object", nullptr});
        m.validateClassHasInstanceMethod("JQWidgetListEditViewTableViewCell", "showsDot", {"bool", nullptr});
        m.validateClassHasInstanceMethod("VLTableViewCellAccessibility", "_accessibilityCellEditingControl",
                                         {"object", nullptr});
        m.validateClassHasInstanceMethod("VLTableViewCellAccessibility", "_accessibilityCellReorderControl",
                                         {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("_accessibilitySupportsActivateAction", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value prefix = isAddCell(c.self()) ? localized("add.widget") : Value("");
        const Value text = __VLAccessibilityCastAsClass("QNString", c.self().safeValueForKeyPath("textLabel.text"));
        const Value formatted(localizedStringWithFormat("%@ %@", {prefix, text.isNil() ? Value("") : text}));
        return __VLAXStringForVariables(
            {formatted, c.self().safeBoolForKey("showsDot") ? localized("new.widget") : Value()});
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        return isAddCell(c.self()) ? vl::VLAccessibilityTraitButton
                                   : vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitDraggable;
      })
      .method("accessibilityActivate", "bool()", [](Call& c) -> Value {
        const Value cell = c.self();
        if (isAddCell(cell)) {
          __VLAccessibilityCastAsClass("VLControl", editingControl(cell))
              .send("sendActionsForControlEvents:", kControlEventTouchUpInside);
          return true;
        }
        const Value action = arrayItems(cell.send("_privateAccessibilityCustomActions")).front();
        bool result = false;
        AXPerformSafeBlock([&] {
          result = cell.send("_accessibilityPerformCustomActionWithIdentifier:",
                             action.send("_accessibilityCustomActionIdentifier"))
                       .boolValue();
        });
        return result;
      })
      .method("accessibilityActivationPoint", "struct ZRPoint()", [](Call& c) -> Value {
        const Value editing = editingControl(c.self());
        if (c.self().send("_accessibilityIsFKARunningForFocusItem").boolValue())
          return editing.isNil() ? c.super() : editing.send("accessibilityActivationPoint");
        const Value reorder = c.self().safeValueForKey("_accessibilityCellReorderControl");
        if (!reorder.isNil()) return reorder.send("accessibilityActivationPoint");
        if (!editing.isNil()) return editing.send("accessibilityActivationPoint");
        return c.super();
      });
}

}  // namespace
