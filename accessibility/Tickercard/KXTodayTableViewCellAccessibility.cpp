// A row that the widget's clip view cuts to less than 2 points in either
// direction is a spacer, which the screen reader skips. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

#include <algorithm>

namespace {

using namespace ax;

ZRRect intersection(const ZRRect& a, const ZRRect& b) {
  const double x = std::max(a.minX(), b.minX());
  const double y = std::max(a.minY(), b.minY());
  const double right = std::min(a.maxX(), b.maxX());
  const double bottom = std::min(a.maxY(), b.maxY());
  if (right < x || bottom < y) return {};
  return {{x, y}, {right - x, bottom - y}};
}

bool rowIsClipped(const Value& cell) {
  const Value table = __VLAccessibilityCastAsClass("VLTableViewCell", cell).safeValueForKey("_tableView");
  const Value clipView = table.safeValueForKey("dataSource").safeValueForKey("clipView");
  const ZRRect clip = clipView.isNil() ? ZRRect{} : clipView.send("accessibilityFrame").rectValue();
  const ZRRect visible = intersection(clip, cell.send("accessibilityFrame").rectValue());
  return visible.size.width < 2.0 || visible.size.height < 2.0;
}

AX_PLUGIN_CLASSES(registerTableViewCell) {
  SafeCategoryBuilder("KXTodayTableViewCellAccessibility", "KXTodayTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassIsKindOfClass("KXTodayTableViewCell", "VLTableViewCell");
        m.validateClassHasInstanceMethod("KXTodayTableViewController", "clipView", {"object", nullptr});
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        if (rowIsClipped(c.self())) return vl::VLAccessibilityTraitSpacer;
        return c.super();
      });
}

}  // namespace
