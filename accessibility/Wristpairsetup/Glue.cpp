// Glue (once-token form, no host checks of its own) and the bundle's
// localizer (table "WristpairsetupAccessibility").
#include "accessibility/Wristpairsetup/Wristpairsetup.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXWristpairsetupGlue", [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("AX Wristpairsetup", "AX Wristpairsetup", false),
                                    {},
                                    plugin::installationHandler({"WXRWatchViewAccessibility",
                                                                 "WXRSetupOptinViewControllerAccessibility",
                                                                 "WXRSetupPageViewControllerAccessibility"})});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXWristpairsetupGlue"), key, "WristpairsetupAccessibility");
}
