// The time-slot container: its time-slot views are its elements. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

constexpr const char* kContainer = "Business.ZXFTimeslotsContainerView";

AX_PLUGIN_CLASSES(registerTimeslotsContainerView) {
  SafeCategoryBuilder("ZXFTimeslotsContainerViewAccessibility", kContainer)
      .validations(
          [](ValidationManager& m) { m.validateClassHasInstanceMethod(kContainer, "timeslotViews", {"object", nullptr}); })
      .method("accessibilityElements", "object()", [](Call& c) -> Value {
        return __VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKey("timeslotViews"));
      });
}

}  // namespace
