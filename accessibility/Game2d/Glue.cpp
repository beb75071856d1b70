// Glue (failover form) and the bundle's localizer, which no answer uses.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXGame2dGlue",
                           [] {
                             plugin::initializeFailover(sFailover, "AXGame2dGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(), plugin::preValidationHandler("Game2d AX Bundle", "Game2d", false),
                                    {},
                                    plugin::installationHandler({"GWSceneAccessibility", "GWLabelNodeAccessibility",
                                                                 "GWNodeAccessibility", "GWViewAccessibility"})});
                             });
                           },
                           true});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXGame2dGlue"), key);
}
