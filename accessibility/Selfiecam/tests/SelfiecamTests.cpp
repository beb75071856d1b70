#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// The camera-effects app: the application holds the controller, which holds
// the effects controller and its effects view (a live view, or a grid of
// nine previews with one filter each), a shelf of photo tiles and the
// review footer.
class SelfiecamTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    auto record = [this](const char* what) {
      return [this, what](Call&) -> Value {
        fHost.push_back(what);
        return {};
      };
    };
    ClassBuilder("YVCaptureController").method("_captureEngine", "object()", [](Call&) -> Value { return {}; });
    ClassBuilder("CamCaptureDevice").property("position", "int64");
    ClassBuilder("CamCaptureDeviceInput").property("device", "object");
    ClassBuilder("YNFilter").property("localizedName", "object");
    ClassBuilder("YNEffectsView", "VLView")
        .variable("_currentMode", "int64")
        .variable("_nineUpLayers", "QNArray")
        .variable("_filters", "QNArray")
        .weakProperty("delegate")
        .property("currentEffect", "object")
        .method("_setUpEffectLayers", "void()", record("setUp"))
        .method("toggleEffectsMode:", "void(object)", record("toggleMode"))
        .method("dealloc", "void()", record("dealloc"));
    ClassBuilder("YNEffectsController")
        .variable("_cameraController", "YVCaptureController")
        .variable("_effectsView", "YNEffectsView")
        .variable("_position", "int64")
        .method("_currentDevicePosition", "int64()", [](Call& c) -> Value { return c.selfObject()->variable("_position"); })
        .method("takePicture:", "void(object)", record("takePicture"));
    ClassBuilder("YNController", "VLViewController")
        .variable("_effectsController", "YNEffectsController")
        .property("footer", "object")
        .property("flipButton", "object", "_flipButton")
        .method("_reloadTiles", "void()", record("reload"))
        .method("_addTilesForPhotos:animated:", "object(object, bool)", [this](Call& c) -> Value {
          fHost.push_back("addTiles");
          return c.arg(0);
        })
        .method("setCurrentMode:animated:", "void(int32, bool)", record("setMode"))
        .method("toggleCamera:", "void(object)", record("toggleCamera"))
        .method("_reviewModeFooter", "object()", [](Call& c) -> Value { return c.self().send("footer"); });
    ClassBuilder("SelfiecamApplication", "VLApplication").variable("_selfiecamController", "YNController");
    ClassBuilder("YNShelfTile", "VLView").property("selected", "bool", "isSelected");
    ClassBuilder("YNContainerView", "VLView");
    ClassBuilder("YNPreviewLayer");
    fApp = AXSafeClassFromString("SelfiecamApplication").send("sharedApplication");
    loadBundle("Selfiecam");
  }

  // The controller of the application, with its effects controller and view.
  void makeController() {
    fController = make("YNController");
    fEffects = make("YNEffectsController");
    fView = vl::makeView("YNEffectsView", makeRect(0, 0, 390, 600));
    fView.send("setDelegate:", fEffects);
    fEffects.object()->setVariable("_effectsView", fView);
    fController.object()->setVariable("_effectsController", fEffects);
    fApp.object()->setVariable("_selfiecamController", fController);
  }
  // Nine preview layers in a 3 x 3 grid, given to the view in the order of
  // the cells' numbers (0 = top left, 8 = bottom right), with a filter each.
  std::vector<Value> gridLayers(const std::vector<int>& order) {
    std::vector<Value> layers, filters;
    for (int cell : order) {
      Value layer = make("YNPreviewLayer");
      layer.send("setAccessibilityFrame:", makeRect(130.0 * (cell % 3), 200.0 * (cell / 3), 130, 200));
      layers.push_back(layer);
      Value filter = make("YNFilter");
      filter.send("setLocalizedName:", "Filter " + std::to_string(cell));
      filters.push_back(filter);
    }
    fView.object()->setVariable("_nineUpLayers", makeArray(layers));
    fView.object()->setVariable("_filters", makeArray(filters));
    return layers;
  }
  std::vector<std::string> labels(const Value& elements) {
    std::vector<std::string> out;
    for (const Value& e : arrayItems(elements)) out.push_back(plainText(e.send("accessibilityLabel")));
    return out;
  }

  std::vector<std::string> fHost;
  Value fApp;
  Value fController;
  Value fEffects;
  Value fView;
};

using Strings = std::vector<std::string>;

