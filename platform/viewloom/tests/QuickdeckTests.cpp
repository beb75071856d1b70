/*
 * Drives the Quickdeck helpers, and some toolkit behaviour next to them, through the dynamic
 * runtime: objects are made by class name, sent selectors by name, and their answers unwrapped
 * from Value. The fixture gives each test its own ScopedRuntime and registers the toolkit classes
 * before the body runs. Where a helper needs controllers, the test builds small fake classes whose
 * properties it can switch, then checks both what the helper offers and what performing it
 * changes.
 */
#include "platform/viewloom/Quickdeck.h"
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;
using namespace vl;

class QuickdeckSupportTest : public ::testing::Test {
 protected:
  // Registration has to precede the test body, because make and makeView look classes up by name.
  // The member fRuntime is already constructed when SetUp runs, so there is a runtime to register
  // into.
  void SetUp() override {
    vl::ensureRegistered();
    vl::registerClasses(fRuntime.runtime());
  }
  ScopedRuntime fRuntime;
};

TEST_F(QuickdeckSupportTest, ShownDurationsReadAsWords) {
  struct Case {
    const char* shown;
    const char* spoken;
  };
  // Groups are read from the right as seconds, minutes and hours, so "12" is seconds alone and
  // "4:05" loses its leading zero. A zero group is dropped, yet "0:00" still says "0 seconds" so
  // that something is spoken. One hour is singular. Text with a missing group, such as "4:" or
  // ":05", or with no digits, comes back unchanged.
  for (const Case& k : std::vector<Case>{{"4:05", "4 minutes, 5 seconds"},
                                         {"1:02:03", "1 hour, 2 minutes, 3 seconds"},
                                         {"12", "12 seconds"},
                                         {"0:00", "0 seconds"},
                                         {"Paused", "Paused"},
                                         {"4:", "4:"},
                                         {":05", ":05"},
                                         {"", ""}}) {
    SCOPED_TRACE(k.shown);
    EXPECT_EQ(AXLocalizeDurationTime(Value(k.shown)).stringOr(), k.spoken);
  }
  // Nil stays nil and does not turn into an empty string.
  EXPECT_TRUE(AXLocalizeDurationTime(Value()).isNil());
}

// The helpers are handed just the button. They have to find the module and its container from
// there, through the view hierarchy, since no parent and child link is set between the two
// controllers.
TEST_F(QuickdeckSupportTest, ModuleActionsFollowTheModuleAndItsContainer) {
  // The should-expand answer reads a plain property, so the test can change the module's mind
  // between calls.
  ClassBuilder("FakeModuleController", "VLViewController")
      .property("expandable", "bool")
      .method("_accessibilityQuickdeckShouldExpandContentModule", "bool()",
              [](Call& c) -> Value { return c.self().send("expandable"); });
  // Expanding and dismissing write the same property, so reading isExpanded afterwards shows which
  // of the two methods an action reached.
  ClassBuilder("FakeContainerController", "VLViewController")
      .property("expanded", "bool", "isExpanded")
      .method("expandModule", "void()", [](Call& c) -> Value { return c.self().send("setExpanded:", true); })
      .method("dismissExpandedModuleAnimated:", "void(bool)", [](Call& c) -> Value { return c.self().send("setExpanded:", false); });
  Value container = make("FakeContainerController");
  Value module = make("FakeModuleController");
  vl::addSubview(container.send("view"), module.send("view"));
  Value button = makeView("VLControl", {});
  vl::addSubview(module.send("view"), button);

  // Each call starts with a new mutable array, so actions from an earlier call can't be counted
  // again. The action objects are returned beside their names so that the caller can perform them.
  auto actionNames = [&] {
    Value actions = makeMutableArray();
    VLAccessibilityQuickdeckAttachOpenCloseCustomActionsIfNeeded(button, actions, false);
    std::vector<std::string> names;
    for (const Value& a : arrayItems(actions)) names.push_back(a.send("name").stringOr());
    return std::make_pair(names, arrayItems(actions));
  };
  // The module isn't expandable and the container isn't expanded yet, so neither an open nor a
  // close action applies.
  EXPECT_FALSE(VLAccessibilityQuickdeckElementShouldIncludeOpenModuleAction(button, false));
  EXPECT_TRUE(actionNames().first.empty());

  module.send("setExpandable:", true);
  EXPECT_TRUE(VLAccessibilityQuickdeckElementShouldIncludeOpenModuleAction(button, false));
  auto [names, actions] = actionNames();
  ASSERT_EQ(names, (std::vector<std::string>{kVLQuickdeckOpenActionName}));
  EXPECT_TRUE(actions[0].send("perform").boolValue());
  EXPECT_TRUE(container.send("isExpanded").boolValue());

  // This step builds on the expansion left by the open action above: a container that is expanded,
  // around a module that no longer asks to expand, yields the close action.
  module.send("setExpandable:", false);
  auto [closeNames, closeActions] = actionNames();
  ASSERT_EQ(closeNames, (std::vector<std::string>{kVLQuickdeckCloseActionName}));
  EXPECT_TRUE(closeActions[0].send("perform").boolValue());
  EXPECT_FALSE(container.send("isExpanded").boolValue());

  // Not a mutable array: nothing to append to.
  VLAccessibilityQuickdeckAttachOpenCloseCustomActionsIfNeeded(button, makeArray(), false);
}

