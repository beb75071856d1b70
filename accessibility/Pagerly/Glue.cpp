// Glue (once-token form; accessibilityBundles answers nil) and the bundle's
// localizer (plain form).
#include "accessibility/Pagerly/Pagerly.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

// Shared token for the setup below, so that the validations and installations run once however
// often the glue's function is called.
const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass(
      {"AXPagerlyGlue",
       [] {
         plugin::initializeOnce(sOnce, [] {
           // Brings in the six view classes by name, so a renamed class has to be renamed in this
           // list too.
           plugin::performValidations(
               {plugin::validationHandler(), plugin::preValidationHandler("AX PagerlyGlue", "AX PagerlyGlue", false), {},
                plugin::installationHandler({"PDFPageViewAccessibility", "PDFThumbnailViewAccessibility",
                                             "PDFDocumentViewAccessibility", "PDFRemoteViewAccessibility",
                                             "PDFIconsViewAccessibility", "PDFTextInputViewAccessibility"})});
         });
       },
       true, Value()});
}

}  // namespace

// Finds the string table through the glue class, so the name here must match the one registered
// above.
ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXPagerlyGlue"), key);
}
