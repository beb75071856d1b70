// The tone row whose image view shows an image (the host's checkmark) carries
// the selected trait, kept current whenever the host recolours a row.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerTonePickerViewController) {
  SafeCategoryBuilder("ZGTonePickerViewControllerAccessibility", "ZGTonePickerViewController")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("ZGTonePickerViewController", "VLTableViewController");
        m.validateClassHasInstanceMethod("ZGTonePickerViewController",
                                         "_configureTextColorOfLabelInCell: shouldTintText: checked:",
                                         {"void", "object", "bool", "bool", nullptr});
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        // A controller of another class casts to nil, the reads below then give no cells, and the
        // loop leaves the rows untouched.
        const Value controller = __VLAccessibilityCastAsClass("VLTableViewController", c.self());
        const Value cells = controller.safeValueForKey("tableView").safeArrayForKey("visibleCells");
        for (const Value& cell : arrayItems(cells)) c.self().send("_axUpdateCell:", cell);
        return {};
      })
      .method("_configureTextColorOfLabelInCell:shouldTintText:checked:", "void(object, bool, bool)", [](Call& c) -> Value {
        // The host runs first because it is the one that changes the row's image; _axUpdateCell:
        // reads that image, so the other order would give the trait of the previous state.
        c.super();
        c.self().send("_axUpdateCell:", c.arg(0));
        return {};
      })
      .method("_axUpdateCell:", "void(object)", [](Call& c) -> Value {
        const Value& cell = c.arg(0);
        if (cell.isNil()) return {};
        // The current traits are the starting point so that only the selected bit changes. A
        // divider row answers the spacer constant from its own category, whatever is stored on it
        // below.
        uint64_t traits = cell.send("accessibilityTraits").unsignedValue();
        const bool checked = !cell.safeValueForKey("imageView").safeValueForKey("image").isNil();
        // The bit has to be cleared as well as set, since a row can lose its checkmark: button
        // with selected goes back to button once the image is gone.
        traits = checked ? traits | vl::VLAccessibilityTraitSelected : traits & ~vl::VLAccessibilityTraitSelected;
        cell.send("setAccessibilityTraits:", traits);
        return {};
      });
}

}  // namespace
