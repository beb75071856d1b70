// Glue (once-token form) and the bundle's localizer.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXCardreadGlue",
                           [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations({plugin::validationHandler(),
                                                           plugin::preValidationHandler("AX Cardread", "AX Cardread", false),
                                                           {},
                                                           plugin::installationHandler({"XJCameraReaderAccessibility"})});
                             });
                           },
                           true});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXCardreadGlue"), key);
}
