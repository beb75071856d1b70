#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

#include <string>
#include <vector>

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Alarmline.axbundle";

// The clock snippets: an alarm row whose init makes its alarm view and
// switch, a timer row with its time view, a world-clock row.
class AlarmlineTest : public testkit::PluginTest {
 protected:
  void defineHost() {
    ClassBuilder("FJAlarmObject").property("hour", "int64").property("minute", "int64");
    ClassBuilder("VZUIAlarmView", "VLView").property("repeatText", "object").property("enabledSwitch", "VLControl");
    ClassBuilder("AlarmlineAlarmSnippetCell", "VLTableViewCell")
        .variable("_alarmView", "VZUIAlarmView")
        .property("alarm", "FJAlarmObject")
        .method("init", "object()", [](Call& c) -> Value {
          Value self = c.super();
          Value alarmView = vl::makeView("VZUIAlarmView", {});
          Value toggle = vl::makeView("VLControl", makeRect(250, 10, 50, 30));
          toggle.send("setAccessibilityValue:", "1");
          toggle.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitToggle);
          alarmView.send("setEnabledSwitch:", toggle);
          self.object()->setVariable("_alarmView", alarmView);
          return self;
        });
    ClassBuilder("TimerSnippetTimeView", "VLView")
        .variable("_running", "int8")
        .variable("_fireTime", "double")
        .method("updateDisplayWithTime:", "bool(double)", [](Call&) -> Value { return true; });
    ClassBuilder("AlarmlineTimerSnippetCell", "VLTableViewCell").variable("_timeView", "TimerSnippetTimeView");
    ClassBuilder("VZUIDateLabel", "VLView").property("dateLabel", "VLLabel");
    ClassBuilder("VZUIWorldClockCellView", "VLView")
        .property("nameLabel", "VLLabel")
        .property("combinedLabel", "VLLabel")
        .property("digitalClock", "VZUIDateLabel");
    ClassBuilder("AlarmlineWorldClockSnippetCell", "VLTableViewCell").variable("_clockCellView", "VZUIWorldClockCellView");
  }

  static Value label(const char* text) {
    Value l = vl::makeView("VLLabel", {});
    l.send("setText:", text);
    return l;
  }

  std::string t(const char* key) { return text(kBundle, key, "AXTimerAssistant"); }
};

TEST_F(AlarmlineTest, AnAlarmRowReadsAClockTimeAndActsAsItsSwitch) {
  defineHost();
  loadBundle("Alarmline");
  ASSERT_TRUE(manager().failures().empty());
  Value cell = make("AlarmlineAlarmSnippetCell").send("init");
  Value toggle = cell.safeValueForKey("_alarmView").send("enabledSwitch");
  EXPECT_FALSE(toggle.send("isAccessibilityElement").boolValue());

  // No alarm: midnight.
  EXPECT_EQ(plainText(cell.send("accessibilityLabel")), AXShortTimeStringForDate(AXDateTodayAtTime(0, 0)));
  Value alarm = make("FJAlarmObject");
  alarm.send("setHour:", int64_t{7});
  alarm.send("setMinute:", int64_t{5});
  cell.send("setAlarm:", alarm);
  const Value spoken = cell.send("accessibilityLabel");
  const std::string time = AXShortTimeStringForDate(AXDateTodayAtTime(7, 5));
  EXPECT_EQ(time.substr(0, 4), "7:05");
  EXPECT_EQ(plainText(spoken), time);
  auto attributed = spoken.as<AXAttributedString>();
  ASSERT_TRUE(attributed);
  EXPECT_TRUE(attributed->attributeForWholeString(VLAccessibilityTokenClockTime).boolValue());

  cell.safeValueForKey("_alarmView").send("setRepeatText:", "Weekdays");
  EXPECT_EQ(plainText(cell.send("accessibilityLabel")),
            time + ", " + localizedStringWithFormat(t("alarm.cell.repeat.text"), {Value("Weekdays")}));
  EXPECT_EQ(t("alarm.cell.repeat.text"), "repeats %@");

  EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(cell.send("accessibilityValue")), "1");
  EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitToggle);  // button toggled off
  EXPECT_EQ(cell.send("accessibilityActivationPoint").pointValue(), toggle.send("accessibilityActivationPoint").pointValue());
}

TEST_F(AlarmlineTest, TimersReadTheRemainingDurationAndWhetherPaused) {
  defineHost();
  loadBundle("Alarmline");
  Value timeView = hostObject("TimerSnippetTimeView", {{"_running", true}, {"_fireTime", 1000.0}});
  Value cell = hostObject("AlarmlineTimerSnippetCell", {{"_timeView", timeView}});
  EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitUpdatesFrequently);
  struct Case {
    double now;
    bool running;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {1000.0 - 3725, true, VLAXTimeStringForDuration(3725)},
      {1000.0 - 65, false, VLAXTimeStringForDuration(65) + ", " + t("timer.cell.paused")},
      {1500.0, true, VLAXTimeStringForDuration(0)},  // past the fire time
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expected);
    timeView.object()->setVariable("_running", k.running);
    EXPECT_TRUE(timeView.send("updateDisplayWithTime:", k.now).boolValue());
    const Value spoken = timeView.send("accessibilityLabel");
    ASSERT_TRUE(spoken.as<AXAttributedString>());
    EXPECT_TRUE(spoken.as<AXAttributedString>()->attributeForWholeString(VLAccessibilityTokenDurationTimeHHMMSS).boolValue());
    EXPECT_EQ(plainText(cell.send("accessibilityLabel")), k.expected);
  }
  EXPECT_EQ(VLAXTimeStringForDuration(0), "0 seconds");
}

TEST_F(AlarmlineTest, AWorldClockReadsNameOffsetAndTime) {
  defineHost();
  loadBundle("Alarmline");
  Value clock = vl::makeView("VZUIDateLabel", {});
  Value time = label("10:30 PM");
  time.send("setAccessibilityValue:", "evening");
  clock.send("setDateLabel:", time);
  Value view = vl::makeView("VZUIWorldClockCellView", {});
  view.send("setNameLabel:", label("Tokyo"));
  view.send("setCombinedLabel:", label("Tomorrow, +9 hours"));
  view.send("setDigitalClock:", clock);
  Value cell = hostObject("AlarmlineWorldClockSnippetCell", {{"_clockCellView", view}});
  EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(cell.send("accessibilityLabel")), "Tokyo, Tomorrow, +9 hours, 10:30 PM");
  EXPECT_EQ(plainText(cell.send("accessibilityValue")), "evening");
  cell.object()->setVariable("_clockCellView", vl::makeView("VLView", {}));  // fails the cast
  EXPECT_EQ(plainText(cell.send("accessibilityLabel")), "");
  EXPECT_TRUE(cell.send("accessibilityValue").isNil());
}

TEST_F(AlarmlineTest, AHostWithoutTheSnippetsFailsTheGlueChecks) {
  loadBundle("Alarmline");
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Timer Assistant UI AX Bundle");
  EXPECT_FALSE(manager().failures().empty());
}

}  // namespace
