// Glue (failover form; accessibilityBundles answers nil) and the bundle's
// localizer (plain form).
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

// Handed to initializeFailover as the state behind the one-time set-up: a second
// accessibilityInitializeBundle leaves the validation count at 1.
const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass(
      {"AXChimepickGlue",
       [] {
         plugin::initializeFailover(sFailover, "AXChimepickGlue", [] {
           // The two installed names must equal the first argument of the matching
           // SafeCategoryBuilder calls.
           plugin::performValidations(
               {plugin::validationHandler(), plugin::preValidationHandler("Chimepick AX Bundle", "Chimepick", false), {},
                plugin::installationHandler(
                    {"ZGPickerDividerTableViewCellAccessibility", "ZGTonePickerViewControllerAccessibility"})});
         });
       },
       true, Value()});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  // The bundle is found through the glue class, so this name must stay equal to the one given to
  // defineGlueClass.
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXChimepickGlue"), key);
}
