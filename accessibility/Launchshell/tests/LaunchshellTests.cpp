#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The home-screen shell's quick-action menu.
class LaunchshellTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("LQUIActionViewLabel", "VLView").property("text", "object");
    ClassBuilder("LQUIActionView", "VLView")
        .variable("_titleLabel", "LQUIActionViewLabel")
        .variable("_subtitleLabel", "LQUIActionViewLabel");
    ClassBuilder("LQUIActionPlatterViewController", "VLViewController")
        .variable("_keylinesContainerView", "VLView")
        .method("loadView", "void()", [](Call& c) -> Value {
          c.super();
          const Value keylines = vl::makeView("VLView", ZRRect{});
          vl::addSubview(c.self().send("view"), keylines);
          c.selfObject()->setVariable("_keylinesContainerView", keylines);
          return {};
        });
    ClassBuilder("LQOrientationTransformWrapperView", "VLView");
    loadBundle("Launchshell");
  }
  static Value text(const char* t) {
    if (!t) return {};
    Value l = make("LQUIActionViewLabel");
    l.send("setText:", t);
    return l;
  }
};

TEST_F(LaunchshellTest, TheHostPassesEveryCheck) { EXPECT_TRUE(manager().failures().empty()); }

TEST_F(LaunchshellTest, AnActionIsAButtonAndEscapeDismissesTheMenuOnce) {
  const Value action = vl::makeView("LQUIActionView", makeRect(0, 0, 250, 50));
  action.object()->setVariable("_titleLabel", text("New Message"));
  action.object()->setVariable("_subtitleLabel", text("To Ana"));
  EXPECT_EQ(testkit::dumpElementTree(action), "LQUIActionView \"New Message, To Ana\" traits=button frame={0, 0, 250, 50}\n");
  action.object()->setVariable("_subtitleLabel", Value());
  EXPECT_EQ(plainText(action.send("accessibilityLabel")), "New Message");

  int dismissals = 0;
  Value objectSeen("unset");
  const Value token = QNNotificationCenter::defaultCenter().addObserverForName(
      "AXDismissShortcutMenu", Value(), [&](const Value& notification) {
        ++dismissals;
        objectSeen = notification.send("object");
      });
  EXPECT_TRUE(action.send("accessibilityPerformEscape").boolValue());
  EXPECT_EQ(dismissals, 1);
  EXPECT_TRUE(objectSeen.isNil());
  QNNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(LaunchshellTest, TheKeylinesAreHiddenAfterLoadingAndEachReload) {
  const Value platter = make("LQUIActionPlatterViewController");
  platter.send("view");
  const Value keylines = platter.object()->variable("_keylinesContainerView");
  EXPECT_TRUE(keylines.send("accessibilityElementsHidden").boolValue());
  keylines.send("setAccessibilityElementsHidden:", false);
  platter.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_TRUE(keylines.send("accessibilityElementsHidden").boolValue());
  EXPECT_FALSE(vl::makeView("LQOrientationTransformWrapperView", ZRRect{})
                   .send("_accessibilityIsUserInteractionEnabled")
                   .boolValue());
}

}  // namespace
