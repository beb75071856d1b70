// Glue (failover form in two phases: the pane's categories at once, the
// device-row categories in a later pass on the main queue;
// accessibilityBundles answers an empty array) and the two localizers.
#include "accessibility/Pairingsetup/Pairingsetup.h"
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"

namespace {

using namespace ax;

// Registers the glue class whose setup lambda installs the categories, and serves the texts that
// those categories speak. The failover value guards the setup, and each cached bundle backs one
// exported localizer. The pairingsetup wrappers only turn a string_view key into a Value and go
// through the exported functions, so both ways of asking share the same cached bundle.
const ProcessValue sFailover;
const plugin::CachedBundle sBundle;
const plugin::CachedBundle sEarbudBundle;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXPairingsetupGlue",
                           [] {
                             // A failover that is already set ends the run here, before either
                             // list of categories is reached.
                             if (!sFailover.get().isNil()) return;
                             plugin::initializeFailover(sFailover, "AXPairingsetupGlue", [] {
                               // The list holds category names, the first argument given to
                               // SafeCategoryBuilder, not host class names. A renamed category has
                               // to be renamed here too.
                               plugin::performValidations({plugin::validationHandler(),
                                                           plugin::preValidationHandler("Pairingsetup", "Pairingsetup"),
                                                           {},
                                                           plugin::installationHandler({
                                                               "ZPDDevicesControllerAccessibility",
                                                               "ZPDSPPairingRequestAccessibility",
                                                               "ZPDFitTestControllerAccessibility",
                                                           })});
                             });
                             // This call stands outside the failover block, so it is made in the
                             // same run of the lambda and does not depend on when that block is
                             // executed.
                             ValidationManager::sharedInstance().installSafeCategories(
                                 plugin::installationHandler({
                                     "BTTableCellAccessibility",
                                     "BTTableSharingCellAccessibility",
                                 }),
                                 0.0, "Pairingsetup", "Pairingsetup");
                           },
                           true, makeArray()});
}

}  // namespace

namespace pairingsetup {
ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }
ax::Value localizedEarbud(std::string_view key) { return accessibilityLocalizedStringForK417(ax::Value(key)); }
}  // namespace pairingsetup

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(
      sBundle.get([] { return ax::plugin::bundleWithIdentifier("com.orvane.Pairingsetup.axbundle"); }), key);
}

extern "C" AX_EXPORT ax::Value accessibilityLocalizedStringForK417(const ax::Value& key) {
  // Found through the glue class instead of an identifier, hence the second cache: with a shared
  // one, the bundle looked up first would answer for both localizers. The table is named because
  // these texts are not in the one the other localizer uses.
  return ax::plugin::localizedString(sEarbudBundle.get([] { return ax::plugin::bundleOfClass("AXPairingsetupGlue"); }),
                                     key, "Accessibility-k417");
}
