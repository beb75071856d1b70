// Glue (once-token form; the region sample view must exist). The plug-in
// reads no strings of its own.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXRegionsetupGlue", [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler([](ValidationManager& m) {
                                      m.validateClass("RegionFormatSampleView");
                                    }),
                                    plugin::preValidationHandler("Regionsetup", "Regionsetup"),
                                    {},
                                    plugin::installationHandler({"KQLanguageViewControllerAccessibility",
                                                                 "RegionFormatSampleViewAccessibility",
                                                                 "KQInternationalViewControllerAccessibility"})});
                             });
                           }});
}

}  // namespace
