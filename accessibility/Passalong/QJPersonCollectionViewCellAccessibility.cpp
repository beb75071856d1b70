// A person or device in the nearby-sharing panel: its names, its download
// progress while sending (cell state 3) and a hint. Main thread.
#include "accessibility/Passalong/Passalong.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;
using passalong::localized;

constexpr const char* kCell = "QJPersonCollectionViewCell";

AX_PLUGIN_CLASSES(registerPersonCell) {
  SafeCategoryBuilder("QJPersonCollectionViewCellAccessibility", kCell)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable(kCell, "_secondLabel", "VLLabel");
        m.validateClassHasInstanceVariable(kCell, "_nameLabel", "VLLabel");
        m.validateClassHasInstanceMethod(kCell, "cellState", {"int64", nullptr});
        m.validateClassHasInstanceMethod(kCell, "circleProgressView", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value { return c.self().send("_accessibilityViewIsVisible"); })
      .method("_accessibilityRoleDescription", "object()", [](Call&) -> Value { return localized("person.beamtoss.label"); })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value name = c.self().safeValueForKey("_nameLabel");
        const Value second = c.self().safeValueForKey("_secondLabel");
        const bool secondVisible = !second.isNil() && second.send("_accessibilityViewIsVisible").boolValue();
        return __VLAXStringForVariables({name.send("accessibilityLabel"),
                                         secondVisible ? second.send("accessibilityLabel") : Value()});
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        if (c.self().safeIntegerForKey("cellState") == 3)
          return c.self().safeValueForKey("circleProgressView").send("accessibilityValue");
        return c.super();
      })
      .method("accessibilityHint", "object()", [](Call&) -> Value { return localized("person.beamtoss.hint"); });
}

}  // namespace
