// Glue (once-token form, with a load-monitor pass for the sketch balloon
// framework; accessibilityBundles answers nil), the bundle's localizer and
// the process-wide waiting flag (a message is about to start playing).
#include "accessibility/Sketchtap/ColorNaming.h"
#include "accessibility/Sketchtap/Sketchtap.h"
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Bundle.h"

namespace {

using namespace ax;

// Registers the glue class whose start-up, run through the once token, validates the plug-in and
// installs its seven categories. That same block hooks a second check to the balloon framework.
// The text lookups below find their bundle through the glue class by name, so they depend on this
// registration. The waiting flag is reached through the two exported functions at the end, which
// the canvas category calls.
const ProcessValue sOnce;
// The canvas sets this when a message ends and clears it when a new touch begins; in between, the
// canvas skips its idle check if the screen reader is running.
const ProcessValue sWaitingOnMessageStart;

// The second pass only checks the balloon framework's class that the canvas
// watches by name; it installs nothing.
void balloonPass() {
  ValidationManager::sharedInstance().performValidations(
      plugin::validationHandler([](ValidationManager& m) { m.validateClass("GestureInstructionButton"); }),
      [](ValidationManager&) { return true; }, [](ValidationManager&) { return true; });
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXSketchtapGlue",
                           [] {
                             plugin::initializeOnce(sOnce, [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(),
                                    plugin::preValidationHandler("AX Sketchtap", "AX Sketchtap", false),
                                    {},
                                    plugin::installationHandler({
                                        "HVCanvasViewAccessibility",
                                        "VLColorAccessibility_Scribblewave_Viewloom",
                                        "HVMessageAccessibility",
                                        "HVTapMessageAccessibility",
                                        "HVHeartbeatMessageAccessibility",
                                        "HVSketchMessageAccessibility",
                                        "HVPaletteCircleViewAccessibility",
                                    })});
                               // Tied to the framework by name, because the class that balloonPass
                               // checks belongs there and not to the host validated above.
                               AXBinaryMonitor::shared().addHandlerForFramework(balloonPass, "Sketchbubble");
                             });
                           },
                           true, Value()});
}

}  // namespace

namespace colornaming {
ax::Value localized(std::string_view key) {
  // The class name must match the one given to defineGlueClass above, and so must the one in
  // accessibilityLocalizedString; a rename in one place alone would break the bundle lookup.
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXSketchtapGlue"), ax::Value(key));
}
}  // namespace colornaming

namespace sketchtap {
ax::Value localized(std::string_view key) { return colornaming::localized(key); }
}  // namespace sketchtap

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  return ax::plugin::localizedString(ax::plugin::bundleOfClass("AXSketchtapGlue"), key);
}

extern "C" AX_EXPORT bool _axIsWaitingOnHVMessageStart() { return sWaitingOnMessageStart.get().boolValue(); }

extern "C" AX_EXPORT void _axSetIsWaitingOnHVMessageStart(bool waiting) { sWaitingOnMessageStart.set(waiting); }
