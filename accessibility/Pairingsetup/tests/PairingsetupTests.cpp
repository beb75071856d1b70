/*
 * Builds small host classes, loads the Pairingsetup bundle over them, then sends host selectors
 * and checks the labels, traits, alerts, notifications and host calls that come out. The host
 * stubs report through two shared fields: fHost logs the calls that reach the host, and fManager
 * is the one Bluetooth manager whose enabled flag the devices stub writes. SetUp must declare the
 * classes before it loads the bundle, since the first install pass has already happened when a
 * test body starts. Work that the bundle queues or delays runs only when a test steps it with
 * runMainQueue or advance.
 */
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/SystemUI.h"

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Pairingsetup.axbundle";

// The Bluetooth pane: the devices list controller (a settings list
// controller), the platform's Bluetooth manager, the pairing request, the
// earbud fit test and the device rows.
class PairingsetupTest : public testkit::PluginTest {
 protected:
  // The order matters: host classes first, then the manager instance, and the bundle last, so that
  // its categories find their target classes when they install.
  void SetUp() override {
    // sharedInstance reads fManager when it is called, not when the class is built, so it returns
    // the object that is made further down.
    ClassBuilder("ZPDBluetoothManager")
        .property("enabled", "bool")
        .classMethod("sharedInstance", "object()", [this](Call&) -> Value { return fManager; });
    // The log entry is how the cancel test sees that the list was asked to reload.
    ClassBuilder("KZListController", "VLViewController").method("reloadSpecifiers", "void()", [this](Call&) -> Value {
      fHost.push_back("reloadSpecifiers");
      return {};
    });
    // The stub logs the request and also writes it to the manager. An empty fHost therefore means
    // that the call was held back before the host, and a changed enabled flag means that it got
    // through.
    ClassBuilder("ZPDDevicesController", "KZListController")
        .method("setBluetoothEnabled:specifier:", "void(object, object)", [this](Call& c) -> Value {
          fHost.push_back(std::string("setBluetoothEnabled ") + (c.arg(0).boolValue() ? "YES " : "NO ") +
                          c.arg(1).stringOr());
          fManager.send("setEnabled:", c.arg(0).boolValue());
          return {};
        });
    // show does nothing here, so an announcement that follows it can come only from the category.
    ClassBuilder("ZPDSPPairingRequest").variable("_alert", "VLAlertController").method("show", "void()", [](Call&) -> Value {
      return {};
    });
    ClassBuilder("QYTrayButton", "VLButton");
    ClassBuilder("QYTemplateLabel", "VLLabel");
    ClassBuilder("QYHeaderView", "VLView").property("headerLabel", "object");
    ClassBuilder("QYWelcomeController", "VLViewController")
        .property("headerView", "object")
        .property("contentView", "object");
    ClassBuilder b("ZPDFitTestController", "VLViewController");
    b.variable("_playButton", "QYTrayButton")
        .variable("_testActive", "bool")
        .variable("_budsInEar", "bool")
        .variable("_leftBudResultLabel", "VLLabel")
        .variable("_rightBudResultLabel", "VLLabel")
        .variable("_fitTestController", "QYWelcomeController")
        .method("viewWillAppear", "void()", [](Call&) -> Value { return {}; });
    // The first two letters tell the selectors apart because sealValueChanged: also starts with
    // 's'. Only startFitTest matches "st" and takes no argument; the other two get one object.
    for (const char* selector : {"startFitTest", "inEarStatusChanged:", "sealValueChanged:"})
      b.method(selector, selector[0] == 's' && selector[1] == 't' ? "void()" : "void(object)", [](Call&) -> Value { return {}; });
    ClassBuilder("BTTableCell", "VLTableViewCell").variable("_spinner", "VLActivityIndicatorView");
    ClassBuilder("BTTableSharingCell", "VLTableViewCell");
    fManager = make("ZPDBluetoothManager");
    // Bluetooth starts on, so a request to switch it off is a real change.
    fManager.send("setEnabled:", true);
    loadBundle("Pairingsetup");
  }

