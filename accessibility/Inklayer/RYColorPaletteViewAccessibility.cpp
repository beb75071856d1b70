// The colour palette: each colour cell is a button named after its colour,
// the current colour's cell selected. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerColorPaletteView) {
  SafeCategoryBuilder("RYColorPaletteViewAccessibility", "RYColorPaletteView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYColorPaletteView", "collectionView: cellForItemAtIndexPath:",
                                         {"object", "object", "object", nullptr});
        m.validateClassHasInstanceMethod("RYColorPaletteView", "collectionView", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYColorPaletteView", "colors", {"object", nullptr});
        m.validateClassHasInstanceMethod("RYColorPaletteView", "color", {"object", nullptr});
      })
      .method("collectionView:cellForItemAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        Value cell = c.super();
        c.self().send("_axLoadCellAccessibility:atIndexPath:", cell, c.arg(1));
        return cell;
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        const Value collection = __VLAccessibilityCastAsClass("VLCollectionView", c.self().safeValueForKey("collectionView"));
        for (const Value& indexPath : arrayItems(collection.safeValueForKey("indexPathsForVisibleItems"))) {
          Value cell;
          AXPerformSafeBlock([&] { cell = collection.send("cellForItemAtIndexPath:", indexPath); });
          c.self().send("_axLoadCellAccessibility:atIndexPath:", cell, indexPath);
        }
        return {};
      })
      .method("_axLoadCellAccessibility:atIndexPath:", "void(object, object)", [](Call& c) -> Value {
        const Value cell = c.arg(0);
        cell.send("setIsAccessibilityElement:", true);
        const std::vector<Value> colors =
            arrayItems(__VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKey("colors")));
        const int64_t row = c.arg(1).safeIntegerForKey("row");
        if (row < 0 || static_cast<uint64_t>(row) >= colors.size()) return {};
        const Value color = colors[static_cast<size_t>(row)];
        cell.send("setAccessibilityLabel:", vl::AXColorStringForColor(color, 0));
        bool current = false;
        AXPerformSafeBlock(
            [&] { current = c.self().safeValueForKey("color").send("ryIsEqualToColor:", color).boolValue(); });
        cell.send("setAccessibilityTraits:",
                  vl::VLAccessibilityTraitButton | (current ? vl::VLAccessibilityTraitSelected : 0));
        return {};
      });
}

}  // namespace
