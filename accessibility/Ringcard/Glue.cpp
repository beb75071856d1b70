// Glue (once-token form, no host checks of its own). The plug-in reads no
// strings.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXRingcardGlue",
                           [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(), plugin::preValidationHandler("AX Ringcard", "AX Ringcard", false),
                                    {},
                                    plugin::installationHandler({"WZActivityTodayWidgetViewControllerAccessibility"})});
                             });
                           },
                           true});
}

}  // namespace
