// A time slot of the date picker cell: a button read by its time. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kSlot = "Business.ZXFTimeslotView";

AX_PLUGIN_CLASSES(registerTimeslotView) {
  SafeCategoryBuilder("ZXFTimeslotViewAccessibility", kSlot)
      .validations([](ValidationManager& m) { m.validateClassHasInstanceMethod(kSlot, "timeLabel", {"object", nullptr}); })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; })
      .method("accessibilityLabel", "object()",
              [](Call& c) -> Value { return c.self().send("_accessibilityStringForLabelKeyValues:", "timeLabel"); });
}

}  // namespace
