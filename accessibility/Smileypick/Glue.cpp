// Glue (failover form) and the bundle's localizer (cached-bundle form).
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXSmileypickGlue", [] {
                             plugin::initializeFailover(sFailover, "AXSmileypickGlue", [] {
                               plugin::performValidations({plugin::validationHandler(),
                                                           plugin::preValidationHandler("Smileypick AX", "Smileypick", false),
                                                           {},
                                                           plugin::installationHandler({"QPKOverlayViewAccessibility"})});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  static const ax::plugin::CachedBundle sBundle;
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXSmileypickGlue"); }), key);
}
