#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The battery widget: its controller updates one row view per device.
class ChargecardTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("JKBatteryDevice").property("parts", "uint64");
    ClassBuilder("JKChargecardRowView", "VLView")
        .property("name", "object")
        .property("glyphImage", "object")
        .variable("_percentCharge", "uint64")
        .variable("_charging", "bool");
    ClassBuilder("JKChargecardViewController", "VLViewController")
        .method("_updateRowView:withDevice:animated:", "void(object, object, bool)", [](Call& c) -> Value {
          c.arg(0).send("setName:", c.arg(1).send("isKindOfClass:", Value(Runtime::current().findClass("JKBatteryDevice"))).boolValue()
                                        ? Value("Earbuds")
                                        : Value("Phone"));
          return {};
        });
    loadBundle("Chargecard");
  }
  static Value device(uint64_t parts) {
    Value d = make("JKBatteryDevice");
    d.send("setParts:", parts);
    return d;
  }
  static Value row(uint64_t percent, bool charging) {
    Value r = vl::makeView("JKChargecardRowView", makeRect(0, 0, 320, 50));
    r.send("setGlyphImage:", make("VLImage"));
    r.object()->setVariable("_percentCharge", percent);
    r.object()->setVariable("_charging", charging);
    return r;
  }
};

TEST_F(ChargecardTest, TheHostPassesEveryCheck) { EXPECT_TRUE(manager().failures().empty()); }

TEST_F(ChargecardTest, AnEarbudRowsGlyphSaysWhichPartItShows) {
  const Value controller = make("JKChargecardViewController");
  struct Case {
    uint64_t parts;
    const char* label;
  };
  for (const Case& k : std::vector<Case>{{1, "Earbuds, Left"}, {2, "Earbuds, Right"}, {4, "Earbuds, Case"},
                                         {5, "Earbuds, Left"}, {3, "Earbuds"}, {7, "Earbuds, Case"}, {0, "Earbuds"}}) {
    SCOPED_TRACE(k.parts);
    const Value r = row(80, false);
    controller.send("_updateRowView:withDevice:animated:", r, device(k.parts), true);
    EXPECT_EQ(plainText(r.send("accessibilityLabel")), k.label);
  }
  // A device of another class names no part.
  const Value r = row(80, false);
  r.send("glyphImage").send("setAccessibilityLabel:", "stale");
  controller.send("_updateRowView:withDevice:animated:", r, make("QNObject"), false);
  EXPECT_EQ(plainText(r.send("accessibilityLabel")), "Phone");
}

TEST_F(ChargecardTest, ARowReadsItsChargeAndWhetherItIsCharging) {
  const Value charging = row(42, true);
  charging.send("setName:", "Phone");
  EXPECT_EQ(testkit::dumpElementTree(charging),
            "JKChargecardRowView \"Phone\" value=\"" + AXFormatFloatWithPercentage(0.42f, 0) +
                " charged, charging\" traits=none frame={0, 0, 320, 50}\n");
  EXPECT_EQ(plainText(row(100, false).send("accessibilityValue")), "100% charged");
  EXPECT_EQ(AXFormatFloatWithPercentage(0.42f, 0), "42%");
}

}  // namespace
