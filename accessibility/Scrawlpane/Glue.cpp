// Glue (once-token form). The plug-in has no string table, so it exports no
// localizer.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXScrawlpaneGlue", [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("AX ScrawlpaneGlue", "AX ScrawlpaneGlue", false),
                                    {},
                                    plugin::installationHandler({"XKPDFContentViewControllerAccessibility"})});
                             });
                           }});
}

}  // namespace
