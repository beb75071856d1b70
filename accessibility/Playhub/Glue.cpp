// Glue (once-token form), the bundle's localizer (no answer uses it) and the
// label helpers of the categories.
#include "accessibility/Playhub/Playhub.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Strings.h"

#include <vector>

namespace {

using namespace ax;

const ProcessValue sOnce;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass(
      {"AXPlayhubGlue", [] {
         plugin::initializeOnce(sOnce, [] {
           plugin::performValidations(
               {plugin::validationHandler([](ValidationManager& m) {
                  m.validateClassIsKindOfClass("XRTurnGameCell", "XRBaseGameCell");
                  m.validateClassIsKindOfClass("XRTurnParticipantCell", "XRBasePlayerCell");
                }),
                plugin::preValidationHandler("Playhub Accessibility Bundle", "Playhub", false),
                {},
                plugin::installationHandler(
                    {"XRBaseGameCellAccessibility", "XRPlayerGameCellAccessibility", "XRPurchasableGameCellAccessibility",
                     "XRShowMoreViewAccessibility", "XRTextBubbleControlAccessibility",
                     "XRValueWithCaptionBubbleControlAccessibility", "_XRBubbleFlowPseudoModalViewControllerAccessibility",
                     "XRComposeHeaderFieldAccessibility", "XRBubbleFlowOverlayViewAccessibility",
                     "XRSectionHeaderViewAccessibility", "XRRatingViewAccessibility", "XRCollectionViewCellAccessibility",
                     "XRBubbleFlowAnimatorAccessibility", "XRBasePlayerCellAccessibility",
                     "XRTurnParticipantCellAccessibility", "XRTurnGameCellAccessibility"})});
         });
       }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXPlayhubGlue"), key);
}

namespace playhub {

ax::Value labelOf(const ax::Value& host, std::string_view key) {
  return host.safeValueForKey(key).send("accessibilityLabel");
}

ax::Value joinedLabels(const ax::Value& host, std::initializer_list<std::string_view> keys) {
  std::vector<ax::Value> parts;
  for (std::string_view key : keys) parts.push_back(labelOf(host, key));
  return ax::__VLAXStringForVariables(parts);
}

}  // namespace playhub
