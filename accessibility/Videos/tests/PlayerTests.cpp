#include "accessibility/Videos/tests/FakeVideosHost.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

class PlayerTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    videostest::declareVideosHost();
    loadBundle("Videos");
    fOverlay = vl::makeView("VideosPlaybackOverlayView", makeRect(0, 0, 320, 480));
    fControl = vl::makeView("VLButton", makeRect(10, 400, 44, 44));
    vl::addSubview(fOverlay, fControl);
    fPlayer = hostObject("VideosPlaybackViewController",
                         {{"_overlayView", fOverlay}, {"_overlayViewVisible", true}, {"_hostAllowsHide", true}});
  }

  bool visible() const { return fPlayer.object()->variable("_overlayViewVisible").boolValue(); }
  int64_t idleHandled() const { return fPlayer.object()->variable("_idleHandled").integerValue(); }
  bool tapStored() const { return _accessibilityBoolValueForKey(fPlayer, "AXConsumeSingleTap"); }

  // The announcements made so far, as "stop" for the layout change with the
  // stop-speech argument and the announced text otherwise.
  std::vector<std::string> announcements() {
    std::vector<std::string> out;
    for (const auto& n : events().notifications) {
      if (n.notification == vl::VLAccessibilityLayoutChangedNotification)
        out.push_back(n.argument.isEqual(vl::kAXAnnouncementTypeStopSpeech) ? "stop" : "layout");
      else if (n.notification == vl::VLAccessibilityAnnouncementNotification)
        out.push_back(n.argument.stringOr());
    }
    return out;
  }

  Value fOverlay;
  Value fControl;
  Value fPlayer;
};

TEST_F(PlayerTest, WithTheScreenReaderOnlyASingleTapHidesTheControls) {
  vl::AssistiveState::shared().readwellRunning = true;
  fPlayer.send("_overlayIdleTimerFired:", Value());
  EXPECT_EQ(idleHandled(), 1) << "the host's idle handler runs";
  EXPECT_TRUE(visible()) << "but may not hide the controls";
  EXPECT_TRUE(announcements().empty());

  fPlayer.send("_handleSingleTap:", Value());
  EXPECT_FALSE(visible());
  EXPECT_FALSE(tapStored()) << "the permission used the tap up";
  EXPECT_EQ(announcements(), (std::vector<std::string>{"stop", "Controls hidden"}));
  EXPECT_FALSE(fPlayer.send("_canHideOverlayView").boolValue()) << "the next hide request is refused";

  events().clear();
  fPlayer.send("_handleSingleTap:", Value());
  EXPECT_TRUE(visible());
  EXPECT_FALSE(tapStored()) << "a tap while the controls are hidden stores nothing";
  EXPECT_EQ(announcements(), (std::vector<std::string>{"stop", "Controls shown"}));
}

TEST_F(PlayerTest, WithoutTheScreenReaderTheHostDecidesAndChangesAreStillAnnounced) {
  fPlayer.object()->setVariable("_hostAllowsHide", false);
  EXPECT_FALSE(fPlayer.send("_canHideOverlayView").boolValue());
  fPlayer.object()->setVariable("_hostAllowsHide", true);
  EXPECT_TRUE(fPlayer.send("_canHideOverlayView").boolValue());

  fPlayer.send("_handleSingleTap:", Value());
  EXPECT_FALSE(visible());
  EXPECT_TRUE(tapStored()) << "a tap with the reader off stays stored";
  EXPECT_EQ(announcements(), (std::vector<std::string>{"stop", "Controls hidden"}));

  // Showing again and hiding with the reader on consumes that tap once.
  fPlayer.send("_showOverlayViewQuickHide:", true);
  vl::AssistiveState::shared().readwellRunning = true;
  EXPECT_TRUE(fPlayer.send("_canHideOverlayView").boolValue());
  EXPECT_FALSE(fPlayer.send("_canHideOverlayView").boolValue());

  events().clear();
  fPlayer.send("_showOverlayViewQuickHide:", true);
  EXPECT_TRUE(announcements().empty()) << "no change, no announcement";
}

TEST_F(PlayerTest, SwitchAccessOnTheControlsCancelsTheIdleTimer) {
  vl::AssistiveState::shared().switchControlRunning = true;
  const struct Case {
    const char* name;
    bool focusInside;
    bool cancelFails;
    int64_t idleHandled;
    const char* cancelledWith;
  } cases[] = {
      {"focus on a control", true, false, 0, "_accessibilitySnarfed"},
      {"cancel raises", true, true, 0, ""},
      {"focus elsewhere", false, false, 1, ""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    fPlayer.object()->setVariable("_idleHandled", int64_t{0});
    fPlayer.object()->setVariable("_cancelledWith", Value());
    fPlayer.object()->setVariable("_cancelFails", tc.cancelFails);
    fPlayer.object()->setVariable("_overlayViewVisible", true);
    Value elsewhere = vl::makeView("VLButton", {});
    vl::setFocusedElement(vl::VLAccessibilityNotificationSwitchControlIdentifier,
                          tc.focusInside ? fControl : elsewhere);
    fPlayer.send("_overlayIdleTimerFired:", Value());
    EXPECT_EQ(idleHandled(), tc.idleHandled);
    EXPECT_EQ(fPlayer.object()->variable("_cancelledWith").selectorName(), tc.cancelledWith);
    EXPECT_EQ(visible(), tc.focusInside);
  }

  // Without an overlay view the host's handler runs.
  fPlayer.object()->setVariable("_overlayView", Value());
  fPlayer.object()->setVariable("_idleHandled", int64_t{0});
  vl::setFocusedElement(vl::VLAccessibilityNotificationSwitchControlIdentifier, fControl);
  fPlayer.send("_overlayIdleTimerFired:", Value());
  EXPECT_EQ(idleHandled(), 1);
}

}  // namespace
