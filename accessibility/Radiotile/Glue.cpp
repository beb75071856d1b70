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
      {"AXRadiotileGlue",
       [] {
         plugin::initializeOnce(sOnce, [] {
           plugin::performValidations(
               {plugin::validationHandler(),
                plugin::preValidationHandler("Radiotile (Quickdeck)", "Radiotile (Quickdeck)", false),
                {},
                plugin::installationHandlerWithReload({
                    "YTUIConnectivityButtonViewControllerAccessibility",
                    "YTUIConnectivityAirplaneViewControllerAccessibility",
                    "YTUIConnectivityBluetoothViewControllerAccessibility",
                    "YTUIWiFiMenuModuleViewControllerAccessibility",
                })});
         });
       },
       true, Value()});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXRadiotileGlue"), key);
}
