// Glue (failover form; accessibilityBundles answers nil), the bundle's
// localizer and the trait helpers the categories share.
#include "accessibility/Signinpane/Signinpane.h"
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXSigninpaneGlue",
                           [] {
                             plugin::initializeFailover(sFailover, "AXSigninpaneGlue", [] {
                               plugin::performValidations({plugin::validationHandler(),
                                                           plugin::preValidationHandler("Signinpane", "Signinpane"),
                                                           {},
                                                           plugin::installationHandler({
                                                               "NHWUserGridViewCellAccessibility",
                                                               "NHW_VLGlintyStringViewAccessibility",
                                                               "NHWClassTableViewCellAccessibility",
                                                               "NHWClassTableViewControllerAccessibility",
                                                               "NHWUserGridViewControllerAccessibility",
                                                               "VLApplicationAccessibility__Signinpane__Viewloom",
                                                               "NHWPaneHeaderViewAccessibility",
                                                               "VLTableViewCellAccessibility__Signinpane__Viewloom",
                                                               "NHWOrvaneIDSignInViewControllerAccessibility",
                                                               "NHWPrivacyViewAccessibility",
                                                               "NHWManagedDevicesViewControllerAccessibility",
                                                               "NHWManagedDevicesNavigationControllerAccessibility",
                                                               "NHWUserTableViewCellAccessibility",
                                                           })});
                             });
                           },
                           true, Value()});
}

}  // namespace

namespace signinpane {

ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }

void addTraits(const ax::Value& object, uint64_t traits) {
  if (object.isNil()) return;
  object.send("setAccessibilityTraits:", object.send("accessibilityTraits").unsignedValue() | traits);
}

void removeTraits(const ax::Value& object, uint64_t traits) {
  if (object.isNil()) return;
  object.send("setAccessibilityTraits:", object.send("accessibilityTraits").unsignedValue() & ~traits);
}

}  // namespace signinpane

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXSigninpaneGlue"), key);
}