  // Expected strings are looked up in the bundle's own tables, so a wording change there needs no
  // edit here. The fit test strings live in another table and must name it.
  std::string text(std::string_view key, std::string_view table = "Accessibility") {
    return PluginTest::text(kBundle, key, table);
  }

  // Shared by the stubs and the test bodies; setting enabled on it changes what the code under
  // test sees.
  Value fManager;
  // Host calls in the order they arrived, as "setBluetoothEnabled NO bt" or "reloadSpecifiers".
  // Tests clear it before the step they measure.
  std::vector<std::string> fHost;
};

// Loading installs three categories at once; the two for device rows follow only after the main
// queue has run. Their exact names and order are part of the check.
TEST_F(PairingsetupTest, DeviceRowCategoriesArriveInASecondPass) {
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].installed,
            (std::vector<std::string>{"ZPDDevicesControllerAccessibility", "ZPDSPPairingRequestAccessibility",
                                      "ZPDFitTestControllerAccessibility"}));
  runMainQueue();
  ASSERT_EQ(manager().passes().size(), 2u);
  EXPECT_EQ(manager().passes()[1].installed,
            (std::vector<std::string>{"BTTableCellAccessibility", "BTTableSharingCellAccessibility"}));
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;
  // The two checks together require an empty array, as opposed to nil.
  EXPECT_TRUE(arrayItems(AXSafeClassFromString("AXPairingsetupGlue").send("accessibilityBundles")).empty());
  EXPECT_FALSE(AXSafeClassFromString("AXPairingsetupGlue").send("accessibilityBundles").isNil());

  Value cell = vl::makeView("BTTableCell", {});
  Value spinner = vl::makeView("VLActivityIndicatorView", {});
  cell.object()->setVariable("_spinner", spinner);
  // The row's own value gives way to the connecting text while the spinner animates and comes back
  // once it stops, so the override must not overwrite the stored value.
  cell.send("setAccessibilityValue:", "Not connected");
  spinner.send("startAnimating");
  EXPECT_EQ(cell.send("accessibilityValue").stringOr(), text("connecting"));
  spinner.send("stopAnimating");
  EXPECT_EQ(cell.send("accessibilityValue").stringOr(), "Not connected");

  Value sharing = vl::makeView("BTTableSharingCell", {});
  // The starting traits hold one that must be removed and one that must survive: NotEnabled goes,
  // StaticText stays and Button is added.
  sharing.send("setAccessibilityTraits:", vl::VLAccessibilityTraitNotEnabled | vl::VLAccessibilityTraitStaticText);
  EXPECT_EQ(sharing.send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitStaticText);
  EXPECT_EQ(sharing.send("accessibilityHint").stringOr(), text("bluetooth.sharing.item.hint"));
}

