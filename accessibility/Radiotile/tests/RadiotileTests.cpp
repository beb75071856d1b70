#include "accessibility/Togglery/tests/FakeQuickdeck.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace ax;
using namespace quickdeck_test;

// The radio-toggle module of the control panel, with the module's own string
// table for the generic on and off status.
class RadiotileTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    defineToolkitHost();
    ClassBuilder button("YTUIConnectivityButtonViewController", "YTUILabeledRoundButtonViewController");
    button.cls()->setBundle(hostModuleBundle());
    auto tapping = [](ClassBuilder b) {
      b.variable("_taps", types::kInt64).variable("_lastSender", types::kObject).method("buttonTapped:", "void(object)", [](Call& c) -> Value {
        c.selfObject()->setVariable("_taps", c.selfObject()->variable("_taps").integerValue() + 1);
        c.selfObject()->setVariable("_lastSender", c.arg(0));
        return {};
      });
    };
    for (const char* cls : {"YTUIConnectivityCellularDataViewController", "YTUIConnectivityWifiViewController",
                            "YTUIConnectivityHotspotViewController", "YTUIConnectivityBeamtossViewController"})
      ClassBuilder(cls, "YTUIConnectivityButtonViewController");
    ClassBuilder airplane("YTUIConnectivityAirplaneViewController", "YTUIConnectivityButtonViewController");
    tapping(airplane);
    airplane.property("airplaneModeEnabled", "bool", "_isAirplaneModeEnabled");
    ClassBuilder bluetooth("YTUIConnectivityBluetoothViewController", "YTUIConnectivityButtonViewController");
    tapping(bluetooth);
    bluetooth.property("currentState", "int32", "_currentState")
        .method("_stateWithOverridesApplied:", "int32(int32)", [](Call& c) -> Value { return c.arg(0).integerValue(); });
    ClassBuilder("YTUIWiFiMenuModuleViewController", "YTUIMenuModuleViewController").variable("_networks", "QNArray");
    loadBundle("Togglery");
    loadBundle("Radiotile");
  }

  void TearDown() override {
    std::error_code ec;
    if (!fDir.empty()) std::filesystem::remove_all(fDir, ec);
  }

  Bundle* hostModuleBundle() {
    char pattern[] = "/tmp/radiotile-test-XXXXXX";
    fDir = mkdtemp(pattern);
    const auto bundle = fDir / "ConnectivityModule.axbundle";
    std::filesystem::create_directories(bundle / "en.lproj");
    std::ofstream(bundle / "Info.json") << R"({"identifier": "com.orvane.ConnectivityModule",
      "executable": "ConnectivityModule.so", "principalClass": "YTUIConnectivityModule"})";
    std::ofstream(bundle / "en.lproj" / "Localizable.json")
        << R"({"QUICK_DECK_STATUS_GENERIC_ON": "On", "QUICK_DECK_STATUS_GENERIC_OFF": "Off"})";
    fHostBundle = Bundle::bundleWithPath(bundle.string());
    EXPECT_FALSE(fHostBundle.isNil());
    return fHostBundle.as<Bundle>().get();
  }

  Value radio(std::string_view cls, const char* title, const char* subtitle) {
    Value controller = make(cls);
    controller.send("view");
    controller.send("setTitle:", title);
    controller.send("setSubtitle:", subtitle);
    controller.send("viewWillAppear:", false);
    return controller;
  }

  std::string text(std::string_view key) { return PluginTest::text("com.orvane.Radiotile.axbundle", key); }

  std::filesystem::path fDir;
  Value fHostBundle;
};

