// Glue (once-token form; accessibilityBundles answers nil; live objects
// reload their information after installation) and the bundle's localizer.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass(
      {"AXTimerQuickdeckModuleGlue",
       [] {
         plugin::initializeOnce(sOnce, [] {
           plugin::performValidations(
               {plugin::validationHandler(),
                plugin::preValidationHandler("Countdowntile (Quickdeck)", "Countdowntile (Quickdeck)", false),
                {},
                plugin::installationHandlerWithReload({
                    "VZYTTimerBackgroundViewControllerAccessibility",
                    "VZYTTimerViewControllerAccessibility",
                    "VZYTRoundButtonAccessibility",
                })});
         });
       },
       true, Value()});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXTimerQuickdeckModuleGlue"), key);
}
