// Glue (failover form, no host checks of its own) and the bundle's localizer.
#include "accessibility/Chargecard/Chargecard.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXChargecardGlue",
                           [] {
                             plugin::initializeFailover(sFailover, "AXChargecardGlue", [] {
                               plugin::performValidations({plugin::validationHandler(),
                                                           plugin::preValidationHandler("Chargecard", "Chargecard"),
                                                           {},
                                                           plugin::installationHandler({"JKChargecardRowViewAccessibility",
                                                                                        "JKChargecardViewControllerAccessibility"})});
                             });
                           },
                           true});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXChargecardGlue"), key, "ChargecardAccessibility");
}
