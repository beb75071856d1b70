#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The upcoming-events widget's views (a module-qualified host).
class QueueaheadTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("Queueahead.VibrantLabel", "VLLabel");
    ClassBuilder("Queueahead.GutterizedEventTrailingView", "VLView");
    ClassBuilder("Queueahead.MapView", "VLView");
    ClassBuilder("Queueahead.LargeEventView", "VLView").variable("_layouts", "int64").method("layoutSubviews", "void()", [](Call& c) -> Value {
      c.selfObject()->setVariable("_layouts", c.selfObject()->variable("_layouts").integerValue() + 1);
      return {};
    });
    ClassBuilder("Queueahead.LargeReminderView", "VLView");
    loadBundle("Queueahead");
  }
  static Value label(const Value& parent, const char* text, ZRRect frame, const char* cls = "Queueahead.VibrantLabel") {
    Value l = vl::makeView(cls, frame);
    l.send("setText:", text);
    vl::addSubview(parent, l);
    return l;
  }
};

TEST_F(QueueaheadTest, TheHostPassesEveryCheck) { EXPECT_TRUE(manager().failures().empty()); }

TEST_F(QueueaheadTest, AnEventsLabelsAreReadInOnScreenOrderNotTreeOrder) {
  const Value trailing = vl::makeView("Queueahead.GutterizedEventTrailingView", makeRect(0, 0, 300, 60));
  label(trailing, "Room 4", makeRect(0, 30, 100, 20));  // below the other two
  const Value group = vl::makeView("VLView", makeRect(80, 0, 200, 20));
  vl::addSubview(trailing, group);
  label(group, "Team sync", makeRect(0, 0, 100, 20));   // right of the time
  label(trailing, "10:00 AM", makeRect(0, 0, 70, 20), "VLLabel");
  vl::addSubview(trailing, vl::makeView("VLImageView", makeRect(0, 0, 10, 10)));  // not a label
  EXPECT_EQ(testkit::dumpElementTree(trailing),
            "Queueahead.GutterizedEventTrailingView \"10:00 AM, Team sync, Room 4\" traits=none frame={0, 0, 300, 60}\n");
}

TEST_F(QueueaheadTest, RemindersAndMapsReadTheirWordingAndHints) {
  const Value reminder = vl::makeView("Queueahead.LargeReminderView", makeRect(0, 0, 300, 60));
  EXPECT_EQ(plainText(reminder.send("accessibilityLabel")), "Reminder");
  label(reminder, "Today", makeRect(0, 20, 100, 20));
  label(reminder, "Buy milk", makeRect(0, 0, 100, 20));
  EXPECT_EQ(testkit::dumpElementTree(reminder), "Queueahead.LargeReminderView \"Reminder, Buy milk, Today\" hint=\"" +
                                                    text("com.orvane.Queueahead.axbundle", "reminder.hint") +
                                                    "\" traits=none frame={0, 0, 300, 60}\n");
  const Value map = vl::makeView("Queueahead.MapView", makeRect(0, 0, 100, 100));
  EXPECT_TRUE(map.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(plainText(map.send("accessibilityHint")), "Double tap to show the location on a map.");
}

TEST_F(QueueaheadTest, ALargeEventAnnouncesALayoutChangeAfterEachLayoutPass) {
  const Value event = vl::makeView("Queueahead.LargeEventView", makeRect(0, 0, 300, 100));
  event.send("layoutSubviews");
  event.send("layoutSubviews");
  EXPECT_EQ(event.object()->variable("_layouts").integerValue(), 2);
  ASSERT_EQ(events().notifications.size(), 2u);
  for (const auto& posted : events().notifications) {
    EXPECT_EQ(posted.notification, vl::VLAccessibilityLayoutChangedNotification);
    EXPECT_TRUE(posted.argument.isNil());
  }
}

}  // namespace
