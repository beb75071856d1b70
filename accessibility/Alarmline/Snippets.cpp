// The assistant's clock snippets: the alarm row read as a clock time with
// its repeat text and acting as its switch, the timer row and its time view
// read as the remaining duration, the world-clock row. Main thread.
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

#include <algorithm>

extern "C" ax::Value accessibilityLocalizedString(const ax::Value& key);

namespace {

using namespace ax;

Value labelOf(const Value& view) { return view.isNil() ? Value() : view.send("accessibilityLabel"); }

Value enabledSwitch(const Value& cell) { return cell.safeValueForKey("_alarmView").safeValueForKey("enabledSwitch"); }

Value alarmLabel(const Value& cell) {
  const Value repeat = cell.safeValueForKey("_alarmView").safeValueForKey("repeatText");
  const Value alarm = cell.safeValueForKey("alarm");
  const Value date = AXDateTodayAtTime(alarm.safeIntegerForKey("hour"), alarm.safeIntegerForKey("minute"));
  auto time = AXAttributedString::make(AXShortTimeStringForDate(date));
  time->setAttribute(VLAccessibilityTokenClockTime, true);
  const Value timePart(time);
  if (plainText(repeat).empty()) return timePart;
  const Value format = accessibilityLocalizedString(Value("alarm.cell.repeat.text"));
  return __VLAXStringForVariables({timePart, Value(localizedStringWithFormat(plainText(format), {repeat}))});
}

Value cellViewOf(const Call& c) {
  return __VLAccessibilityCastAsClass("VZUIWorldClockCellView", c.self().safeValueForKey("_clockCellView"));
}

AX_PLUGIN_CLASSES(registerSnippets) {
  SafeCategoryBuilder("AlarmlineAlarmSnippetCellAccessibility", "AlarmlineAlarmSnippetCell")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return alarmLabel(c.self()); })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        const Value toggle = enabledSwitch(c.self());
        const uint64_t traits =
            c.super().unsignedValue() | (toggle.isNil() ? 0 : toggle.send("accessibilityTraits").unsignedValue());
        return traits ^ vl::VLAccessibilityTraitButton;
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        const Value toggle = enabledSwitch(c.self());
        return toggle.isNil() ? Value() : toggle.send("accessibilityValue");
      })
      .method("accessibilityActivationPoint", "struct ZRPoint()", [](Call& c) -> Value {
        const Value toggle = enabledSwitch(c.self());
        return toggle.isNil() ? ZRPoint{} : toggle.send("accessibilityActivationPoint").pointValue();
      })
      .method("init", "object()", [](Call& c) -> Value {
        const Value cell = c.super();
        if (cell.isNil()) return cell;
        const Value toggle = enabledSwitch(cell);
        if (!toggle.isNil()) toggle.send("setIsAccessibilityElement:", false);
        return cell;
      });

  SafeCategoryBuilder("AlarmlineTimerSnippetCellAccessibility", "AlarmlineTimerSnippetCell")
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitUpdatesFrequently; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value timeView = c.self().safeValueForKey("_timeView");
        const Value time = labelOf(timeView);
        if (timeView.safeBoolForKey("_running")) return time;
        return __VLAXStringForVariables({time, accessibilityLocalizedString(Value("timer.cell.paused"))});
      });

  SafeCategoryBuilder("AlarmlineWorldClockSnippetCellAccessibility", "AlarmlineWorldClockSnippetCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("AlarmlineWorldClockSnippetCell", "_clockCellView", "VZUIWorldClockCellView");
        m.validateClassHasInstanceMethod("VZUIWorldClockCellView", "digitalClock", {"object", nullptr});
        m.validateClassHasInstanceMethod("VZUIDateLabel", "dateLabel", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value view = cellViewOf(c);
        if (view.isNil()) return Value("");
        const Value joined = __VLAXStringForVariables(
            {labelOf(view.safeValueForKey("nameLabel")), labelOf(view.safeValueForKey("combinedLabel")),
             labelOf(view.safeValueForKey("digitalClock").safeValueForKey("dateLabel"))});
        return joined.isNil() ? Value("") : joined;
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        const Value label = cellViewOf(c).safeValueForKey("digitalClock").safeValueForKey("dateLabel");
        return label.isNil() ? Value() : label.send("accessibilityValue");
      });

  SafeCategoryBuilder("TimerSnippetTimeViewAccessibility", "TimerSnippetTimeView")
      .method("updateDisplayWithTime:", "bool(double)", [](Call& c) -> Value {
        const Value result = c.super();
        const double remaining = std::max(0.0, c.self().safeDoubleForKey("_fireTime") - c.arg(0).doubleValue());
        auto label = AXAttributedString::make(VLAXTimeStringForDuration(remaining));
        label->setAttribute(VLAccessibilityTokenDurationTimeHHMMSS, true);
        c.self().send("setAccessibilityLabel:", Value(label));
        return result;
      });
}

}  // namespace
