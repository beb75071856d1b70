#include "accessibility/Spatialgraph/Spatialgraph.h"
#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/log/Log.h"

#include <cstdint>

namespace {

using namespace ax;
using spatialgraph::QVRVector3;
using spatialgraph::QVRVector3Value;
using spatialgraph::valueWithQVRVector3;

// A scene view 200 x 200 at (20, 40) on screen whose camera sits at z = 10
// looking down -z: a point projects to (100 + 50 x / (10 - z), 100 - 50 y /
// (10 - z)). Nodes carry a position (their offset from the parent) and a
// bounding box in their own coordinates.
class SpatialgraphTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("QVRScene").property("rootNode", "object");
    ClassBuilder("QVRView", "VLView")
        .property("scene", "object")
        .property("failsProjection", "bool")
        .method("projectPoint:", "object(object)", [](Call& c) -> Value {
          if (c.self().send("failsProjection").boolValue()) throw Exception("no camera");
          const QVRVector3 p = QVRVector3Value(c.arg(0));
          const float depth = 10 - p.z;
          return valueWithQVRVector3({100 + 50 * p.x / depth, 100 - 50 * p.y / depth, depth / 10});
        });
    ClassBuilder("QVRNode")
        .property("childNodes", "object")
        .weakProperty("parentNode")
        .property("name", "object")
        .property("hidden", "bool", "isHidden")
        .property("position", "object")
        .property("boxMin", "object")
        .property("boxMax", "object")
        .variable("_deallocs", "int64")
        .method("getBoundingBoxMin:max:", "bool(pointer, pointer)", [](Call& c) -> Value {
          const Value min = c.self().send("boxMin");
          if (min.isNil()) return false;
          *reinterpret_cast<QVRVector3*>(static_cast<uintptr_t>(c.arg(0).unsignedValue())) = QVRVector3Value(min);
          *reinterpret_cast<QVRVector3*>(static_cast<uintptr_t>(c.arg(1).unsignedValue())) =
              QVRVector3Value(c.self().send("boxMax"));
          return true;
        })
        // To world coordinates: the positions of the node and its ancestors added.
        .method("convertPosition:toNode:", "object(object, object)", [](Call& c) -> Value {
          QVRVector3 p = QVRVector3Value(c.arg(0));
          for (Value n = c.self(); !n.isNil(); n = n.send("parentNode")) {
            const QVRVector3 o = QVRVector3Value(n.send("position"));
            p = {p.x + o.x, p.y + o.y, p.z + o.z};
          }
          return valueWithQVRVector3(p);
        })
        .method("dealloc", "void()", [](Call& c) -> Value {
          c.selfObject()->setVariable("_deallocs", c.selfObject()->variable("_deallocs").integerValue() + 1);
          return {};
        });
    loadBundle("Spatialgraph");
  }

  static Value node(const char* name, std::vector<Value> children = {}) {
    Value n = make("QVRNode");
    n.send("setName:", name);
    n.send("setChildNodes:", makeArray(children));
    for (const Value& child : children) child.send("setParentNode:", n);
    return n;
  }
  static void box(const Value& n, QVRVector3 min, QVRVector3 max) {
    n.send("setBoxMin:", valueWithQVRVector3(min));
    n.send("setBoxMax:", valueWithQVRVector3(max));
  }
  static void expectRectNear(const ZRRect& actual, const ZRRect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-3);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-3);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3);
  }

  // view > scene > root > {cube, group > {flat}}; the view also shows a label.
  void buildScene() {
    cube = node("cube");
    box(cube, {1, -1, -1}, {3, 1, 1});
    cube.send("setIsAccessibilityElement:", true);
    flat = node("flat");
    flat.send("setIsAccessibilityElement:", true);
    group = node("group", {flat});
    box(group, {-1, -1, 0}, {1, 1, 0});
    group.send("setPosition:", valueWithQVRVector3({-4, 0, 0}));
    root = node(nullptr, {cube, group});
    scene = make("QVRScene");
    scene.send("setRootNode:", root);
    view = vl::makeView("QVRView", makeRect(20, 40, 200, 200));
    view.send("setScene:", scene);
    Value caption = vl::makeView("VLLabel", makeRect(0, 180, 200, 20));
    caption.send("setText:", "Score 3");
    vl::addSubview(view, caption);
  }
  Value cube, flat, group, root, scene, view;
};

TEST_F(SpatialgraphTest, ViewListsItsSceneThenItsOwnElementsAndNodesListTheirChildren) {
  buildScene();
  EXPECT_EQ(testkit::dumpElementTree(view),
            "QVRView container\n"
            "  QVRScene container\n"
            "    QVRNode container\n"
            "      QVRNode \"\" traits=none frame={124.545, 134.444, 12.1212, 11.1111}\n"
            "      QVRNode container\n"
            "        QVRNode \"\" traits=none frame={95, 135, 10, 10}\n"
            "  VLLabel \"Score 3\" traits=staticText frame={20, 220, 200, 20}\n");
  EXPECT_TRUE(scene.send("accessibilityContainer").isEqual(view));
  EXPECT_TRUE(root.send("accessibilityContainer").isEqual(scene));
  EXPECT_TRUE(flat.send("accessibilityContainer").isEqual(group));
  EXPECT_EQ(cube.send("accessibilityIdentifier").stringOr(), "cube");
  EXPECT_TRUE(root.send("accessibilityIdentifier").isNil());
  EXPECT_TRUE(Value(scene.valueClass()).send("_isSerializableAccessibilityElement").boolValue());
  EXPECT_TRUE(Value(cube.valueClass()).send("_isSerializableAccessibilityElement").boolValue());
}