// The question depends on pairs of conditions: keyboard access counts only with a keyboard
// attached, and braille only with the screen reader running, while switch control is enough alone.
TEST_F(PairingsetupTest, SwitchingOffAsksFirstWhileAssistiveDevicesNeedBluetooth) {
  struct Case {
    const char* name;
    bool fka, keyboard, readwell, braille, switchControl;
    bool asks;
  };
  // Each row lists the five states in field order, then whether an alert is expected. The third
  // row, for example, has keyboard access and a keyboard, so it asks; the fourth drops the
  // keyboard and does not.
  const std::vector<Case> cases = {
      {"nothing", false, false, false, false, false, false},
      {"switch control", false, false, false, false, true, true},
      {"keyboard access with a keyboard", true, true, false, false, false, true},
      {"keyboard access without keyboards", true, false, false, false, false, false},
      {"screen reader with braille", false, false, true, true, false, true},
      {"braille without the screen reader", false, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& devices = vl::AssistiveDevices::shared();
    devices.fullKeyboardAccessEnabled = c.fka;
    // A single plain object is enough to make the keyboard list non-empty.
    devices.bluetoothKeyboards = c.keyboard ? std::vector<Value>{make("QNObject")} : std::vector<Value>{};
    devices.brailleDisplayConnected = c.braille;
    vl::AssistiveState::shared().readwellRunning = c.readwell;
    vl::AssistiveState::shared().switchControlRunning = c.switchControl;
    // A case that does not ask lets the stub switch the manager off. Without this reset the next
    // case would start with Bluetooth off, where no question is asked.
    fManager.send("setEnabled:", true);
    fHost.clear();
    Value controller = make("ZPDDevicesController");
    controller.send("setBluetoothEnabled:specifier:", false, "bt");
    // Asking and reaching the host exclude each other: when an alert is up the log must still be
    // empty, and when none is up the host call must have gone through.
    EXPECT_EQ(!controller.send("presentedViewController").isNil(), c.asks);
    EXPECT_EQ(fHost.empty(), c.asks);
    controller.send("dismissViewControllerAnimated:completion:", false, Value());
  }

  // Switching on, or off when already off, never asks.
  fHost.clear();
  Value controller = make("ZPDDevicesController");
  controller.send("setBluetoothEnabled:specifier:", true, "bt");
  // The request just before switched the manager on through the stub, so it is set back to off
  // here to make the next request one that changes nothing.
  fManager.send("setEnabled:", false);
  controller.send("setBluetoothEnabled:specifier:", false, "bt");
  EXPECT_EQ(fHost, (std::vector<std::string>{"setBluetoothEnabled YES bt", "setBluetoothEnabled NO bt"}));
  EXPECT_TRUE(controller.send("presentedViewController").isNil());
}

// Runs the same alert twice, once for each answer, with switch control as the reason for asking.
TEST_F(PairingsetupTest, CancelKeepsBluetoothOnAndConfirmSwitchesItOffOnce) {
  vl::AssistiveState::shared().switchControlRunning = true;
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    fHost.clear();
    fManager.send("setEnabled:", true);
    Value controller = make("ZPDDevicesController");
    controller.send("setBluetoothEnabled:specifier:", false, "bt");
    Value alert = controller.send("presentedViewController");
    // Stops here if no alert came up, because the checks below read its text and actions.
    ASSERT_TRUE(alert.isKindOfClass("VLAlertController"));
    EXPECT_EQ(alert.send("title").stringOr(), text("bluetooth.disable.alert.title"));
    EXPECT_EQ(alert.send("message").stringOr(), text("bluetooth.disable.alert.message"));
    EXPECT_EQ(alert.send("preferredStyle").integerValue(), 1);
    const auto actions = arrayItems(alert.send("actions"));
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].send("title").stringOr(), text("alert.cancel"));
    EXPECT_EQ(actions[1].send("title").stringOr(), text("bluetooth.alert.confirm"));
    // Neither answer is marked as the preferred one.
    EXPECT_TRUE(alert.send("preferredAction").isNil());
    // Tapping an action dismisses the alert, then runs the action.
    const Value action = actions[confirm ? 1 : 0];
    alert.send("dismissViewControllerAnimated:completion:", true, Value());
    invokeBlock(action.send("handler"), {action});
    // The whole log is compared, so confirming must reach the host exactly once without asking
    // again, and cancelling must cause a reload and no switch call.
    EXPECT_EQ(fHost, confirm ? std::vector<std::string>{"setBluetoothEnabled NO bt"}
                             : std::vector<std::string>{"reloadSpecifiers"});
    EXPECT_EQ(fManager.send("enabled").boolValue(), !confirm);
  }
}

TEST_F(PairingsetupTest, PairingRequestIsAnnouncedHalfASecondAfterItShows) {
  Value alert = AXSafeClassFromString("VLAlertController")
                    .send("alertControllerWithTitle:message:preferredStyle:", "Pair", "Code 123456", int64_t{1});
  // The alert is put into _alert directly, since the stubbed show does not create one.
  Value request = hostObject("ZPDSPPairingRequest", {{"_alert", alert}});
  request.send("show");
  // 0.4 s falls short of the 0.5 s delay and the further 0.1 s reaches it, so the two checks
  // bracket the moment of the announcement.
  advance(0.4);
  EXPECT_TRUE(events().notifications.empty());
  advance(0.1);
  ASSERT_EQ(events().notifications.size(), 1u);
  // The message is spoken and not the title, "Pair".
  EXPECT_EQ(events().notifications[0].argument.stringOr(), "Code 123456");
}

