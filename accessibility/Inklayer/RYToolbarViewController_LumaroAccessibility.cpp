// The tool bar controller's undo and redo buttons, labelled whenever it
// builds its basic items. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;
using inklayer::localized;

AX_PLUGIN_CLASSES(registerToolbarViewController) {
  SafeCategoryBuilder("RYToolbarViewController_LumaroAccessibility", "RYToolbarViewController_Lumaro")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYToolbarViewController_Lumaro", "undoButton", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYToolbarViewController_Lumaro", "redoButton", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYToolbarViewController_Lumaro", "_buildBasicItems", {"void", nullptr});
      })
      .method("_buildBasicItems", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_accessibilityLoadAccessibilityInformation");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().safeValueForKey("undoButton").send("setAccessibilityLabel:", localized("undo.button"));
        c.self().safeValueForKey("redoButton").send("setAccessibilityLabel:", localized("redo.button"));
        return {};
      });
}

}  // namespace
