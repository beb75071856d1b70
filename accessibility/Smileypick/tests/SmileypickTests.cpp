#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

namespace {

using namespace ax;

// The emoji framework's overlay: it keeps the anchor rectangle as its boxed
// "_overlayRect" and dismisses itself on request.
class SmileypickTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("QPFEmojiToken").property("string", "object");
    ClassBuilder("QPKEmojiTokenList").property("emojiTokenArray", "QNArray");
    ClassBuilder("QPKOverlayView", "VLView")
        .variable("_overlayRect", "QNValue")
        .variable("_dismissed", types::kBool)
        .method("initWithView:anchorRect:emojiTokenList:selectionHandler:", "object(object, struct ZRRect, object, block)", [](Call& c) -> Value {
          Value self = c.self().send("initWithFrame:", c.arg(1));
          self.object()->setVariable("_overlayRect", c.arg(1));
          return self;
        })
        .method("setView:anchorRect:", "void(object, struct ZRRect)", [](Call& c) -> Value {
          c.selfObject()->setVariable("_overlayRect", c.arg(1));
          return {};
        })
        .method("dismiss", "void()", [](Call& c) -> Value {
          c.selfObject()->setVariable("_dismissed", true);
          return {};
        });
    loadBundle("Smileypick");
  }

  Value tokenList(std::vector<const char*> strings) {
    std::vector<Value> tokens;
    for (const char* s : strings) {
      Value token = make("QPFEmojiToken");
      token.send("setString:", s);
      tokens.push_back(token);
    }
    Value list = make("QPKEmojiTokenList");
    list.send("setEmojiTokenArray:", makeArray(tokens));
    return list;
  }

  Value overlay(const Value& list, ZRRect anchor, std::string_view cls = "QPKOverlayView") {
    Value text = vl::makeView("VLView", {});
    return alloc(cls).send("initWithView:anchorRect:emojiTokenList:selectionHandler:", text, anchor,
                                        list, makeBlock([](const Args&) -> Value { return {}; }));
  }
};

TEST_F(SmileypickTest, TokensBecomeButtonsAtFixedPositionsInAModalGroup) {
  Value view = overlay(tokenList({"😀", "😂", "🥲"}), makeRect(100, 50, 200, 55));
  EXPECT_EQ(testkit::dumpElementTree(view),
            "QPKOverlayView container=semanticGroup modal\n"
            "  QPKEmojiOverlayElement \"😀\" traits=button frame={114, 56, 36, 43}\n"
            "  QPKEmojiOverlayElement \"😂\" traits=button frame={154, 56, 36, 43}\n"
            "  QPKEmojiOverlayElement \"🥲\" traits=button frame={194, 56, 36, 43}\n");
  const auto elements = arrayItems(view.send("accessibilityElements"));
  ASSERT_EQ(elements.size(), 3u);
  for (uint64_t i = 0; i < elements.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(elements[i].send("accessibilityRowRange").rangeValue(), (QNRange{i, 3}));
    EXPECT_TRUE(elements[i].send("accessibilityContainer").isEqual(view));
  }
  EXPECT_FALSE(view.send("isAccessibilityElement").boolValue());
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityScreenChangedNotification);
  EXPECT_TRUE(events().notifications[0].argument.isEqual(elements[0]));
}

TEST_F(SmileypickTest, MovingTheOverlayMovesTheSameElements) {
  Value view = overlay(tokenList({"😀", "😂"}), makeRect(100, 50, 200, 55));
  const auto before = arrayItems(view.send("accessibilityElements"));
  events().clear();
  view.send("setView:anchorRect:", vl::makeView("VLView", {}), makeRect(0, 300, 200, 55));
  const auto after = arrayItems(view.send("accessibilityElements"));
  ASSERT_EQ(after.size(), 2u);
  EXPECT_TRUE(after[0].isEqual(before[0]) && after[1].isEqual(before[1])) << "moved, not rebuilt";
  EXPECT_EQ(after[0].send("accessibilityFrame").rectValue(), makeRect(14, 306, 36, 43));
  EXPECT_EQ(after[1].send("accessibilityFrame").rectValue(), makeRect(54, 306, 36, 43));
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityLayoutChangedNotification);
  EXPECT_TRUE(events().notifications[0].argument.isNil());
}

TEST_F(SmileypickTest, EscapeDismissesTheOverlayAndIsHandled) {
  Value view = overlay(tokenList({"😀"}), makeRect(0, 0, 100, 55));
  EXPECT_TRUE(view.send("accessibilityPerformEscape").boolValue());
  EXPECT_TRUE(view.object()->variable("_dismissed").boolValue());

  // A host whose dismissal fails still reports the escape as handled.
  ClassBuilder("QPKStuckOverlayView", "QPKOverlayView").method("dismiss", "void()", [](Call&) -> Value {
    throw Exception("cannot dismiss now");
  });
  Value stuck = overlay(tokenList({}), makeRect(0, 0, 100, 55), "QPKStuckOverlayView");
  EXPECT_TRUE(stuck.send("accessibilityPerformEscape").boolValue());
}

TEST_F(SmileypickTest, AFailedCastOfTheTokenListYieldsNoElements) {
  Value notAList = makeArray({make("QPFEmojiToken")});
  Value view = overlay(notAList, makeRect(0, 0, 100, 55));
  EXPECT_TRUE(arrayItems(view.send("accessibilityElements")).empty());
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_TRUE(events().notifications[0].argument.isNil()) << "the screen change names no element";

  Value list = make("QPKEmojiTokenList");
  list.send("setEmojiTokenArray:", Value("not an array"));
  EXPECT_TRUE(arrayItems(overlay(list, {}).send("accessibilityElements")).empty());
}

TEST_F(SmileypickTest, FailoverGlueInitializesOnce) {
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Smileypick AX");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Smileypick");
  EXPECT_TRUE(manager().failures().empty());
  AXSafeClassFromString("AXSmileypickGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
  EXPECT_FALSE(AXSafeClassFromString("AXSmileypickGlue").respondsToSelector("accessibilityBundles"));
}

}  // namespace
