// Glue (failover form; accessibilityBundles answers nil), with a check-only
// pass when the platter framework loads, and the bundle's localizer.
#include "accessibility/Passalong/Passalong.h"
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Bundle.h"

namespace {

using namespace ax;

// Tested at the start of the glue's setup block: once it is non-nil, the block returns without
// doing its work again.
const ProcessValue sFailover;

// Runs checks only: the list of categories to install is empty. The kind-of check links the other
// two, since title is looked for on the parent class and secondaryText on the summary view.
void slabworksPass() {
  ValidationManager::sharedInstance().performValidations(
      plugin::validationHandler([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XWTitledSummaryPlatterView", "secondaryText", {"object", nullptr});
        m.validateClassIsKindOfClass("XWTitledSummaryPlatterView", "XWTitledPlatterView");
        m.validateClassHasInstanceMethod("XWTitledPlatterView", "title", {"object", nullptr});
      }),
      plugin::preValidationHandler("Passalong/Slabworks Framework", "Passalong/Slabworks Framework", false), {});
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass(
      {"AXPassalongGlue",
       [] {
         // This return also skips the handler registration below, so a repeated call does not add
         // slabworksPass a second time.
         if (!sFailover.get().isNil()) return;
         plugin::initializeFailover(sFailover, "AXPassalongGlue", [] {
           // Each name in the installation list has to match the first argument of a
           // SafeCategoryBuilder exactly. A new category in this bundle needs both its builder and
           // an entry here.
           plugin::performValidations(
               {plugin::validationHandler([](ValidationManager& m) {
                  m.validateClassHasInstanceMethod("QJPersonCollectionViewCell", "person", {"object", nullptr});
                  m.validateClassHasInstanceMethod("QJBeamtossNode", "realName", {"object", nullptr});
                  m.validateClassHasInstanceVariable("QJPersonCollectionViewCell", "_nameLabel", "VLLabel");
                }),
                plugin::preValidationHandler("Passalong Framework", "Passalong Framework", false),
                {},
                plugin::installationHandler({
                    "QJCircleProgressViewAccessibility",
                    "QJBeamtossIconViewAccessibility",
                    "QJBeamtossActiveIconViewAccessibility",
                    "QJPersonCollectionViewCellAccessibility",
                    "QJBeamtossActivityViewControllerAccessibility",
                    "QJShareAudioViewControllerAccessibility",
                    "QJBeamtossMagicHeadViewControllerAccessibility",
                    "QJMagicHeadWheelViewAccessibility",
                    "QJMagicHeadPlaceholderViewAccessibility",
                })});
         });
         // The platter checks wait for their own framework, so its classes need not be loaded when
         // the glue is set up.
         AXBinaryMonitor::shared().addHandlerForFramework(slabworksPass, "Slabworks");
       },
       true, Value()});
}

}  // namespace

namespace passalong {
// Wraps the key in a Value and goes through the exported function, so both entry points look
// strings up in the same way.
ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }
}  // namespace passalong

// The bundle is found through the glue class, so AXPassalongGlue has to be defined under that
// exact name before a string is looked up.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXPassalongGlue"), key);
}
