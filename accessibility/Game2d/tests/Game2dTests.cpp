#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

#include <cmath>

namespace {

using namespace ax;

// The 2-D game framework as far as the plug-in reads it: nodes with a
// position and rotation in their parent, a frame in the parent's
// coordinates, and a scene (y up, origin at its anchor point) shown 1:1 in a
// view of its size (y down).
class Game2dTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("GWNode")
        .property("name", "object")
        .property("alpha", "double")
        .property("hidden", "bool", "isHidden")
        .property("children", "object")
        .property("frame", types::kRect)
        .property("position", types::kPoint)
        .property("zRotation", "double")
        .weakProperty("parent")
        .weakProperty("scene")
        .method("init", "object()", [](Call& c) -> Value {
          c.self().send("setAlpha:", 1.0);
          c.self().send("setChildren:", makeArray());
          return c.self();
        });
    ClassBuilder("GWLabelNode", "GWNode").property("text", "object");
    ClassBuilder("GWScene", "GWNode")
        .weakProperty("view")
        .property("anchorPoint", types::kPoint)
        .variable("_calls", "int64")
        .method("didMoveToView:", "void(object)", [](Call& c) -> Value { return countCall(c); })
        .method("didChangeSize:", "void(struct ZRSize)", [](Call& c) -> Value { return countCall(c); })
        .method("willMoveFromView:", "void(object)", [](Call& c) -> Value { return countCall(c); })
        // From a node's coordinates (the parent chain's transforms) into the scene's.
        .method("convertPoint:fromNode:", "struct ZRPoint(struct ZRPoint, object)", [](Call& c) -> Value {
          ZRPoint p = c.arg(0).pointValue();
          for (Value n = c.arg(1); !n.isNil() && !n.isEqual(c.self()); n = n.send("parent")) {
            const double a = n.send("zRotation").doubleValue();
            const ZRPoint o = n.send("position").pointValue();
            p = {p.x * std::cos(a) - p.y * std::sin(a) + o.x, p.x * std::sin(a) + p.y * std::cos(a) + o.y};
          }
          return p;
        })
        .method("convertPointToView:", "struct ZRPoint(struct ZRPoint)", [](Call& c) -> Value {
          const ZRPoint p = c.arg(0).pointValue();
          const ZRSize s = c.self().send("frame").rectValue().size;
          const ZRPoint a = c.self().send("anchorPoint").pointValue();
          return ZRPoint{p.x + s.width * a.x, s.height - (p.y + s.height * a.y)};
        });
    ClassBuilder("GWView", "VLView").property("scene", "object");
    loadBundle("Game2d");
  }
  static Value countCall(Call& c) {
    c.selfObject()->setVariable("_calls", c.selfObject()->variable("_calls").integerValue() + 1);
    return {};
  }

  static Value node(const char* cls, const char* name, const Value& parent, ZRRect frame = {}) {
    Value n = make(cls);
    n.send("setName:", name);
    n.send("setFrame:", frame);
    if (!parent.isNil()) {
      n.send("setParent:", parent);
      n.send("setScene:", parent.isKindOfClass("GWScene") ? parent : parent.send("scene"));
      auto children = arrayItems(parent.send("children"));
      children.push_back(n);
      parent.send("setChildren:", makeArray(children));
    }
    return n;
  }

  // A 200 x 100 scene with its anchor in the middle, in a view at (10, 20).
  void present() {
    scene = make("GWScene");
    scene.send("setFrame:", makeRect(0, 0, 200, 100));
    scene.send("setAnchorPoint:", ZRPoint{0.5, 0.5});
    view = vl::makeView("GWView", makeRect(10, 20, 200, 100));
    view.send("setScene:", scene);
    scene.send("setView:", view);
  }

  // The tree as an assistive technology walks it through the element-count
  // protocol: name or label, and frame.
  static void walk(const Value& container, int depth, std::string& out) {
    const int64_t count = container.send("accessibilityElementCount").integerValue();
    for (int64_t i = 0; i < count; ++i) {
      const Value e = container.send("accessibilityElementAtIndex:", i);
      const ZRRect f = e.send("accessibilityFrame").rectValue();
      char frame[80];
      std::snprintf(frame, sizeof frame, " {%g, %g, %g, %g}", f.origin.x, f.origin.y, f.size.width, f.size.height);
      out += std::string(static_cast<size_t>(depth) * 2, ' ') + plainText(e.send("accessibilityLabel")) +
             (e.send("isAccessibilityElement").boolValue() ? " element" : "") + frame + "\n";
      if (!e.send("accessibilityElementsHidden").boolValue()) walk(e, depth + 1, out);
    }
  }

  Value scene, view;
};