TEST_F(PairingsetupTest, FitTestButtonResultsAndFocus) {
  // The focus target sits three steps deep: the controller's _fitTestController holds the header
  // view, which holds this label. All of these links must be set for the header to be found.
  Value header = vl::makeView("QYTemplateLabel", {});
  header.send("setText:", "fit test");
  Value headerView = vl::makeView("QYHeaderView", {});
  headerView.send("setHeaderLabel:", header);
  Value welcome = make("QYWelcomeController");
  Value content = vl::makeView("VLView", {});
  welcome.send("setHeaderView:", headerView);
  welcome.send("setContentView:", content);
  Value left = vl::makeView("VLLabel", {});
  left.send("setText:", "Good seal");
  Value right = vl::makeView("VLLabel", {});
  right.send("setText:", "Try another size");
  Value play = vl::makeView("QYTrayButton", {});
  Value controller = hostObject("ZPDFitTestController", {{"_playButton", play},
                                                         {"_leftBudResultLabel", left},
                                                         {"_rightBudResultLabel", right},
                                                         {"_fitTestController", welcome}});
  controller.send("viewWillAppear");
  // No bud is in the ear and no test is active yet, so the button reads as play and is not
  // enabled.
  EXPECT_EQ(play.send("accessibilityLabel").stringOr(), text("fit.test.button.play", "Accessibility-k417"));
  EXPECT_EQ(play.send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitNotEnabled);
  // The flags change without another viewWillAppear, so label and traits have to be worked out on
  // each query and not fixed when the view appears.
  controller.object()->setVariable("_budsInEar", true);
  controller.object()->setVariable("_testActive", true);
  EXPECT_EQ(play.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  EXPECT_EQ(play.send("accessibilityLabel").stringOr(), text("fit.test.button.in.progress", "Accessibility-k417"));
  // The content view becomes one element whose label joins each side's name with its result, left
  // before right.
  EXPECT_TRUE(content.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(content.send("accessibilityLabel").stringOr(),
            text("left.earpetal", "Accessibility-k417") + ", Good seal, " + text("right.earpetal", "Accessibility-k417") +
                ", Try another size");

  struct Step {
    const char* selector;
    bool testActive, budsInEar;
    const char* focus;  // "header", "play"
  };
  // The button gets focus in just one of these rows: after an in-ear change with both buds in and
  // no test active. With the buds out, or after the other two selectors, focus goes to the header.
  for (const Step& s : std::vector<Step>{{"startFitTest", true, true, "header"},
                                         {"inEarStatusChanged:", false, false, "header"},
                                         {"inEarStatusChanged:", false, true, "play"},
                                         {"sealValueChanged:", false, true, "header"}}) {
    SCOPED_TRACE(s.selector);
    // The stubs do not touch these variables, so each step sets the state that the host would have
    // reached by then.
    controller.object()->setVariable("_testActive", s.testActive);
    controller.object()->setVariable("_budsInEar", s.budsInEar);
    events().clear();
    // A trailing colon means that the selector takes an argument, so a nil one is passed.
    if (std::string_view(s.selector).back() == ':') controller.send(s.selector, Value());
    else controller.send(s.selector);
    ASSERT_EQ(events().notifications.size(), 1u);
    EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityScreenChangedNotification);
    EXPECT_TRUE(events().notifications[0].argument.isEqual(std::string_view(s.focus) == "header" ? header : play));
  }
  // A header that already has focus is read out instead.
  vl::setFocusedElement(vl::VLAccessibilityNotificationReadwellIdentifier, header);
  events().clear();
  // The same selector moved focus to the header in the last step above. With focus already there
  // it must post nothing and speak the header's text once.
  controller.send("sealValueChanged:", Value());
  EXPECT_TRUE(events().notifications.empty());
  EXPECT_EQ(events().speech, std::vector<std::string>{"fit test"});
}

}  // namespace
