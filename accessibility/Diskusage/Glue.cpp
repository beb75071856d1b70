// Glue (once-token form, no host checks of its own) and the localizer that
// reads the settings framework's accessibility strings.
#include "accessibility/Diskusage/Diskusage.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXDiskusageGlue", [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(), plugin::preValidationHandler("Diskusage", "Diskusage"), {},
                                    plugin::installationHandler(
                                        {"JVStorageTableCellAccessibility", "JVStorageAppHeaderCellAccessibility",
                                         "JVStorageAppCellAccessibility", "JVStorageTipCellAccessibility",
                                         "JVStorageTipInfoCellAccessibility", "JVStorageItemCellAccessibility"})});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityPreferencesFrameworkBundleLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleInAccessibilityBundlesDirectory("PreferencesFramework.axbundle"),
                                     key);
}
