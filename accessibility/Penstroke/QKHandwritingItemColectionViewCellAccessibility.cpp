// A saved handwritten item: read as such (and as being edited while the
// picker edits), with a delete action while editing. Main thread.
#include "accessibility/Penstroke/Penstroke.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Apps.h"

namespace {

using namespace ax;

constexpr const char* kCell = "QKHandwritingItemColectionViewCell";

bool editing(const Value& cell) { return cell.safeBoolForKey("editing"); }

AX_PLUGIN_CLASSES(registerHandwritingItemCell) {
  SafeCategoryBuilder("QKHandwritingItemColectionViewCellAccessibility", kCell)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kCell, "editing", {"bool", nullptr});
        m.validateClassHasInstanceMethod(kCell, "deleteButton", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value item = penstroke::localized("handwritten.item");
        if (!editing(c.self())) return item;
        return __VLAXStringForVariables({item, penstroke::localized("editing")});
      })
      .method("accessibilityHint", "object()", [](Call& c) -> Value {
        return penstroke::localized(editing(c.self()) ? "handwritten.item.editing.hint" : "handwritten.item.hint");
      })
      .method("accessibilityCustomActions", "object()", [](Call& c) -> Value {
        if (!editing(c.self())) return makeArray();
        Value remove = make("VLAccessibilityCustomAction", "initWithName:target:selector:",
                            {penstroke::localized("handwritten.item.delete.action"), c.self(),
                             Value::selector("_axDelete")});
        remove.send("setSortPriority:", vl::AXCustomActionSortPriorityDelete);
        return makeArray({remove});
      })
      // Succeeds when there was a delete button to press.
      .method("_axDelete", "bool()", [](Call& c) -> Value {
        const Value button = c.self().safeValueForKey("deleteButton");
        if (button.isNil()) return false;
        button.send("accessibilityActivate");
        return true;
      });
}

}  // namespace