TEST_F(QuickdeckSupportTest, StoredTraitsAreTheValueSetNotABlocksAnswer) {
  Value control = makeView("VLControl", {});
  EXPECT_TRUE(control.send("storedAccessibilityTraits").isNil());
  // The control is given this block, so the block captures it weakly; a strong capture could let
  // the control keep itself alive through its own block.
  control.send("_setAccessibilityTraitsBlock:", makeBlock([c = WeakRef(control.object())](const Args&) -> Value {
                 // A block that consults the stored traits must not reach itself.
                 Value stored = Value(c.lock()).send("storedAccessibilityTraits");
                 // Nil means that nothing was stored, which is the case on the first read below,
                 // so the block falls back to the button trait.
                 return stored.isNil() ? Value(VLAccessibilityTraitButton) : stored;
               }));
  EXPECT_EQ(control.send("accessibilityTraits").unsignedValue(), VLAccessibilityTraitButton);
  control.send("setAccessibilityTraits:", VLAccessibilityTraitHeader);
  EXPECT_EQ(control.send("storedAccessibilityTraits").unsignedValue(), VLAccessibilityTraitHeader);
  EXPECT_EQ(control.send("accessibilityUserDefinedTraits").unsignedValue(), VLAccessibilityTraitHeader);
  // The user-defined getter tells "never set" from "set to false". That is why both checks use
  // isNil: boolValue could not separate the two.
  EXPECT_TRUE(control.send("isAccessibilityUserDefinedElement").isNil());
  control.send("setIsAccessibilityElement:", false);
  EXPECT_FALSE(control.send("isAccessibilityUserDefinedElement").isNil());
}

TEST_F(QuickdeckSupportTest, PathsAlertsAndHashTables) {
  Value root = makeView("VLView", makeRect(100, 200, 300, 300));
  Value view = makeView("VLView", makeRect(10, 20, 50, 80));
  vl::addSubview(root, view);
  Value circle = view.send("_accessibilityCirclePathBasedOnBoundsWidth");
  // The origin adds the superview's: 100 + 10 and 200 + 20. The diameter is the width of 50, and
  // the circle starts at the view's top edge; centred on the height of 80 it would begin at 235.
  EXPECT_EQ(circle.send("bounds").rectValue(), makeRect(110, 220, 50, 50));
  // The pill is built in the view's own coordinates, from 0,0. Conversion moves the bounds to
  // 110,220 and must carry the size, corner radius and kind along.
  Value pill = AXSafeClassFromString("VLBezierPath").send("_bezierPathWithPillRect:cornerRadius:", makeRect(0, 0, 50, 80), 12.0);
  Value onScreen = VLAccessibilityConvertPathToScreenCoordinates(pill, view);
  EXPECT_EQ(onScreen.send("bounds").rectValue(), makeRect(110, 220, 50, 80));
  EXPECT_EQ(onScreen.send("cornerRadius").doubleValue(), 12.0);
  EXPECT_EQ(onScreen.send("kind").stringOr(), "pill");

  Value presenter = make("VLViewController");
  Value alert = AXSafeClassFromString("VLAlertController").send("alertControllerWithTitle:message:preferredStyle:", "T", "M", 1);
  presenter.send("presentViewController:animated:completion:", alert, true, Value());
  EXPECT_TRUE(presenter.send("presentedViewController").isEqual(alert));
  alert.send("dismissViewControllerAnimated:completion:", true, Value());
  EXPECT_TRUE(presenter.send("presentedViewController").isNil()) << "the presented one asks its presenter";

  Value table = make("QNHashTable");
  Value a = make("QNObject");
  // Adding the same object twice leaves one entry, as membership goes by object and not by call.
  table.send("addObject:", a);
  table.send("addObject:", a);
  EXPECT_EQ(table.send("count").unsignedValue(), 1u);

  // Device state is set directly on the shared host object and read back through the runtime
  // classes, which shows that both sides look at the same state.
  AssistiveDevices::shared().bluetoothKeyboards = {make("QNObject")};
  EXPECT_EQ(arrayItems(AXSafeClassFromString("AXDeviceMonitor").send("bluetoothKeyboardDevices")).size(), 1u);
  AssistiveDevices::shared().brailleDisplayConnected = true;
  EXPECT_TRUE(AXSafeClassFromString("AXReadwellServer").send("server").send("isBluetoothBrailleDisplayConnected").boolValue());
}

}  // namespace
