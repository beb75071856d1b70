// A song cell in the playlist picker: "add" before its label, and its
// accessory is no element of its own. Main thread.
#include "accessibility/Songpane/Songpane.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerSongListCell) {
  SafeCategoryBuilder("MusicSongListTableViewCellAccessibility", "MusicSongListTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("MusicSongListTableViewCell", "VLTableViewCell");
        m.validateClassHasInstanceMethod("VLViewController", "pickerOverlay", {"object", nullptr});
      })
      // While the list shows in the playlist picker: its table's delegate has a picker overlay.
      .method("_accessibilityIsAddCell", "bool()", [](Call& c) -> Value {
        const Value table = c.self().send("_accessibilityViewAncestorIsKindOf:", "VLTableView");
        return !table.safeValueForKey("delegate").safeValueForKey("pickerOverlay").isNil();
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        if (c.self().send("_accessibilityIsAddCell").boolValue())
          c.self().safeValueForKey("accessoryView").send("setIsAccessibilityElement:", false);
        return c.super();
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value host = c.super();
        if (!c.self().send("_accessibilityIsAddCell").boolValue()) return host;
        return __VLAXStringForVariables({songpane::music("add.prefix"), host});
      });
}

}  // namespace