TEST_F(Game2dTest, ChildrenAreVisitedInReverseWithFramesThroughTheScene) {
  present();
  Value board = node("GWNode", "board", scene, makeRect(-100, -50, 100, 50));
  node("GWNode", "a", board, makeRect(0, 0, 10, 10));
  node("GWNode", "b", board, makeRect(20, 0, 10, 10));
  Value c = node("GWLabelNode", nullptr, board, makeRect(40, 0, 10, 10));
  c.send("setText:", "Level 2");
  std::string out;
  walk(scene, 0, out);
  EXPECT_EQ(out,
            "board {10, 70, 100, 50}\n"
            "  Level 2 element {150, 60, 10, 10}\n"
            "  b {130, 60, 10, 10}\n"
            "  a {110, 60, 10, 10}\n");
  EXPECT_EQ(board.send("indexOfAccessibilityElement:", c).integerValue(), 0);
  EXPECT_EQ(board.send("indexOfAccessibilityElement:", board).integerValue(), vl::kNotFoundIndex);
  EXPECT_TRUE(board.send("accessibilityElementAtIndex:", 3).isNil());
  EXPECT_TRUE(c.send("accessibilityContainer").isEqual(board));
  EXPECT_TRUE(board.send("accessibilityContainer").isEqual(scene));
  EXPECT_TRUE(scene.send("accessibilityContainer").isEqual(view));

  // Elements the app set on a node come first.
  Value only = make("VLAccessibilityElement");
  board.send("setAccessibilityElements:", makeArray({only}));
  EXPECT_EQ(board.send("accessibilityElementCount").integerValue(), 1);
  EXPECT_TRUE(board.send("accessibilityElementAtIndex:", 0).isEqual(only));
}

TEST_F(Game2dTest, LabelNodesAreElementsWhileTheirTextShows) {
  present();
  struct Case {
    const char* text;
    double alpha;
    bool hidden;
    const char* appLabel;
    const char* name;
    bool element;
    const char* label;
  };
  const Case cases[] = {
      {"", 1.0, false, nullptr, nullptr, false, ""},
      {"Go", 0.0, false, nullptr, nullptr, false, "Go"},
      {"Go", 1.0, true, nullptr, nullptr, false, "Go"},
      {"Go", 0.5, false, nullptr, nullptr, true, "Go"},
      {"Go", 0.5, false, "Start", "startLabel", true, "Start"},
      {"Go", 0.5, false, nullptr, "startLabel", true, "startLabel"},
      {"Go", 0.5, false, "", "startLabel", true, "startLabel"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.text) + "/" + std::to_string(k.alpha) + (k.hidden ? "/hidden" : ""));
    Value n = node("GWLabelNode", k.name, scene);
    n.send("setText:", k.text);
    n.send("setAlpha:", k.alpha);
    n.send("setHidden:", k.hidden);
    if (k.appLabel) n.send("setAccessibilityLabel:", k.appLabel);
    EXPECT_EQ(n.send("isAccessibilityElement").boolValue(), k.element);
    EXPECT_EQ(plainText(n.send("accessibilityLabel")), k.label);
  }
}

TEST_F(Game2dTest, RotatedNodeGetsTheAxisAlignedRectangleAroundItsCorners) {
  present();
  Value turntable = node("GWNode", "turntable", scene);
  turntable.send("setZRotation:", M_PI / 4);
  Value square = node("GWNode", "square", turntable, makeRect(0, 0, 10, 10));
  const ZRRect f = square.send("accessibilityFrame").rectValue();
  const double half = 10 / std::sqrt(2.0);
  // Scene corners: (0, 0), (7.07, 7.07), (-7.07, 7.07), (0, 14.14).
  EXPECT_NEAR(f.origin.x, 10 + 100 - half, 1e-9);
  EXPECT_NEAR(f.origin.y, 20 + 50 - 2 * half, 1e-9);
  EXPECT_NEAR(f.size.width, 2 * half, 1e-9);
  EXPECT_NEAR(f.size.height, 2 * half, 1e-9);

  // The app's frame wins; a node without parent or scene has none.
  square.send("setAccessibilityFrame:", makeRect(1, 2, 3, 4));
  EXPECT_EQ(square.send("accessibilityFrame").rectValue(), makeRect(1, 2, 3, 4));
  Value loose = node("GWNode", "loose", Value(), makeRect(0, 0, 10, 10));
  EXPECT_EQ(loose.send("accessibilityFrame").rectValue(), ZRRect{});
}

