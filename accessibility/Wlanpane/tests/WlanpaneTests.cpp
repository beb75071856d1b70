#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The Wi-Fi toolkit's network list, join form and hotspot rows.
class WlanpaneTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    Protocol& cell = Runtime::current().defineProtocol("JNNetworkCell");
    cell.required = {"title", "subtitle", "secure", "bars"};
    ClassBuilder("JNAssociationStateView", "VLView").property("state", "int64");
    ClassBuilder("JNNetworkListCell", "VLTableViewCell")
        .protocol("JNNetworkCell")
        .property("title", "object")
        .property("subtitle", "object")
        .property("secure", "bool")
        .property("bars", "uint64")
        .property("personalHotspot", "bool")
        .property("associationStateView", "object");
    ClassBuilder("JNTextFieldCell", "VLView")
        .property("label", "object")
        .property("textField", "object")
        .method("awakeFromNib", "void()", [](Call&) -> Value { return {}; });
    ClassBuilder("JNHotspotDetailsView", "VLView")
        .property("batteryCharge", "uint64")
        .property("cellularProtocolString", "object")
        .property("signalBars", "uint64")
        .property("batteryView", "object");
    ClassBuilder("JNHotspotCell", "VLTableViewCell")
        .property("associationStateView", "object")
        .property("hotspotDetailsView", "object")
        .property("nameLabel", "object");
    loadBundle("Wlanpane");
  }

  static Value network(const char* title, const char* subtitle, bool secure, uint64_t bars, bool hotspot) {
    Value row = vl::makeView("JNNetworkListCell", makeRect(0, 0, 320, 44));
    row.send("setTitle:", title);
    row.send("setSubtitle:", subtitle ? Value(subtitle) : Value());
    row.send("setSecure:", secure);
    row.send("setBars:", bars);
    row.send("setPersonalHotspot:", hotspot);
    return row;
  }
};

TEST_F(WlanpaneTest, TheHostPassesEveryCheck) { EXPECT_TRUE(manager().failures().empty()); }

TEST_F(WlanpaneTest, ANetworkRowReadsItsJoiningProgressAndIsSelectedOnceConnected) {
  const Value row = network("Home", "Saved", true, 3, false);
  const Value state = vl::makeView("JNAssociationStateView", ZRRect{});
  row.send("setAssociationStateView:", state);
  struct Case {
    int64_t state;
    const char* label;
    bool selected;
  };
  for (const Case& k : std::vector<Case>{{1, "Connecting, Home, Saved, Secure network, Wi-Fi signal strength 3", false},
                                         {2, "Home, Saved, Secure network, Wi-Fi signal strength 3", true},
                                         {0, "Home, Saved, Secure network, Wi-Fi signal strength 3", false}}) {
    SCOPED_TRACE(k.state);
    state.send("setState:", k.state);
    EXPECT_EQ(plainText(row.send("accessibilityLabel")), k.label);
    EXPECT_EQ((row.send("accessibilityTraits").unsignedValue() & vl::VLAccessibilityTraitSelected) != 0, k.selected);
  }
  // An open hotspot network without a subtitle or state view.
  EXPECT_EQ(plainText(network("Phone", nullptr, false, 1, true).send("accessibilityLabel")),
            "Phone, Open network, Wi-Fi signal strength 1, Personal hotspot");
}

TEST_F(WlanpaneTest, AHotspotRowReadsSignalTechnologyAndBatteryWithoutItsBatteryIcon) {
  Value row = vl::makeView("JNHotspotCell", makeRect(0, 0, 320, 44));
  Value name = vl::makeView("VLLabel", ZRRect{});
  name.send("setText:", "Maria's phone");
  Value details = vl::makeView("JNHotspotDetailsView", ZRRect{});
  Value battery = vl::makeView("VLImageView", ZRRect{});
  battery.send("setIsAccessibilityElement:", true);
  details.send("setBatteryView:", battery);
  details.send("setSignalBars:", uint64_t{2});
  details.send("setBatteryCharge:", uint64_t{75});
  details.send("setCellularProtocolString:", "LTE");
  row.send("setNameLabel:", name);
  row.send("setHotspotDetailsView:", details);
  EXPECT_EQ(plainText(row.send("accessibilityLabel")), "Maria's phone, cellular signal strength 2, LTE, Battery 75%");
  row.send("didMoveToWindow");
  EXPECT_FALSE(battery.send("isAccessibilityElement").boolValue());
  battery.send("setIsAccessibilityElement:", true);
  row.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_FALSE(battery.send("isAccessibilityElement").boolValue());
  // Without details: zero bars and no battery.
  row.send("setHotspotDetailsView:", Value());
  EXPECT_EQ(plainText(row.send("accessibilityLabel")), "Maria's phone, cellular signal strength 0, Battery 0%");
}

TEST_F(WlanpaneTest, AJoinFormFieldReadsTheRowsLabel) {
  Value row = vl::makeView("JNTextFieldCell", makeRect(0, 0, 320, 44));
  Value label = vl::makeView("VLLabel", makeRect(0, 0, 100, 44));
  label.send("setText:", "Password");
  Value field = vl::makeView("VLControl", makeRect(100, 0, 220, 44));
  vl::addSubview(row, label);
  vl::addSubview(row, field);
  row.send("setLabel:", label);
  row.send("setTextField:", field);
  row.send("awakeFromNib");
  EXPECT_EQ(testkit::dumpElementTree(row), "VLControl \"Password\" traits=none frame={100, 0, 220, 44}\n");
  label.send("setText:", "Username");  // read when asked
  EXPECT_EQ(plainText(field.send("accessibilityLabel")), "Username");
}

}  // namespace
