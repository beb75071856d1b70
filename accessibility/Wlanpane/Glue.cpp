// Glue (failover form, no host checks of its own) and the bundle's localizer.
#include "accessibility/Wlanpane/Wlanpane.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXWlanpaneGlue", [] {
                             plugin::initializeFailover(sFailover, "AXWlanpaneGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Wlanpane AX Bundle", "Wlanpane", false),
                                    {},
                                    plugin::installationHandler({"JNNetworkListCellAccessibility",
                                                                 "JNTextFieldCellAccessibility",
                                                                 "JNHotspotCellAccessibility"})});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXWlanpaneGlue"), key);
}

namespace wlanpane {

ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }

ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments) {
  const ax::Value format = localized(key);
  if (format.isNil()) return {};
  return ax::Value(ax::localizedStringWithFormat(format.stringOr(), arguments));
}

}  // namespace wlanpane