TEST_F(Game2dTest, SceneCoversItsSizeAroundTheAnchorPoint) {
  present();
  // (-100, -50) to (100, 50) in scene coordinates: the whole view.
  EXPECT_EQ(scene.send("accessibilityFrame").rectValue(), makeRect(10, 20, 200, 100));
  scene.send("setAnchorPoint:", ZRPoint{0, 0});
  EXPECT_EQ(scene.send("accessibilityFrame").rectValue(), makeRect(10, 20, 200, 100));
}

TEST_F(Game2dTest, TransparentNodeHidesItsChildrenAndLabelsFallBackToNames) {
  present();
  Value layer = node("GWNode", "hud", scene, makeRect(-100, -50, 200, 100));
  Value score = node("GWLabelNode", nullptr, layer, makeRect(0, 0, 50, 20));
  score.send("setText:", "Score 10");
  layer.send("setAlpha:", 0.0);
  EXPECT_TRUE(layer.send("accessibilityElementsHidden").boolValue());
  std::string out;
  walk(scene, 0, out);
  EXPECT_EQ(out, "hud {10, 20, 200, 100}\n");
  layer.send("setAlpha:", 1.0);
  layer.send("setHidden:", true);
  EXPECT_TRUE(layer.send("accessibilityElementsHidden").boolValue());
  layer.send("setHidden:", false);
  EXPECT_FALSE(layer.send("accessibilityElementsHidden").boolValue());
  EXPECT_EQ(plainText(layer.send("accessibilityLabel")), "hud");
}

TEST_F(Game2dTest, PresentingResizingAndRemovingEachPostOneLayoutChange) {
  present();
  events().clear();
  scene.send("didMoveToView:", view);
  scene.send("didChangeSize:", ZRSize{100, 100});
  scene.send("willMoveFromView:", view);
  EXPECT_EQ(scene.object()->variable("_calls").integerValue(), 3) << "the host's methods run";
  ASSERT_EQ(events().notifications.size(), 3u);
  for (const auto& n : events().notifications) {
    EXPECT_EQ(n.notification, vl::VLAccessibilityLayoutChangedNotification);
    EXPECT_TRUE(n.argument.isNil());
  }
}

TEST_F(Game2dTest, ViewListsTheSceneThenItsOwnElements) {
  present();
  scene.send("setView:", Value());  // the scene does not know its view
  Value caption = vl::makeView("VLLabel", makeRect(0, 80, 200, 20));
  caption.send("setText:", "Paused");
  vl::addSubview(view, caption);
  const auto items = arrayItems(view.send("accessibilityElements"));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].isEqual(scene));
  EXPECT_TRUE(items[1].isEqual(caption));
  EXPECT_TRUE(scene.send("accessibilityContainer").isEqual(view)) << "the view became its container";

  view.send("setScene:", Value());
  const auto without = arrayItems(view.send("accessibilityElements"));
  ASSERT_EQ(without.size(), 1u);
  EXPECT_TRUE(without[0].isEqual(caption));
}

TEST_F(Game2dTest, ArraysAndObjectsAnswerTheElementQuestions) {
  Value a = make("QNObject"), b = make("QNObject");
  Value list = makeArray({a, b});
  EXPECT_EQ(list.send("accessibilityElementCount").integerValue(), 2);
  EXPECT_TRUE(list.send("accessibilityElementAtIndex:", 1).isEqual(b));
  EXPECT_TRUE(list.send("accessibilityElementAtIndex:", 2).isNil());
  EXPECT_EQ(list.send("indexOfAccessibilityElement:", b).integerValue(), 1);
  EXPECT_EQ(list.send("indexOfAccessibilityElement:", make("QNObject")).integerValue(), vl::kNotFoundIndex);

  Value holder = make("QNObject");
  EXPECT_TRUE(holder.send("accessibilityGame2dChildElements").isNil());
  holder.send("setAccessibilityGame2dChildElements:", list);
  EXPECT_TRUE(holder.send("accessibilityGame2dChildElements").isEqual(list));
}

TEST_F(Game2dTest, GlueRunsOnceWithItsNames) {
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Game2d AX Bundle");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Game2d");
  EXPECT_EQ(manager().passes()[0].installed,
            (std::vector<std::string>{"GWSceneAccessibility", "GWLabelNodeAccessibility", "GWNodeAccessibility",
                                      "GWViewAccessibility"}));
  EXPECT_TRUE(manager().failures().empty());
  AXSafeClassFromString("AXGame2dGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
}

}  // namespace
