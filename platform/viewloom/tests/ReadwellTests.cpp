/*
 * Checks that the Readwell touch flag and the requests to ignore notifications go through shared
 * state objects, which start out off and empty.
 */
#include "platform/viewloom/Viewloom.h"

#include <gtest/gtest.h>

namespace {

using namespace ax;
using namespace vl;

class ReadwellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vl::ensureRegistered();
    vl::registerClasses(fRuntime.runtime());
  }
  ScopedRuntime fRuntime;
};

TEST_F(ReadwellTest, TouchModeAndIgnoreRequestsLiveInTheCurrentRuntime) {
  EXPECT_FALSE(_AXSReadwellTouchEnabled());
  AssistiveState::shared().readwellTouchEnabled = true;
  EXPECT_TRUE(_AXSReadwellTouchEnabled());

  // Requests pile up in call order: the second is appended after the first and doesn't replace it,
  // so the expected list has layout before screen.
  _AXIgnoreNextNotification(VLAccessibilityLayoutChangedNotification);
  _AXIgnoreNextNotification(VLAccessibilityScreenChangedNotification);
  EXPECT_EQ(AccessibilityEvents::shared().ignoreNext,
            (std::vector<VLAccessibilityNotifications>{VLAccessibilityLayoutChangedNotification,
                                                       VLAccessibilityScreenChangedNotification}));
  AccessibilityEvents::shared().clear();
  EXPECT_TRUE(AccessibilityEvents::shared().ignoreNext.empty());
}

}  // namespace