TEST_F(RadiotileTest, RadioButtonsReadTheirTitleWithANonGenericSubtitle) {
  EXPECT_EQ(manager().passes().back().target, "Radiotile (Quickdeck)");
  EXPECT_EQ(manager().passes().back().installed.size(), 4u);
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;

  struct Case {
    const char* cls;
    const char* subtitle;
    const char* label;
    const char* identifier;
    bool expands;
  };
  const std::vector<Case> cases = {
      {"YTUIConnectivityWifiViewController", "On", "Wi-Fi", "wifi-button", true},
      {"YTUIConnectivityWifiViewController", "HomeNet", "Wi-Fi, HomeNet", "wifi-button", true},
      {"YTUIConnectivityCellularDataViewController", "Off", "Wi-Fi", "cellular-data-button", false},
      {"YTUIConnectivityAirplaneViewController", "", "Wi-Fi", "airplane-mode-button", false},
      {"YTUIConnectivityBluetoothViewController", "Off", "Wi-Fi", "bluetooth-button", true},
      {"YTUIConnectivityHotspotViewController", "Discoverable", "Wi-Fi, Discoverable", "hotspot-button", false},
      {"YTUIConnectivityBeamtossViewController", "Contacts Only", "Wi-Fi, Contacts Only", "beamtoss-button", true},
      {"YTUIConnectivityButtonViewController", "On", "Wi-Fi", nullptr, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.cls) + " " + k.subtitle);
    Value controller = radio(k.cls, "Wi-Fi", k.subtitle);
    Value button = controller.send("button");
    EXPECT_EQ(button.send("accessibilityLabel").stringOr(), k.label);
    EXPECT_EQ(button.send("accessibilityIdentifier").stringOr(), k.identifier ? k.identifier : "");
    EXPECT_EQ(button.send("accessibilityHint").isEqual(vl::VLAccessibilityQuickdeckModuleExpandPlatterHint()), k.expands);
  }
}

TEST_F(RadiotileTest, WithoutTheHostsStatusStringsTheSubtitleIsAlwaysRead) {
  AXSafeClassFromString("YTUIConnectivityButtonViewController").classObject()->setBundle(nullptr);
  Value controller = radio("YTUIConnectivityWifiViewController", "Wi-Fi", "On");
  EXPECT_EQ(controller.send("button").send("accessibilityLabel").stringOr(), "Wi-Fi, On");
}

struct TapCase {
  const char* name;
  bool switchControl = false;
  bool readwell = false;
  bool braille = false;
  bool fullKeyboardAccess = false;
  bool keyboard = false;
  bool asks;
};

void setAssistiveState(const TapCase& k) {
  vl::AssistiveState::shared().switchControlRunning = k.switchControl;
  vl::AssistiveState::shared().readwellRunning = k.readwell;
  vl::AssistiveDevices::shared().brailleDisplayConnected = k.braille;
  vl::AssistiveDevices::shared().fullKeyboardAccessEnabled = k.fullKeyboardAccess;
  vl::AssistiveDevices::shared().bluetoothKeyboards.clear();
  if (k.keyboard) vl::AssistiveDevices::shared().bluetoothKeyboards.push_back(make("QNObject"));
}

const std::vector<TapCase> kTapCases = {
    {.name = "nothing", .asks = false},
    {.name = "switch control", .switchControl = true, .asks = true},
    {.name = "screen reader alone", .readwell = true, .fullKeyboardAccess = false, .keyboard = true, .asks = false},
    {.name = "braille display", .readwell = true, .braille = true, .asks = true},
    {.name = "braille without screen reader", .braille = true, .asks = false},
    {.name = "keyboard with full keyboard access", .fullKeyboardAccess = true, .keyboard = true, .asks = true},
    {.name = "full keyboard access, no keyboard", .fullKeyboardAccess = true, .asks = false},
};

TEST_F(RadiotileTest, AirplaneModeGoingOnAsksFirstWhileAnAssistiveDeviceUsesBluetooth) {
  for (const TapCase& k : kTapCases) {
    for (bool enabled : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (enabled ? ", airplane on" : ", airplane off"));
      setAssistiveState(k);
      Value controller = radio("YTUIConnectivityAirplaneViewController", "Airplane Mode", "");
      controller.send("setAirplaneModeEnabled:", enabled);
      Value sender = controller.send("button");
      controller.send("buttonTapped:", sender);
      const bool asked = k.asks && !enabled;
      EXPECT_EQ(controller.send("presentedViewController").isNil(), !asked);
      EXPECT_EQ(controller.object()->variable("_taps").integerValue(), asked ? 0 : 1);
    }
  }
}