TEST_F(SelfiecamTest, TheHostPassesEveryCheck) {
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;
  ASSERT_EQ(manager().passes().size(), 1u);
  EXPECT_EQ(manager().passes()[0].target, "YNControllerAccessibility");
  EXPECT_EQ(manager().passes()[0].overrideProcessName, "Selfiecam");
  EXPECT_EQ(manager().passes()[0].installed,
            (Strings{"YNControllerAccessibility", "YNShelfTileAccessibility", "YNEffectsViewAccessibility",
                     "YNContainerViewAccessibility"}));
}

TEST_F(SelfiecamTest, TheStartStopGestureTakesAPictureAndAlwaysSucceeds) {
  EXPECT_TRUE(fApp.send("accessibilityStartStopToggle").boolValue()) << "no controller yet";
  makeController();
  EXPECT_TRUE(fApp.send("accessibilityStartStopToggle").boolValue());
  EXPECT_EQ(fHost, Strings{"takePicture"});
}

TEST_F(SelfiecamTest, TheLiveViewIsNamedByTheCameraInUse) {
  makeController();
  struct Case {
    int64_t position;
    const char* label;
  };
  for (const Case& k : std::vector<Case>{{1, "Front camera view"}, {0, "Back camera view"}, {2, ""}}) {
    SCOPED_TRACE(k.position);
    fEffects.object()->setVariable("_position", k.position);
    EXPECT_EQ(testkit::dumpElementTree(fView),
              std::string("YNEffectsView \"") + k.label + "\" traits=none frame={0, 0, 390, 600}\n");
  }
  EXPECT_TRUE(fView.send("accessibilityElements").isNil());
  fView.send("setDelegate:", make("QNObject"));
  EXPECT_TRUE(fView.send("accessibilityLabel").isNil()) << "another delegate";
}

TEST_F(SelfiecamTest, TheNinePreviewsAreElementsNamedByTheirFilterInGeometricOrderInLandscape) {
  makeController();
  fView.object()->setVariable("_currentMode", int64_t{1});
  const std::vector<Value> layers = gridLayers({4, 0, 8, 1, 2, 3, 5, 6, 7});
  fView.send("_setUpEffectLayers");
  EXPECT_EQ(fHost, Strings{"setUp"});
  EXPECT_FALSE(fView.send("isAccessibilityElement").boolValue());
  EXPECT_TRUE(fView.send("_accessibilityShouldHitTestLayers").boolValue());
  EXPECT_EQ(layers[0].send("accessibilityContainer"), fView);
  EXPECT_TRUE(layers[0].send("isAccessibilityElement").boolValue());

  struct Case {
    int64_t orientation;
    Strings order;
  };
  const Strings host{"Filter 4", "Filter 0", "Filter 8", "Filter 1", "Filter 2",
                     "Filter 3", "Filter 5", "Filter 6", "Filter 7"};
  const Strings geometric{"Filter 0", "Filter 1", "Filter 2", "Filter 3", "Filter 4",
                          "Filter 5", "Filter 6", "Filter 7", "Filter 8"};
  for (const Case& k : std::vector<Case>{{1, host}, {2, host}, {3, geometric}, {4, geometric}}) {
    SCOPED_TRACE(k.orientation);
    fApp.send("setStatusBarOrientation:", k.orientation);
    EXPECT_EQ(labels(fView.send("accessibilityElements")), k.order);
  }

  // Another count is exposed as the host orders it, also in landscape.
  fView.object()->setVariable("_nineUpLayers", makeArray({layers[2], layers[1]}));
  EXPECT_EQ(labels(fView.send("accessibilityElements")), (Strings{"Filter 8", "Filter 0"}));

  // Layers and filters of different counts get no labels.
  const std::vector<Value> fresh = gridLayers({0, 1, 2, 3, 4, 5, 6, 7, 8});
  fView.object()->setVariable("_filters", makeArray({make("YNFilter")}));
  fView.send("_accessibilityLoadAccessibilityInformation");
  EXPECT_TRUE(fresh[0].send("accessibilityLabel").isNil());
  EXPECT_FALSE(fresh[0].send("isAccessibilityElement").boolValue());
}

TEST_F(SelfiecamTest, DeallocDetachesTheLayersFromTheView) {
  makeController();
  const std::vector<Value> layers = gridLayers({0, 1, 2, 3, 4, 5, 6, 7, 8});
  fView.send("_accessibilityLoadAccessibilityInformation");
  fView.send("dealloc");
  EXPECT_EQ(fHost, Strings{"dealloc"});
  for (const Value& layer : layers) EXPECT_TRUE(layer.send("accessibilityContainer").isNil());
}

