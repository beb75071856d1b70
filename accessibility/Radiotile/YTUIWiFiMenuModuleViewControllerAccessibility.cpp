// The Wi-Fi menu exposes only rows within its network list.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerWiFiMenuModuleViewController) {
  SafeCategoryBuilder("YTUIWiFiMenuModuleViewControllerAccessibility", "YTUIWiFiMenuModuleViewController")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("YTUIWiFiMenuModuleViewController", "_networks", "QNArray");
      })
      .method("_accessibilityQuickdeckMenuItemAtIndexIsValid:", "bool(int64)", [](Call& c) -> Value {
        const int64_t index = c.arg(0).integerValue();
        const size_t count = arrayItems(__VLAccessibilityCastAsClass("QNArray", c.self().safeValueForKey("_networks"))).size();
        return index >= 0 && static_cast<uint64_t>(index) < count;
      });
}

}  // namespace
