// Glue (unguarded form: every call validates and installs again) and the
// bundle's localizer.
#include "accessibility/Alertsetup/Alertsetup.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const plugin::OnceBundle sBundle;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXNotificationSettingsGlue", [] {
                             plugin::performValidations(
                                 {plugin::validationHandler(),
                                  plugin::preValidationHandler("NotificationSettings AX Bundle", "NotificationSettings", false),
                                  {},
                                  plugin::installationHandler({"NotificationCellAccessibility",
                                                               "AlertDeliveryLocationViewAccessibility",
                                                               "AlertDeliveryTypeCellAccessibility"})});
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXNotificationSettingsGlue"); }),
                                     key);
}
