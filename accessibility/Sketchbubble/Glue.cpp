// Glue (once-token form; accessibilityBundles answers nil), the bundle's
// localizer and the exported identifiers of the expand buttons.
#include "accessibility/Sketchbubble/Sketchbubble.h"
#include "accessibility/Sketchtap/ColorNaming.h"
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Token for initializeOnce. It has to outlive the calls, hence its place at namespace scope: a
// second accessibilityInitializeBundle finds it used and starts no further validation pass.
const ProcessValue sOnce;

// The names in the installation list must equal the first argument of the SafeCategoryBuilder in
// the matching file. A new category needs its registration there and its name here.
AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXSketchbubbleSharedGlue",
                           [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("AX Sketchbubble", "AX Sketchbubble", false),
                                    {},
                                    plugin::installationHandler({
                                        "HVTranscriptDetailCanvasViewControllerAccessibility",
                                        "HVTranscriptColorWheelAccessibility",
                                        "ColorWheelPickerCircleViewAccessibility",
                                        "HVCompositionVLButtonAccessibility",
                                        "GestureInstructionItemViewAccessibility",
                                        "HVHorizontalColorPickerAccessibility",
                                    })});
                             });
                           },
                           true, Value()});
}

}  // namespace

// The composer stores this text on the button and the VLButton category compares against it by
// content, so both sides must go on using this constant.
extern "C" AX_EXPORT const char* const kHVCompositionExpandColorPickerButtonIdentifier =
    "HVCompositionExpandColorPickerButton";
extern "C" AX_EXPORT const char* const kHVCompositionExpandToCameraButtonIdentifier = "HVCompositionExpandToCameraButton";

namespace colornaming {
// The table is found through the bundle that holds the glue class, so the class name here must
// match the one passed to defineGlueClass above.
ax::Value localized(std::string_view key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXSketchbubbleSharedGlue"), ax::Value(key));
}
}  // namespace colornaming

namespace sketchbubble {
ax::Value localized(std::string_view key) { return colornaming::localized(key); }
// A nil element is allowed and is posted as it is: the composer does this after a camera flip,
// when it has no particular target.
void focus(const ax::Value& element) {
  vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, element);
}
}  // namespace sketchbubble

// Same table as the localized functions above, but with C linkage and a key that is already a
// Value.
extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXSketchbubbleSharedGlue"), key);
}
