// Glue (failover form, host checks in the validation block) and the
// bundle's localizer, which keeps the glue class's bundle once found.
#include "accessibility/common/Glue.h"
#include "accessibility/common/Localizer.h"
#include "accessibility/common/Registration.h"

namespace {

using namespace ax;

const ProcessValue sFailover;
const plugin::CachedBundle sBundle;

void hostChecks(ValidationManager& m) {
  m.validateClass("AlarmlineAlarmSnippetCell");
  m.validateClass("AlarmlineTimerSnippetCell");
  m.validateClass("TimerSnippetTimeView");
  m.validateClass("FJAlarmObject");
  m.validateClassHasInstanceMethod("TimerSnippetTimeView", "updateDisplayWithTime:", {"bool", "double", nullptr});
  m.validateClassHasInstanceMethod("VZUIAlarmView", "repeatText", {"object", nullptr});
  m.validateClassHasInstanceMethod("VZUIAlarmView", "enabledSwitch", {"object", nullptr});
  m.validateClassHasInstanceMethod("VZUIWorldClockCellView", "nameLabel", {"object", nullptr});
  m.validateClassHasInstanceMethod("VZUIWorldClockCellView", "combinedLabel", {"object", nullptr});
  m.validateClassHasInstanceVariable("AlarmlineAlarmSnippetCell", "_alarmView", "VZUIAlarmView");
  m.validateClassHasInstanceVariable("AlarmlineWorldClockSnippetCell", "_clockCellView", "VZUIWorldClockCellView");
  m.validateClassHasInstanceVariable("TimerSnippetTimeView", "_running", "int8");
  m.validateClassHasInstanceVariable("TimerSnippetTimeView", "_fireTime", "double");
}

AX_PLUGIN_CLASSES(registerGlue) {
  plugin::defineGlueClass({"AXTimerAssistantUIGlue", [] {
                             plugin::initializeFailover(sFailover, "AXTimerAssistantUIGlue", [] {
                               plugin::performValidations(
                                   {plugin::validationHandler(hostChecks),
                                    plugin::preValidationHandler("Timer Assistant UI AX Bundle", "Timer Assistant UI", false),
                                    {},
                                    plugin::installationHandler({"AlarmlineAlarmSnippetCellAccessibility",
                                                                 "AlarmlineTimerSnippetCellAccessibility",
                                                                 "AlarmlineWorldClockSnippetCellAccessibility",
                                                                 "TimerSnippetTimeViewAccessibility"})});
                             });
                           }});
}

}  // namespace

extern "C" AX_EXPORT ax::Value accessibilityLocalizedString(const ax::Value& key) {
  const ax::Value bundle = sBundle.get([] { return ax::plugin::bundleOfClass("AXTimerAssistantUIGlue"); });
  return ax::plugin::localizedString(bundle, key, "AXTimerAssistant");
}
