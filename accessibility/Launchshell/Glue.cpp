// Glue (failover form, no host checks of its own) and the bundle's
// localizer, which keeps the bundle once found; the plug-in itself reads no
// strings.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;
const plugin::CachedBundle sBundle;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXLaunchshellGlue", [] {
                             plugin::initializeFailover(sFailover, "AXLaunchshellGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Launchshell AX", "Launchshell", false),
                                    {},
                                    plugin::installationHandler({"LQUIActionViewAccessibility",
                                                                 "LQUIActionPlatterViewControllerAccessibility",
                                                                 "LQOrientationTransformWrapperViewAccessibility"})});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXLaunchshellGlue"); }), key);
}
