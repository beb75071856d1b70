#include "accessibility/common/testing/PluginTest.h"

#include "platform/viewloom/SystemUI.h"

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Signinpane.axbundle";

// The login window of a shared device: user grid and table, class list, pane
// headers, privacy notice, managed-devices notice, account sign-in form and
// the passcode screen.
class SigninpaneTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("NHWUserGridViewCell", "VLView").variable("mNameLabel", "VLLabel");
    ClassBuilder("_VLGlintyStringView", "VLView");
    ClassBuilder("NHWClassTableViewCell", "VLTableViewCell");
    ClassBuilder("NHWUserTableViewCell", "VLTableViewCell");
    auto pressed = [this](const char* name) {
      return [this, name](Call&) -> Value {
        fHost.push_back(name);
        return {};
      };
    };
    ClassBuilder("NHWClassTableViewController", "VLViewController")
        .method("footerButtonPressed:", "void(object)", pressed("footer"))
        .method("viewDidLoad", "void()", [](Call&) -> Value { return {}; });
    ClassBuilder("NHWUserGridViewController", "VLViewController").method("vibrantButtonPressed:", "void(object)", pressed("vibrant"));
    ClassBuilder("NHWManagedDevicesNavigationController", "VLViewController")
        .method("doneButtonPressed:", "void(object)", pressed("done"));
    ClassBuilder("NHWUserLoginPasswordViewController", "VLViewController");
    ClassBuilder("NHWPasscodeView", "VLView").property("passCodeView", "object");
    ClassBuilder("LQUIPasscodeLockViewWithKeypad", "VLView").property("numberPad", "object").method(
        "_numberPad", "object()", [](Call& c) -> Value { return c.self().send("numberPad"); });
    ClassBuilder("NHWPaneHeaderView", "VLView").variable("mTitleLabel", "VLLabel");
    ClassBuilder("NHWOrvaneIDSignInViewController", "VLViewController").property("usernameCell", "object");
    ClassBuilder("NHWPrivacyView", "VLView")
        .variable("_moreInfoButton", "VLButton")
        .method("setButtonTitle:", "void(object)", [](Call& c) -> Value {
          c.selfObject()->variable("_moreInfoButton").send("setTitle:forState:", c.arg(0), uint64_t{0});
          return {};
        });
    ClassBuilder("NHWManagedDevicesView", "VLView").variable("_titleLabel", "VLLabel").variable("_textView", "VLTextView");
    ClassBuilder("NHWManagedDevicesViewController", "VLViewController")
        .variable("_managedDevicesView", "NHWManagedDevicesView");
    loadBundle("Signinpane");
  }

  std::string text(std::string_view key) { return PluginTest::text(kBundle, key); }
  static Value label(const char* text) {
    Value l = vl::makeView("VLLabel", {});
    l.send("setText:", text);
    return l;
  }
  Value app() { return AXSafeClassFromString("VLApplication").send("sharedApplication"); }

  std::vector<std::string> fHost;
};

