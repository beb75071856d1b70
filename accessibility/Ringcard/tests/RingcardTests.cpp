#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The activity-rings widget's controller: a ring view, three header/value
// label pairs and the locked-state label, laid out by its loadView.
class RingcardTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder controller("WZActivityTodayWidgetViewController", "VLViewController");
    for (const char* p : {"ringView", "moveTitleLabel", "moveValueLabel", "exerciseTitleLabel", "exerciseValueLabel",
                          "standTitleLabel", "standValueLabel", "deviceLockedLabel"})
      controller.property(p, "object");
    controller.property("deviceLocked", "bool", "isDeviceLocked").method("loadView", "void()", [](Call& c) -> Value {
      c.super();
      const Value view = c.self().send("view");
      Value ring = vl::makeView("VLView", makeRect(10, 10, 100, 100));
      ring.send("setIsAccessibilityElement:", true);
      ring.send("setAccessibilityLabel:", "Activity rings");
      c.self().send("setRingView:", ring);
      vl::addSubview(view, ring);
      double y = 10;
      for (const char* ring : {"move", "exercise", "stand"}) {
        const std::string name(ring);
        Value title = label(name == "move" ? "Move" : name == "exercise" ? "Exercise" : "Stand", makeRect(120, y, 100, 20));
        Value value = label(name == "move" ? "320/400 CAL" : name == "exercise" ? "12/30 MIN" : "6/12 HRS",
                            makeRect(120, y + 20, 100, 20));
        vl::addSubview(view, title);
        vl::addSubview(view, value);
        c.self().send("set" + std::string(1, char(name[0] - 32)) + name.substr(1) + "TitleLabel:", title);
        c.self().send("set" + std::string(1, char(name[0] - 32)) + name.substr(1) + "ValueLabel:", value);
        y += 40;
      }
      c.self().send("setDeviceLockedLabel:", label("Unlock to view your activity", makeRect(10, 10, 200, 20)));
      return {};
    });
    loadBundle("Ringcard");
  }
  static Value label(const std::string& text, ZRRect frame) {
    Value l = vl::makeView("VLLabel", frame);
    l.send("setText:", text);
    return l;
  }
};

TEST_F(RingcardTest, TheHostPassesEveryCheck) { EXPECT_TRUE(manager().failures().empty()); }

TEST_F(RingcardTest, UnlockedTheRingsReadAsHeaderAndValueLockedOnlyTheLockedLabel) {
  const Value controller = make("WZActivityTodayWidgetViewController");
  const Value view = controller.send("view");  // loads it
  const std::string unlocked =
      "VLView container\n"
      "  VLView \"Activity rings\" traits=none frame={10, 10, 100, 100}\n"
      "  AXRingcardHeaderValueView \"Move\" value=\"320/400 CAL\" traits=none frame={120, 10, 100, 40}\n"
      "  AXRingcardHeaderValueView \"Exercise\" value=\"12/30 MIN\" traits=none frame={120, 50, 100, 40}\n"
      "  AXRingcardHeaderValueView \"Stand\" value=\"6/12 HRS\" traits=none frame={120, 90, 100, 40}\n";
  EXPECT_EQ(testkit::dumpElementTree(view), unlocked);
  const std::vector<Value> first = arrayItems(view.send("accessibilityElements"));

  controller.send("setDeviceLocked:", true);
  EXPECT_EQ(testkit::dumpElementTree(view),
            "VLView container\n  VLLabel \"Unlock to view your activity\" traits=staticText frame={10, 10, 200, 20}\n");
  controller.send("setDeviceLocked:", false);
  EXPECT_EQ(testkit::dumpElementTree(view), unlocked);
  // The same three elements, also after locking and unlocking.
  EXPECT_EQ(arrayItems(view.send("accessibilityElements")), first);
  EXPECT_EQ(controller.send("_axMoveHeaderValueView"), first[1]);
  EXPECT_EQ(controller.send("_axStandHeaderValueView"), first[3]);
}

TEST_F(RingcardTest, APairIsMadeOnceBothOfItsLabelsExist) {
  const Value controller = make("WZActivityTodayWidgetViewController");
  const Value view = controller.send("view");
  const Value exerciseValue = controller.send("exerciseValueLabel");
  controller.send("_axSetExerciseHeaderValueView:", Value());
  controller.send("setExerciseValueLabel:", Value());
  controller.send("setRingView:", Value());
  controller.send("_accessibilityLoadAccessibilityInformation");
  auto labels = [&] {
    std::vector<std::string> out;
    for (const Value& e : arrayItems(view.send("accessibilityElements"))) out.push_back(plainText(e.send("accessibilityLabel")));
    return out;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"Move", "Stand"}));
  controller.send("setExerciseValueLabel:", exerciseValue);
  controller.send("setDeviceLocked:", false);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Move", "Exercise", "Stand"}));
  // A label swapped later is not picked up: the element keeps its own.
  controller.send("setMoveTitleLabel:", label("Calories", ZRRect{}));
  controller.send("setDeviceLocked:", false);
  EXPECT_EQ(labels().front(), "Move");
}

}  // namespace
