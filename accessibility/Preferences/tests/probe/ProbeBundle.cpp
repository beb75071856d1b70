// A plug-in that only reports that the runtime initialized it: a validation
// pass named "Preferences Probe" that checks and installs nothing.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXPreferencesProbeGlue", [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations({plugin::validationHandler(),
                                                           plugin::preValidationHandler("Preferences Probe", "Probe"),
                                                           {},
                                                           plugin::installationHandler({})});
                             });
                           }});
}

}  // namespace
