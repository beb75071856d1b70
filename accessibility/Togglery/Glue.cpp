// Glue (once-token form, with a load-monitor pass for the sleep-mode module
// bundle; accessibilityBundles answers nil) and the bundle's localizer.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Bundle.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

// The second pass only checks the module's class; it installs nothing.
void sleepModulePass() {
  ValidationManager::sharedInstance().performValidations(
      plugin::validationHandler(
          [](ValidationManager& m) { m.validateClass("SleepModeQuickdeckButton.SleepModeButtonViewController"); }),
      plugin::preValidationHandler("Togglery (SleepModule)", "Togglery (SleepModule)", false),
      {}, [](ValidationManager&) { return true; });
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXToggleryGlue",
                           [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Togglery (Quickdeck)", "Togglery (Quickdeck)", false),
                                    {},
                                    plugin::installationHandler({
                                        "YTUIButtonModuleViewControllerAccessibility",
                                        "YTUIToggleViewControllerAccessibility",
                                        "YTUIMenuModuleViewControllerAccessibility",
                                        "YTUIAppLauncherViewControllerAccessibility",
                                        "YTUILabeledRoundButtonViewControllerAccessibility",
                                        "YTUIMenuModuleItemViewAccessibility",
                                        "YTUIButtonModuleViewAccessibility",
                                        "YTUIBaseSliderViewAccessibility",
                                        "YTUIContinuousSliderViewAccessibility",
                                        "YTUISteppedSliderViewAccessibility",
                                        "YTUILabeledRoundButtonAccessibility",
                                        "YTUIRoundButtonAccessibility",
                                        "YTUIMenuModuleStackViewAccessibility",
                                    })});
                               AXBinaryMonitor::shared().addHandlerForBundleName(sleepModulePass,
                                                                                 "SleepModeQuickdeckButton");
                             });
                           },
                           true, Value()});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXToggleryGlue"), key);
}
