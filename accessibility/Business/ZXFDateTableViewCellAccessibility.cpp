// The date picker cell: its date, the show-more button, each time slot, the
// conflicts note and the view-in-calendar button, in this order. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

constexpr const char* kCell = "Business.ZXFDateTableViewCell";

AX_PLUGIN_CLASSES(registerDateTableViewCell) {
  SafeCategoryBuilder("ZXFDateTableViewCellAccessibility", kCell)
      .validations([](ValidationManager& m) {
        for (const char* member : {"dateLabel", "conflictsLabel", "showMoreButton", "viewInCalendarButton",
                                   "timeslotContainerView"})
          m.validateClassHasInstanceMethod(kCell, member, {"object", nullptr});
      })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        const Value& self = c.self();
        std::vector<Value> elements;
        // Missing parts are left out.
        auto add = [&elements](const Value& element) {
          if (!element.isNil()) elements.push_back(element);
        };
        add(self.safeValueForKey("dateLabel"));
        add(self.safeValueForKey("showMoreButton"));
        for (const Value& slot : arrayItems(self.safeValueForKey("timeslotContainerView").send("accessibilityElements")))
          add(slot);
        add(self.safeValueForKey("conflictsLabel"));
        add(self.safeValueForKey("viewInCalendarButton"));
        return makeArray(std::move(elements));
      });
}

}  // namespace
