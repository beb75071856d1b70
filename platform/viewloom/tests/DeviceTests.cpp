#include "platform/viewloom/Device.h"
#include "platform/viewloom/Viewloom.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/MainBundle.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/Storage.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;
using namespace vl;

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { vl::ensureRegistered(); }
  ScopedRuntime fRuntime;
};

TEST_F(DeviceTest, ScreenAndDeviceAreOnePerRuntime) {
  Value screen = AXSafeClassFromString("VLScreen").send("mainScreen");
  EXPECT_EQ(screen.send("bounds").rectValue(), makeRect(0, 0, 390, 844));
  screen.send("setBounds:", makeRect(0, 0, 100, 200));
  EXPECT_EQ(AXSafeClassFromString("VLScreen").send("mainScreen").send("bounds").rectValue(),
            makeRect(0, 0, 100, 200));

  Value device = AXSafeClassFromString("VLDevice").send("currentDevice");
  EXPECT_EQ(device.send("userInterfaceIdiom").integerValue(), 0);
  AssistiveState::shared().devicePad = true;
  EXPECT_EQ(device.send("userInterfaceIdiom").integerValue(), 1);
}

TEST_F(DeviceTest, EventLocationComesFromTheLowLevelEvent) {
  Value low = make("VJEvent");
  low.send("setLocationInWindow:", ZRPoint{12, 34});
  Value event = make("VLEvent");
  EXPECT_TRUE(event.send("_vjEvent").isNil());
  event.send("_setVJEvent:", low);
  EXPECT_EQ(VJEventGetLocationInWindow(event.send("_vjEvent")), (ZRPoint{12, 34}));
  EXPECT_EQ(VJEventGetLocationInWindow(Value()), (ZRPoint{0, 0}));
  EXPECT_EQ(VJEventGetLocationInWindow(event), (ZRPoint{0, 0})) << "only a low-level event has a location";
}

TEST_F(DeviceTest, ResetContainerElementsDetachesOnlyOwnChildren) {
  Value view = makeView("VLView", {});
  Value other = makeView("VLView", {});
  Value own = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {view});
  Value foreign = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {other});
  _accessibilitySetRetainedValue(view, makeMutableArray({own, foreign}), kVLAccessibilityStorageKeyChildren);
  view.send("_accessibilityResetContainerElements");
  EXPECT_TRUE(own.send("accessibilityContainer").isNil());
  EXPECT_TRUE(foreign.send("accessibilityContainer").isEqual(other));
  makeView("VLView", {}).send("_accessibilityResetContainerElements");  // nothing cached: nothing to do
}

TEST_F(DeviceTest, MainBundleIdentifierAndInfo) {
  EXPECT_TRUE(mainBundleIdentifier().isNil());
  MainBundle::shared().infoDictionary[kZBBundleIdentifierKey] = "com.orvane.Leafstack";
  EXPECT_EQ(mainBundleIdentifier().stringOr(), "com.orvane.Leafstack");
  MainBundle::shared().bundleIdentifier = "com.orvane.Wareport";
  MainBundle::shared().infoDictionary[kZBBundleShortVersionStringKey] = "2.1";
  EXPECT_EQ(mainBundleIdentifier().stringOr(), "com.orvane.Wareport");
  EXPECT_EQ(mainBundleObjectForInfoDictionaryKey(kZBBundleShortVersionStringKey).stringOr(), "2.1");
  EXPECT_TRUE(mainBundleObjectForInfoDictionaryKey("missing").isNil());
}

TEST_F(DeviceTest, ToolkitStringForTheDismissRegion) {
  EXPECT_EQ(accessibilityViewloomLocalizedString("popover.view.dimiss.region").stringOr(), "Dismiss pop-up");
}

}  // namespace
