// Labels the cells of a map snippet's list as the host hands them out.
#include "accessibility/Nearby/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerListSnippetView) {
  SafeCategoryBuilder("JYListSnippetViewAccessibility", "JYListSnippetView")
      .method("tableView:cellForRowAtIndexPath:", "object(object, object)", [](Call& c) -> Value {
        Value cell = c.super();
        if (cell.isNil()) return cell;
        if (cell.safeStringForKey("reuseIdentifier").stringOr() == "YelpAttribution") {
          cell.send("setAccessibilityLabel:", AXRoutelineUILocString(Value("YELP_REVIEWS")));
        } else if (Value resultView = cell.safeValueForKey("resultView"); !resultView.isNil()) {
          cell.send("setAccessibilityLabel:", resultView.send("accessibilityLabel"));
        }
        return cell;
      });
}

}  // namespace
