// The line width list: each row reads its width (its tag less 765000), the
// current width's row selected. Main thread.
#include "accessibility/Inklayer/Inklayer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr int64_t kLineWidthTagBase = 765000;

AX_PLUGIN_CLASSES(registerLineStylesViewController) {
  SafeCategoryBuilder("RYLineStylesViewControllerAccessibility", "RYLineStylesViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("RYLineStylesViewController", "tableView: cellForRowAtIndexPath:",
                                         {"object", "object", "object", nullptr});
        m.validateClassHasInstanceMethod("RYLineStylesViewController", "currentLineWidthTag", {"int64", nullptr});
        m.validateClassHasInstanceMethod("RYLineStylesViewController", "lineWidthTags", {"object", nullptr});
      })
      .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        Value cell = c.super();
        cell.send("setIsAccessibilityElement:", true);
        const std::vector<Value> tags =
            arrayItems(__VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKey("lineWidthTags")));
        const int64_t row = c.arg(1).safeIntegerForKey("row");
        if (row < 0 || static_cast<uint64_t>(row) >= tags.size()) return cell;
        const int64_t tag = tags[static_cast<size_t>(row)].integerValue();
        cell.send("setAccessibilityLabel:",
                  inklayer::localizedFormat("stroke.thickness.value", {Value(tag - kLineWidthTagBase)}));
        const bool current = tag == c.self().safeIntegerForKey("currentLineWidthTag");
        cell.send("setAccessibilityTraits:",
                  vl::VLAccessibilityTraitButton | (current ? vl::VLAccessibilityTraitSelected : 0));
        return cell;
      });
}

}  // namespace
