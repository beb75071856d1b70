// A collection cell with swipe edit actions: the actions' names as custom
// actions, performed through the application by index; the edit-actions
// view read after the cell while it shows. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

struct EditActions {
  Value view;    // the cell's edit-actions view
  Value owner;   // that view's cell
  std::vector<Value> actions;
};

EditActions editActions(const Value& cell) {
  EditActions found;
  found.view = __VLAccessibilitySafeClass("XREditActionsView", cell.safeValueForKey("editActionsView"));
  found.owner = found.view.safeValueForKey("_cell");
  found.actions = arrayItems(__VLAccessibilityCastAsClass("QNArray", found.owner.safeValueForKey("editActions")));
  return found;
}

AX_PLUGIN_CLASSES(registerCollectionViewCell) {
  SafeCategoryBuilder("XRCollectionViewCellAccessibility", "XRCollectionViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XRCollectionViewCell", "editActionsView", {"object", nullptr});
        m.validateClassHasInstanceMethod("XREditAction", "name", {"object", nullptr});
        m.validateClassHasInstanceMethod("XREditAction", "selector", {"selector", nullptr});
        m.validateClassHasInstanceMethod("VLApplication", "_xrSendAction:viaResponder:withObject:",
                                         {"bool", "selector", "object", "object", nullptr});
      })
      .method("accessibilityCustomActions", "object()", [](Call& c) -> Value {
        std::vector<Value> names;
        for (const Value& action : editActions(c.self()).actions)
          if (Value name = action.safeValueForKey("name"); !name.isNil()) names.push_back(name);
        return makeArray(std::move(names));
      })
      .method("accessibilityPerformCustomAction:", "bool(int64)", [](Call& c) -> Value {
        const EditActions found = editActions(c.self());
        const int64_t index = c.arg(0).integerValue();
        if (index < 0 || static_cast<uint64_t>(index) >= found.actions.size()) return false;
        const Value action = __VLAccessibilityCastAsClass("XREditAction", found.actions[static_cast<size_t>(index)]);
        Value selector;
        AXPerformSafeBlock([&] { selector = action.send("selector"); });
        const Value cell = c.self();
        AXPerformSafeBlock([&] {
          AXSafeClassFromString("VLApplication")
              .send("sharedApplication")
              .send("_xrSendAction:viaResponder:withObject:", selector, cell, found.owner);
        });
        return true;
      })
      .method("_accessibilitySupplementaryFooterViews", "object()", [](Call& c) -> Value {
        const Value view = c.self().safeValueForKey("editActionsView");
        if (!view.safeBoolForKey("_accessibilityViewIsVisible")) return {};
        return makeArray({view});
      });
}

}  // namespace
