// Glue (failover form) and the bundle's localizer (cached bundle), which no
// installed category uses.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXVitalchartsGlue", [] {
                             plugin::initializeFailover(sFailover, "AXVitalchartsGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Vitalcharts AX", "Vitalcharts", false),
                                    {},
                                    plugin::installationHandler(
                                        {"ZJDataProviderTableViewCellAccessibility",
                                         "ZJDisplayTypeDetailViewControllerAccessibility",
                                         "ZJUnitPreferenceViewControllerAccessibility", "ZJProfileTableViewCellAccessibility",
                                         "ZJDataTableViewCellAccessibility",
                                         "ZJHealthDataCategoryTitleTableViewCellAccessibility"})});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  static const ax::plugin::CachedBundle sBundle;
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXVitalchartsGlue"); }), key);
}
