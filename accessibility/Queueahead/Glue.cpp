// Glue (failover form; the categories check the host) and the bundle's
// localizer.
#include "accessibility/Queueahead/Queueahead.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXQueueaheadWidgetGlue",
                           [] {
                             plugin::initializeFailover(sFailover, "AXQueueaheadWidgetGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("QueueaheadWidget AX Bundle", "Queueahead", false),
                                    {},
                                    plugin::installationHandler(
                                        {"GutterizedEventTrailingViewAccessibility", "MapViewAccessibility",
                                         "LargeEventViewAccessibility", "LargeReminderViewAccessibility"})});
                             });
                           },
                           true});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXQueueaheadWidgetGlue"), key);
}
