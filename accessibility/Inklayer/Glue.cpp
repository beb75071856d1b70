// Glue (failover form), the bundle's localizer and the helpers that the
// categories share.
#include "accessibility/Inklayer/Inklayer.h"

#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

const ProcessValue sFailover;

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXInklayerGlue", [] {
                             plugin::initializeFailover(sFailover, "AXInklayerGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("Inklayer AX Bundle", "Inklayer"),
                                    {},
                                    plugin::installationHandler({
                                        "VLToolbarButtonAccessibility__Inklayer__Viewloom",
                                        "VLButtonAccessibility__Inklayer__Viewloom",
                                        "VLColorAccessibility__Inklayer__Viewloom",
                                        "RYAnnotationLayerAccessibility",
                                        "RYOverlayViewAccessibility",
                                        "RYColorPaletteViewAccessibility",
                                        "RYLineStylesViewControllerAccessibility",
                                        "RYTextAttributesViewControllerAccessibility",
                                        "RYFontSizePickerAccessibility",
                                        "RYSegmentedCtrlAccessibility",
                                        "RYSignatureTableViewCellAccessibility",
                                        "RYSignatureViewAccessibility",
                                        "RYCandidatePickerView_LumaroAccessibility",
                                        "RYSmoothPathViewAccessibility",
                                        "RYColorPaletteButtonAccessibility",
                                        "RYToolbarViewController_LumaroAccessibility",
                                        "RYHighlightColorEditorControllerAccessibility",
                                        "RYLegacyDoodleControllerAccessibility",
                                        "RYPageControllerAccessibility",
                                        "RYToolbarViewAccessibility",
                                        "RYShapesPickerAccessibility",
                                        "RYToggleButtonAccessibility",
                                        "RYInkSignatureViewAccessibility",
                                    })});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXInklayerGlue"), key);
}

namespace inklayer {

ax::Value localized(std::string_view key) { return accessibilityLocalizedString(ax::Value(key)); }

ax::Value localizedFormat(std::string_view key, const std::vector<ax::Value>& arguments) {
  const ax::Value format = localized(key);
  if (format.isNil()) return {};
  return ax::Value(ax::localizedStringWithFormat(ax::plainText(format), arguments));
}

bool isHostKind(const ax::Value& object, std::string_view className) {
  return !ax::AXSafeClassFromString(className).isNil() && object.isKindOfClass(className);
}

ax::Value anyTarget(const ax::Value& control) {
  const ax::Value targets = ax::__VLAccessibilityCastAsClass("QNSet", control.safeValueForKey("allTargets"));
  return targets.isNil() ? ax::Value() : targets.send("anyObject");
}

void announce(const ax::Value& text) {
  if (text.isNil()) return;
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityAnnouncementNotification, text);
}

}  // namespace inklayer
