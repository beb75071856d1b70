// Glue (failover form, no host checks of its own) and the bundle's localizer.
#include "accessibility/Penstroke/Penstroke.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXHandwritingBubbleProviderGlue",
                           [] {
                             plugin::initializeFailover(sFailover, "AXHandwritingBubbleProviderGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Pingpost Penstroke AX", "Pingpost Penstroke"),
                                    {},
                                    plugin::installationHandler({"QKBrowserViewControllerAccessibility",
                                                                 "QKHandwritingItemColectionViewCellAccessibility",
                                                                 "QKFavoritesPickerViewAccessibility"})});
                             });
                           },
                           true});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXHandwritingBubbleProviderGlue"), key);
}
