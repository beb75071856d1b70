// Glue (failover form) and the bundle's localizer, which no answer uses.
#include "accessibility/Spatialgraph/Spatialgraph.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

// State handed to initializeFailover together with the glue's class name; it lives for the whole
// process.
const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  // Initialization is wrapped in the failover step, and the block given to that step runs the
  // validation pass that installs the scene, view and node categories. The empty third handler
  // leaves that stage without work.
  plugin::defineGlueClass({"AXSpatialgraphGlue",
                           [] {
                             plugin::initializeFailover(sFailover, "AXSpatialgraphGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Spatialgraph AX Bundle", "Spatialgraph", false),
                                    {},
                                    plugin::installationHandler(
                                        {"QVRSceneAccessibility", "QVRViewAccessibility", "QVRNodeAccessibility"})});
                             });
                           },
                           true});
}

}  // namespace

// Finds the bundle through the glue class, so the name must match the one registered above.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXSpatialgraphGlue"), key);
}