TEST_F(RadiotileTest, BluetoothGoingOffAsksFirstOnlyFromStateThree) {
  for (const TapCase& k : kTapCases) {
    for (int32_t state : {1, 2, 3, 4}) {
      SCOPED_TRACE(std::string(k.name) + ", state " + std::to_string(state));
      setAssistiveState(k);
      Value controller = radio("YTUIConnectivityBluetoothViewController", "Bluetooth", "");
      controller.send("setCurrentState:", state);
      controller.send("buttonTapped:", controller.send("button"));
      const bool asked = k.asks && state == 3;
      EXPECT_EQ(controller.send("presentedViewController").isNil(), !asked);
      EXPECT_EQ(controller.object()->variable("_taps").integerValue(), asked ? 0 : 1);
    }
  }
}

TEST_F(RadiotileTest, CancelLeavesTheRadioAloneAndConfirmTapsOnceWithTheOriginalSender) {
  vl::AssistiveState::shared().switchControlRunning = true;
  for (const char* cls : {"YTUIConnectivityAirplaneViewController", "YTUIConnectivityBluetoothViewController"}) {
    SCOPED_TRACE(cls);
    const bool airplane = std::string_view(cls) == "YTUIConnectivityAirplaneViewController";
    Value controller = radio(cls, "Radio", "");
    if (!airplane) controller.send("setCurrentState:", 3);
    Value sender = controller.send("button");
    controller.send("buttonTapped:", sender);
    Value alert = controller.send("presentedViewController");
    ASSERT_TRUE(alert.isKindOfClass("VLAlertController"));
    EXPECT_EQ(alert.send("title").stringOr(),
              text(airplane ? "quick.deck.airplane.mode.enable.alert.title" : "quick.deck.bluetooth.disable.alert.title"));
    EXPECT_EQ(alert.send("message").stringOr(), text("quick.deck.bluetooth.devices.disconnect.message"));
    EXPECT_EQ(alert.send("preferredStyle").integerValue(), 1);
    const auto actions = arrayItems(alert.send("actions"));
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].send("title").stringOr(), text("quick.deck.alert.cancel"));
    EXPECT_EQ(actions[0].send("style").integerValue(), 1);
    EXPECT_EQ(actions[1].send("title").stringOr(),
              text(airplane ? "quick.deck.airplane.mode.alert.confirm" : "quick.deck.bluetooth.alert.confirm"));
    EXPECT_EQ(actions[1].send("style").integerValue(), 0);
    EXPECT_TRUE(alert.send("preferredAction").isEqual(actions[0]));

    invokeBlock(actions[0].send("handler"), {actions[0]});
    EXPECT_TRUE(controller.send("presentedViewController").isNil());
    EXPECT_EQ(controller.object()->variable("_taps").integerValue(), 0);

    invokeBlock(actions[1].send("handler"), {actions[1]});
    EXPECT_EQ(controller.object()->variable("_taps").integerValue(), 1);
    EXPECT_TRUE(controller.object()->variable("_lastSender").isEqual(sender));
  }
}

TEST_F(RadiotileTest, WiFiMenuRowsPastTheNetworkListAreNotExposed) {
  Value controller = menuModule("YTUIWiFiMenuModuleViewController",
                                {menuRow("HomeNet", ""), menuRow("Office", ""), menuRow("Searching", "")});
  controller.object()->setVariable("_networks", makeArray({Value("HomeNet"), Value("Office")}));
  const auto elements = arrayItems(controller.object()->variable("_menuItemsContainer").send("accessibilityElements"));
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_TRUE(elements[1].send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(elements[2].send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(controller.send("_accessibilityQuickdeckMenuItemAtIndexIsValid:", -1).boolValue());

  controller.object()->setVariable("_networks", Value());
  EXPECT_FALSE(elements[0].send("isAccessibilityElement").boolValue()) << "no list: no valid row";
}

}  // namespace
