// The fingerprint picture: an image element whose value is the share of the
// print scanned so far. Main thread.
#include "accessibility/Printgate/Printgate.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerCurvesView) {
  SafeCategoryBuilder("DQUICurvesViewAccessibility", "DQUICurvesView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("DQUICurvesView", "_progress", "float");
      })
      .method("isAccessibilityElement", "bool()", [](Call& c) -> Value {
        if (c.self().safeBoolForKey("isHidden")) return false;
        Value set;
        if (explicitAccessibilityAttribute(c.self(), Attribute::IsElement, &set)) return set.boolValue();
        return true;
      })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitImage; })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return printgate::localized("fingerprint.image"); })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        return printgate::localizedFormat("fingerprint.status",
                                          AXFormatFloatWithPercentage(c.self().safeFloatForKey("_progress"), 0));
      });
}

}  // namespace
