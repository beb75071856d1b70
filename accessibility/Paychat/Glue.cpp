// Glue (failover form, no host checks of its own) and the bundle's localizer.
#include "accessibility/Paychat/Paychat.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXPeerPaymentGlue",
                           [] {
                             plugin::initializeFailover(sFailover, "AXPeerPaymentGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Paychat AX", "Paychat"),
                                    {},
                                    plugin::installationHandler({"JXPeerPaymentMessagesAmountStepperViewAccessibility",
                                                                 "JXPeerPaymentNumberPadActionButtonAccessibility",
                                                                 "JXPeerPaymentMessagesNumberPadViewAccessibility",
                                                                 "JXPeerPaymentMessagesContentViewAccessibility"})});
                             });
                           },
                           true});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityPeerPaymentLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXPeerPaymentGlue"), key);
}
