// The two glue classes: AXRoutelineUIGlue for the voice assistant's map
// snippets (the bundle's principal class) and AXNearbyGlue for the stack
// views of the "Nearby" process; each runs its own pass, once per process.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sRoutelineOnce;
const ProcessValue sNearbyOnce;

// P of both glue classes: the override process name, then the target name.
plugin::Handler preValidation(std::string processName, std::string targetName) {
  return [=](ValidationManager& m) {
    m.setOverrideProcessName(processName);
    m.setValidationTargetName(targetName);
    return AXPerformValidationChecks();
  };
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXRoutelineUIGlue", [] {
                             plugin::initializeOnce(sRoutelineOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler([](ValidationManager& m) {
                                      m.validateClassHasInstanceMethod("JYListSnippetView",
                                                                       "tableView: cellForRowAtIndexPath:",
                                                                       {"object", "object", "object", nullptr});
                                      m.validateClassHasInstanceMethod("FJLocalSearchMapItem", "detailType", {"object", nullptr});
                                      m.validateClassHasInstanceMethod("FJLocalSearchMapItem", "detail", {"object", nullptr});
                                      m.validateClassHasInstanceVariable("JYResultView", "_mapItem", "FJLocalSearchMapItem");
                                    }),
                                    preValidation("RoutelineUI", "RoutelineUI Accessibility Bundle"),
                                    {},
                                    plugin::installationHandler(
                                        {"JYListSnippetViewAccessibility", "JYResultViewAccessibility"})});
                             });
                           }});
  plugin::defineGlueClass({"AXNearbyGlue", [] {
                             plugin::initializeOnce(sNearbyOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(), preValidation("Nearby", "Nearby Accessibility Bundle"),
                                    {}, plugin::installationHandler({"QHWContainerStackViewAccessibility"})});
                             });
                           }});
}

}  // namespace