TEST_F(SigninpaneTest, UsersAndClassesAreButtonsThatNeverReadAsSelected) {
  EXPECT_EQ(manager().passes().at(0).target, "Signinpane");
  EXPECT_EQ(manager().passes().at(0).installed.size(), 13u);
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;

  Value tile = hostObject("NHWUserGridViewCell", {{"mNameLabel", label("Amara Osei")}});
  EXPECT_TRUE(tile.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(tile.send("accessibilityLabel").stringOr(), "Amara Osei");
  EXPECT_EQ(tile.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  EXPECT_EQ(tile.send("accessibilityHint").stringOr(), text("login.cell.hint"));
  Value unlabelled = hostObject("NHWUserGridViewCell", {{"mNameLabel", vl::makeView("VLView", {})}});
  EXPECT_TRUE(unlabelled.send("accessibilityLabel").isNil());

  struct Row {
    const char* cls;
    const char* hint;
  };
  for (const Row& r : std::vector<Row>{{"NHWClassTableViewCell", "class.select.cell.hint"},
                                       {"NHWUserTableViewCell", "login.cell.hint"}}) {
    SCOPED_TRACE(r.cls);
    Value row = vl::makeView(r.cls, {});
    row.send("setAccessibilityTraits:", vl::VLAccessibilityTraitSelected | vl::VLAccessibilityTraitStaticText);
    EXPECT_EQ(row.send("accessibilityTraits").unsignedValue(),
              vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitStaticText);
    EXPECT_EQ(row.send("accessibilityHint").stringOr(), text(r.hint));
  }
  EXPECT_EQ(vl::makeView("_VLGlintyStringView", {}).send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitButton);
}

TEST_F(SigninpaneTest, ClassListHeaderAndEscapeGestures) {
  for (int labels : {1, 2}) {
    SCOPED_TRACE(labels);
    Value list = make("NHWClassTableViewController");
    Value first = label("Choose your class");
    vl::addSubview(list.send("view"), first);
    if (labels == 2) vl::addSubview(list.send("view"), label("Period 2"));
    list.send("viewDidLoad");
    EXPECT_EQ((first.send("accessibilityTraits").unsignedValue() & vl::VLAccessibilityTraitHeader) != 0, labels == 1);
  }

  EXPECT_TRUE(make("NHWClassTableViewController").send("accessibilityPerformEscape").boolValue());
  EXPECT_TRUE(make("NHWUserGridViewController").send("accessibilityPerformEscape").boolValue());
  EXPECT_TRUE(make("NHWManagedDevicesNavigationController").send("accessibilityPerformEscape").boolValue());
  EXPECT_EQ(fHost, (std::vector<std::string>{"footer", "vibrant", "done"}));

  // A failing press leaves the escape to the host (NO here).
  ClassBuilder("BrokenList", "NHWClassTableViewController");
  ClassBuilder("BrokenList").method("footerButtonPressed:", "void(object)", [](Call&) -> Value { throw Exception("gone"); });
  EXPECT_FALSE(make("BrokenList").send("accessibilityPerformEscape").boolValue());
  ClassBuilder("BrokenNavigation", "NHWManagedDevicesNavigationController")
      .method("doneButtonPressed:", "void(object)", [](Call&) -> Value { throw Exception("gone"); });
  EXPECT_FALSE(make("BrokenNavigation").send("accessibilityPerformEscape").boolValue());
}

TEST_F(SigninpaneTest, PasscodePadIsTheSoftwareKeyboardAndTheKeyboardCountsOnlyInsideIt) {
  Value window = vl::makeView("VLWindow", makeRect(0, 0, 1024, 768));
  app().send("_accessibilitySetMainWindow:", window);
  Value root = make("VLViewController");
  window.send("setRootViewController:", root);
  Value other = make("VLViewController");
  Value login = make("NHWUserLoginPasswordViewController");
  root.send("addChildViewController:", other);
  root.send("addChildViewController:", login);
  Value passcode = vl::makeView("NHWPasscodeView", makeRect(0, 0, 400, 500));
  vl::addSubview(window, login.send("view"));
  vl::addSubview(login.send("view"), vl::makeView("VLView", {}));
  vl::addSubview(login.send("view"), passcode);
  Value lock = vl::makeView("LQUIPasscodeLockViewWithKeypad", {});
  Value pad = vl::makeView("VLView", makeRect(0, 200, 400, 300));
  lock.send("setNumberPad:", pad);
  vl::addSubview(passcode, lock);
  vl::addSubview(lock, pad);
  passcode.send("setPassCodeView:", lock);

  EXPECT_TRUE(app().send("_accessibilitySoftwareMimicKeyboard").isEqual(pad));
  pad.send("setHidden:", true);
  EXPECT_TRUE(app().send("_accessibilitySoftwareMimicKeyboard").isNil());
  pad.send("setHidden:", false);

  Value keyboard = vl::makeView("VLKeyboard", {});
  vl::setActiveKeyboard(keyboard);
  vl::addSubview(passcode, keyboard);
  EXPECT_TRUE(app().send("_accessibilityActiveKeyboard").isEqual(keyboard));
  passcode.send("setHidden:", true);
  EXPECT_TRUE(app().send("_accessibilityActiveKeyboard").isNil());
  passcode.send("setHidden:", false);
  vl::addSubview(login.send("view"), keyboard);  // outside the passcode view
  EXPECT_TRUE(app().send("_accessibilityActiveKeyboard").isNil());
  Value otherWindow = vl::makeView("VLWindow", {});
  Value otherPasscode = vl::makeView("NHWPasscodeView", {});
  vl::addSubview(otherWindow, otherPasscode);
  vl::addSubview(otherPasscode, keyboard);  // in another window
  EXPECT_TRUE(app().send("_accessibilityActiveKeyboard").isNil());
  vl::setActiveKeyboard(Value());
}

TEST_F(SigninpaneTest, HeadersSignInFieldPrivacyAndManagedDevices) {
  Value header = hostObject("NHWPaneHeaderView", {{"mTitleLabel", label("Sign In")}});
  header.send("didMoveToWindow");
  EXPECT_EQ(header.safeValueForKey("mTitleLabel").send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitStaticText | vl::VLAccessibilityTraitHeader);

  Value cell = vl::makeView("VLTableViewCell", {});
  cell.send("textLabel").send("setText:", "Account ID");
  Value field = vl::makeView("VLTextField", {});
  cell.send("setEditableTextField:", field);
  Value form = make("NHWOrvaneIDSignInViewController");
  form.send("setUsernameCell:", cell);
  Value plainCell = vl::makeView("VLTableViewCell", {});
  EXPECT_FALSE(plainCell.send("_accessibilityIgnoreInternalLabels").boolValue());
  form.send("_accessibilityLoadAccessibilityInformation");
  cell.send("didMoveToWindow");
  EXPECT_EQ(field.send("accessibilityLabel").stringOr(), "Account ID");
  EXPECT_TRUE(cell.send("_accessibilityIgnoreInternalLabels").boolValue());

  Value privacy = hostObject("NHWPrivacyView", {{"_moreInfoButton", vl::makeView("VLButton", {})}});
  privacy.send("_accessibilityLoadAccessibilityInformation");
  privacy.send("setButtonTitle:", "More…");
  EXPECT_EQ(privacy.safeValueForKey("_moreInfoButton").send("accessibilityLabel").stringOr(), text("learn.more.label"));

  Value devices = vl::makeView("NHWManagedDevicesView", {});
  Value title = label("This device is managed");
  Value notice = vl::makeView("VLTextView", {});
  devices.object()->setVariable("_titleLabel", title);
  devices.object()->setVariable("_textView", notice);
  Value managed = hostObject("NHWManagedDevicesViewController", {{"_managedDevicesView", devices}});
  managed.send("viewDidLoad");
  EXPECT_TRUE(managed.send("view").send("accessibilityElements").isEqual(makeArray({title, notice})));
  EXPECT_NE(title.send("accessibilityTraits").unsignedValue() & vl::VLAccessibilityTraitHeader, 0u);
  EXPECT_EQ(notice.send("accessibilityTraits").unsignedValue() & vl::kAXTextEntryTrait, 0u);
}

}  // namespace