TEST_F(SelfiecamTest, ControllerChangesRefreshTheScreenAndSwitchingCamerasFocusesTheFlipButton) {
  makeController();
  Value flip = vl::makeView("VLButton", makeRect(300, 20, 44, 44));
  fController.send("setFlipButton:", flip);
  const Value tiles = makeArray({Value("t")});
  EXPECT_EQ(fController.send("_addTilesForPhotos:animated:", tiles, true), tiles);
  fController.send("_reloadTiles");
  fController.send("setCurrentMode:animated:", int32_t{1}, false);
  fView.send("toggleEffectsMode:", Value());
  fController.send("toggleCamera:", Value());
  EXPECT_EQ(fHost, (Strings{"addTiles", "reload", "setMode", "toggleMode", "toggleCamera"}));
  using vl::VLAccessibilityLayoutChangedNotification, vl::VLAccessibilityScreenChangedNotification;
  const auto& n = events().notifications;
  ASSERT_EQ(n.size(), 5u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(n[i].notification, VLAccessibilityLayoutChangedNotification);
  EXPECT_EQ(n[3].notification, VLAccessibilityScreenChangedNotification);
  EXPECT_TRUE(n[3].argument.isNil());
  EXPECT_EQ(n[4].notification, VLAccessibilityScreenChangedNotification);
  EXPECT_EQ(n[4].argument, flip);
}

TEST_F(SelfiecamTest, TheReviewFootersItemsAreLabelledByTag) {
  makeController();
  Value toolbar = vl::makeView("VLToolbar", makeRect(0, 800, 390, 44));
  std::vector<Value> items;
  for (int64_t tag : {1, 2, 3, 4, 5, 6, 7}) {
    Value item = make("VLBarButtonItem");
    item.send("setTag:", tag);
    item.send("setAccessibilityLabel:", "own " + std::to_string(tag));
    items.push_back(item);
  }
  toolbar.send("setItems:animated:", makeArray(items), false);
  fController.send("setFooter:", toolbar);
  EXPECT_EQ(fController.send("_reviewModeFooter"), toolbar);
  EXPECT_EQ(labels(makeArray(items)),
            (Strings{"Effects", "Switch camera", "Take picture", "Capture", "own 5", "Share", "own 7"}));

  // A footer that is no tool bar keeps its items' labels.
  Value view = vl::makeView("VLView", makeRect(0, 0, 1, 1));
  fController.send("setFooter:", view);
  EXPECT_EQ(fController.send("_reviewModeFooter"), view);
}

TEST_F(SelfiecamTest, ShelfTilesReadTheirPositionAmongTheTiles) {
  Value shelf = vl::makeView("VLView", makeRect(0, 600, 390, 80));
  std::vector<Value> tiles;
  for (int i = 0; i < 5; ++i) {
    if (i == 1) vl::addSubview(shelf, vl::makeView("VLView", makeRect(0, 0, 2, 80)));  // a divider
    Value tile = vl::makeView("YNShelfTile", makeRect(78.0 * i, 0, 70, 70));
    vl::addSubview(shelf, tile);
    tiles.push_back(tile);
  }
  tiles[2].send("setSelected:", true);
  EXPECT_EQ(testkit::dumpElementTree(tiles[2]), "YNShelfTile \"Photo 3\" traits=image,selected frame={156, 600, 70, 70}\n");
  EXPECT_EQ(plainText(tiles[4].send("accessibilityLabel")), "Photo 5");
  EXPECT_EQ(vl::traitNames(tiles[4].send("accessibilityTraits").unsignedValue()), "image");
  EXPECT_TRUE(vl::makeView("YNShelfTile", makeRect(0, 0, 1, 1)).send("accessibilityLabel").isNil())
      << "a tile on no shelf has no position";
}

TEST_F(SelfiecamTest, TheContainerViewIsTransparentToHitTesting) {
  Value container = vl::makeView("YNContainerView", makeRect(0, 0, 390, 600));
  Value button = vl::makeView("VLButton", makeRect(10, 10, 50, 50));
  button.send("setTitle:forState:", "Shutter", uint64_t{0});
  vl::addSubview(container, button);
  EXPECT_EQ(container.send("_accessibilityHitTest:withEvent:", ZRPoint{20, 20}, Value()), button);
  container.send("setIsAccessibilityElement:", true);
  EXPECT_TRUE(container.send("_accessibilityHitTest:withEvent:", ZRPoint{200, 300}, Value()).isNil());
  EXPECT_TRUE(container.send("_accessibilityAllowsSiblingsWhenOvergrown").boolValue());
}

}  // namespace
