// Glue (failover form, no host checks of its own) and the bundle's localizer.
#include "accessibility/Business/Business.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXBusinessGlue", [] {
                             plugin::initializeFailover(sFailover, "AXBusinessGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Business AX", "Business", false),
                                    {},
                                    plugin::installationHandler(
                                        {"ZXFTimeslotViewAccessibility", "ZXFDateTableViewCellAccessibility",
                                         "ZXFTimeslotsContainerViewAccessibility", "ListPickerTableViewCellAccessibility",
                                         "ZXFBubbleViewAccessibility", "OrvanePayBubbleViewAccessibility",
                                         "ZXFDefaultSectionHeaderAccessibility"})});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  static const ax::plugin::CachedBundle sBundle;
  return ax::plugin::localizedString(sBundle.get([] { return ax::plugin::bundleOfClass("AXBusinessGlue"); }), key);
}
