// Glue (failover form with the glue object stored before validation runs;
// the settings controller is checked here). The plug-in reads no strings.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass(
      {"AXOrchidsetup",
       [] {
         plugin::initializeFailover(
             sFailover, "AXOrchidsetup",
             [] {
               plugin::performValidations(
                   {plugin::validationHandler([](ValidationManager& m) {
                      m.validateClassIsKindOfClass("StridonSettingsController", "VLViewController");
                      m.validateClassHasInstanceMethod("StridonSettingsController", "showPowerSongPicker:",
                                                       {"void", "object", nullptr});
                    }),
                    // The process name first, then the target name.
                    [](ValidationManager& m) {
                      m.setOverrideProcessName("Stridon+Settings");
                      m.setValidationTargetName("Stridon+Settings");
                      m.setDebugBuild(false);
                      return AXPerformValidationChecks();
                    },
                    [](ValidationManager&) { return true; },
                    plugin::installationHandler({"StridonSettingsControllerAccessibility",
                                                 "StridonSettingsWeightControllerAccessibility",
                                                 "StridonVLTableViewAccessibility"})});
             },
             true);
       },
       true});
}

}  // namespace