TEST_F(SpatialgraphTest, NodeFrameSpansAllEightProjectedCorners) {
  buildScene();
  testkit::dumpElementTree(view);  // the screen reader walks down from the view
  // Front face (z = 1) at scale 50/9, back face (z = -1) at 50/11: the left
  // edge comes from the back face, the right one from the front face.
  const double left = 100 + 50.0 / 11, right = 100 + 150.0 / 9;
  const double top = 100 - 50.0 / 9, bottom = 100 + 50.0 / 9;
  expectRectNear(cube.send("accessibilityFrame").rectValue(),
                 makeRect(20 + left, 40 + top, right - left, bottom - top));

  // The camera does not matter for a frame the app set.
  cube.send("setAccessibilityFrame:", makeRect(1, 2, 3, 4));
  EXPECT_EQ(cube.send("accessibilityFrame").rectValue(), makeRect(1, 2, 3, 4));

  // A projection that fails gives zero vectors: the rectangle shrinks to the
  // view's origin rather than failing.
  view.send("setFailsProjection:", true);
  expectRectNear(flat.send("accessibilityFrame").rectValue(), makeRect(20, 40, 0, 0));
}

TEST_F(SpatialgraphTest, EmptyNodeLogsAndTakesItsContainersFrame) {
  buildScene();
  testkit::dumpElementTree(view);  // the screen reader walks down from the view
  platform::log::Capture log;
  const ZRRect groupFrame = group.send("accessibilityFrame").rectValue();
  EXPECT_EQ(flat.send("accessibilityFrame").rectValue(), groupFrame);
  EXPECT_EQ(log.count("_accessibilityQVRVector3BoundingBoxPoints coordinates are undefined for node with zero volume."),
            1u);
  // The root has no box either: its frame is the scene's, which is the view's.
  EXPECT_EQ(root.send("accessibilityFrame").rectValue(), makeRect(20, 40, 200, 200));
  EXPECT_EQ(scene.send("accessibilityFrame").rectValue(), makeRect(20, 40, 200, 200));
}

TEST_F(SpatialgraphTest, HiddenNodeIsNoElementEvenWhenTheAppMadeItOne) {
  buildScene();
  EXPECT_TRUE(cube.send("isAccessibilityElement").boolValue());
  cube.send("setHidden:", true);
  EXPECT_FALSE(cube.send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(group.send("isAccessibilityElement").boolValue()) << "only nodes the app marks are elements";
}

TEST_F(SpatialgraphTest, ExplicitElementsAreKeptAndTheSceneStillGetsItsContainer) {
  buildScene();
  Value only = make("VLAccessibilityElement", "initWithAccessibilityContainer:", {view});
  view.send("setAccessibilityElements:", makeArray({only}));
  const auto items = arrayItems(view.send("accessibilityElements"));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].isEqual(only));
  EXPECT_TRUE(scene.send("accessibilityContainer").isEqual(view));

  Value explicitChildren = node("parent", {node("a")});
  explicitChildren.send("setAccessibilityElements:", makeArray());
  EXPECT_TRUE(arrayItems(explicitChildren.send("accessibilityElements")).empty()) << "an empty list set by the app holds";
}

TEST_F(SpatialgraphTest, SceneNeverListedReportsAndHasNoFrame) {
  Value lonely = make("QVRScene");
  platform::log::Capture log;
  EXPECT_TRUE(lonely.send("accessibilityContainer").isNil());
  EXPECT_FALSE(lonely.send("accessibilityContainerIsSet").boolValue());
  EXPECT_EQ(lonely.send("accessibilityFrame").rectValue(), ZRRect{});
  EXPECT_GE(log.count("The view should have set our container"), 1u);
  EXPECT_TRUE(arrayItems(lonely.send("accessibilityElements")).empty());
}

TEST_F(SpatialgraphTest, DeallocUnregistersBeforeTheHostsDealloc) {
  buildScene();
  vl::setFocusedElement(vl::VLAccessibilityNotificationReadwellIdentifier, cube);
  cube.send("dealloc");
  EXPECT_TRUE(vl::VLAccessibilityFocusedElement(vl::VLAccessibilityNotificationReadwellIdentifier).isNil());
  EXPECT_EQ(cube.object()->variable("_deallocs").integerValue(), 1);
  scene.send("dealloc");
  EXPECT_TRUE(scene.send("_accessibilityIsUnregistered").boolValue());
}

TEST_F(SpatialgraphTest, PathThroughPointsIgnoresDepth) {
  const Value cls = AXSafeClassFromString("VLBezierPath");
  const Value path = cls.send("accessibilityBezierPathWithQVRVector3Points:",
                              makeArray({valueWithQVRVector3({1, 2, 9}), valueWithQVRVector3({5, -1, -3}),
                                         valueWithQVRVector3({3, 7, 0})}));
  EXPECT_EQ(path.send("bounds").rectValue(), makeRect(1, -1, 4, 8));
  EXPECT_TRUE(path.send("isClosed").boolValue());
  const Value empty = cls.send("accessibilityBezierPathWithQVRVector3Points:", makeArray());
  EXPECT_TRUE(arrayItems(empty.send("points")).empty());
  EXPECT_EQ(empty.send("bounds").rectValue(), ZRRect{});
}

TEST_F(SpatialgraphTest, GlueRunsOnceWithItsNames) {
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "Spatialgraph AX Bundle");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Spatialgraph");
  EXPECT_EQ(manager().passes()[0].installed,
            (std::vector<std::string>{"QVRSceneAccessibility", "QVRViewAccessibility", "QVRNodeAccessibility"}));
  EXPECT_TRUE(manager().failures().empty());
  AXSafeClassFromString("AXSpatialgraphGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
  EXPECT_TRUE(AXSafeClassFromString("AXSpatialgraphGlue").send("accessibilityBundles").isNil());
}

}  // namespace
