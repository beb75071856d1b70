#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Storage.h"

namespace {

using namespace ax;

// The media-sync pane's footer: each progress update shows the subviews
// named by the data source (a list of tags) and hides the others.
class MediasyncsetupTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("SyncFooterView", "VLView").method("updateProgress:dataSource:", "bool(object, object)", [](Call& c) -> Value {
      const auto shown = arrayItems(c.arg(1));
      for (const Value& sub : arrayItems(c.self().send("subviews"))) {
        bool show = false;
        for (const Value& tag : shown) show = show || tag.integerValue() == sub.send("tag").integerValue();
        sub.send("setHidden:", !show);
      }
      return true;
    });
    loadBundle("Mediasyncsetup");
    fFooter = vl::makeView("SyncFooterView", makeRect(0, 500, 320, 40));
    for (int64_t tag : {1, 2, 3}) {
      Value label = vl::makeView("VLLabel", makeRect(10, 5, 300, 30));
      label.send("setTag:", tag);
      label.send("setText:", tag == 1 ? "Syncing" : tag == 2 ? "Waiting" : "Done");
      label.send("setHidden:", true);
      vl::addSubview(fFooter, label);
    }
  }
  size_t layoutChanges() {
    size_t n = 0;
    for (const auto& posted : events().notifications)
      if (posted.notification == vl::VLAccessibilityLayoutChangedNotification) ++n;
    return n;
  }
  Value fFooter;
};

TEST_F(MediasyncsetupTest, TheHostPassesEveryCheck) { EXPECT_TRUE(manager().failures().empty()); }

TEST_F(MediasyncsetupTest, ALayoutChangeIsPostedWhenTheVisibleSubviewsChange) {
  struct Step {
    std::vector<Value> shown;
    size_t changes;  // in total after the step
  };
  const std::vector<Step> steps = {
      {{1}, 1},     // nothing was visible: always a change
      {{1}, 1},     // same subview
      {{1, 2}, 2},  // one more
      {{2, 1}, 2},  // the same set
      {{3}, 3},
      {{}, 4},      // nothing visible after: a change
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(fFooter.send("updateProgress:dataSource:", Value(), makeArray(steps[i].shown)).boolValue());
    EXPECT_EQ(layoutChanges(), steps[i].changes);
  }
  EXPECT_EQ(arrayItems(fFooter.send("accessibilityElements")), arrayItems(fFooter.send("subviews")));
}

TEST_F(MediasyncsetupTest, AnAccessibilityHitTestReachesASubviewOutsideTheFooter) {
  Value outside = vl::makeView("VLLabel", makeRect(10, -30, 100, 25));  // sticks out above the footer
  outside.send("setText:", "Cancel");
  vl::addSubview(fFooter, outside);
  const ZRPoint point{20, -10};
  EXPECT_EQ(fFooter.send("_accessibilityHitTest:withEvent:", point, Value()), outside);
  EXPECT_FALSE(_accessibilityBoolValueForKey(fFooter, "isHitTestingSyncFooterView"));  // restored
  // An ordinary touch is judged by the host alone.
  EXPECT_FALSE(fFooter.send("pointInside:withEvent:", point, Value()).boolValue());
  EXPECT_TRUE(fFooter.send("pointInside:withEvent:", ZRPoint{5, 5}, Value()).boolValue());
}

}  // namespace
