// Glue (once-token form; accessibilityBundles answers nil) and the bundle's
// localizer.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass(
      {"AXTogglepanelGlue",
       [] {
         plugin::initializeOnce(sOnce, [] {
           plugin::performValidations(
               {plugin::validationHandler([](ValidationManager& m) {
                  m.validateClassHasInstanceMethod("YTUIContentModuleContainerViewController", "isExpanded",
                                                   {"bool", nullptr});
                  m.validateClassHasInstanceMethod("YTUIContentModuleContainerViewController", "expandModule",
                                                   {"void", nullptr});
                  m.validateClassHasInstanceMethod("YTUIContentModuleContainerViewController",
                                                   "dismissExpandedModuleAnimated:", {"void", "bool", nullptr});
                }),
                plugin::preValidationHandler("Togglepanel (Quickdeck)", "Togglepanel (Quickdeck)", false),
                {},
                plugin::installationHandler({
                    "YTUIModuleCollectionViewControllerAccessibility",
                    "YTUIContentModuleContainerViewControllerAccessibility",
                    "YTUIModularQuickdeckOverlayViewControllerAccessibility",
                    "YTUIContentModuleContainerTransitionAccessibility",
                    "YTUIContentModuleContainerViewAccessibility",
                    "YTUILayoutViewAccessibility",
                    "YTUIScrollViewAccessibility",
                    "YTUIModuleCollectionViewAccessibility",
                    "YTUISensorStatusButtonAccessibility",
                })});
         });
       },
       true, Value()});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXTogglepanelGlue"), key);
}
