// Glue (failover form, the instance stored before the handlers are sent; no
// accessibilityBundles) and the bundle's localizer, which keeps the glue
// class's bundle once found.
#include "accessibility/Printgate/Printgate.h"
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// Holds the glue instance for the process, so that initializing the bundle a second time does not
// run the validations again.
const ProcessValue sFailover;
// Shared by every text lookup of the bundle through accessibilityLocalizedString.
const plugin::CachedBundle sBundle;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXPrintgateGlue", [] {
                             // The class name passed here must match the one given to
                             // defineGlueClass and the one accessibilityLocalizedString looks up.
                             plugin::initializeFailover(
                                 sFailover, "AXPrintgateGlue",
                                 [] {
                                   // The third handler accepts without a check of its own. The
                                   // last one installs categories by name, so a new category must
                                   // be added to this list with exactly the name its builder uses.
                                   plugin::performValidations(
                                       {plugin::validationHandler(),
                                        plugin::preValidationHandler("Printgate AX Bundle", "Printgate", false),
                                        [](ValidationManager&) { return true; },
                                        plugin::installationHandler({
                                            "DQUITamblorEnrollViewControllerAccessibility",
                                            "DQUITamblorEnrollViewAccessibility",
                                            "DQUITamblorPillContainerViewAccessibility",
                                            "DQUITamblorCoachingDeviceViewAccessibility",
                                            "DQUITamblorEnrollControllerAccessibility",
                                            "DQUIFingerprintEnrollViewControllerAccessibility",
                                            "DQUICurvesViewAccessibility",
                                            "DQUIFingerPrintEnrollTutorialViewControllerAccessibility",
                                            "DQUIFingerPrintEnrollmentPhaseViewControllerAccessibility",
                                        })});
                                 },
                                 true);
                           }});
}

}  // namespace

namespace printgate {

// Goes through the exported function, so calls from within the bundle and from outside use the
// same cached bundle and table.
ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }

ax::Value localizedFormat(std::string_view key, const ax::Value& argument) {
  const ax::Value format = localized(key);
  // Without a bundle the lookup yields nil, and there is no string to dereference below. The value
  // is handed back as it is, so callers get nil instead of a formatted text.
  if (!format.isString()) return format;
  return ax::localizedStringWithFormat(*format.string(), {argument});
}

}  // namespace printgate

// C linkage gives the function a plain symbol name.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  // The lambda finds the bundle through the glue class, so the lookup can succeed only once
  // registerGlue has defined that class.
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXPrintgateGlue"); }), key);
}
