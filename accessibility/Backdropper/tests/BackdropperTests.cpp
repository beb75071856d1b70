#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/Strings.h"
#include "platform/viewloom/SystemUI.h"

#include <dlfcn.h>

namespace {

using namespace ax;

constexpr const char* kBundle = "com.orvane.Backdropper.axbundle";

using LabelFunction = Value (*)(const Value&);

// The wallpaper pane: kind options, the grid (collection view, its grid
// controller, bundle collections and bundles) and declarative nodes.
class BackdropperTest : public testkit::PluginTest {
 protected:
  void SetUp() override {
    ClassBuilder("VQWallpaperBundleCollection")
        .property("wallpaperType", "uint64")
        .property("bundles", "object")
        .method("numberOfItems", "int64()",
                [](Call& c) -> Value { return static_cast<int64_t>(arrayItems(c.self().send("bundles")).size()); })
        .method("wallpaperBundleAtIndex:", "object(int64)", [](Call& c) -> Value {
          return arrayItems(c.self().send("bundles")).at(static_cast<size_t>(c.arg(0).integerValue()));
        });
    ClassBuilder("VQWallpaperBundle").property("name", "object").property("_defaultAppearanceWallpapers", "object");
    ClassBuilder("VQDynamicWallpaper").property("_dynamicDictionary", "object");
    ClassBuilder("QGBundleCollectionOptionView", "VLView").property("bundleCollection", "object");
    ClassBuilder("WallpaperGridViewController", "VLViewController").property("_bundleCollection", "object");
    ClassBuilder("WallpaperPhotoCell", "VLCollectionViewCell").property("_accessibilityIndexPath", "object");
    ClassBuilder("Declarix.AccessibilityNode").property("identifier", "object").method(
        "accessibilityIdentifier", "object()", [](Call& c) -> Value { return c.self().send("identifier"); });
    loadBundle("Backdropper");
    fLabel = reinterpret_cast<LabelFunction>(dlsym(RTLD_DEFAULT, "AXWallpaperLabel"));
    if (!fLabel) {
      void* handle = dlopen((AXSystemGetAccessibilityBundlesDirectoryPath() + "/Backdropper.axbundle/Backdropper.so").c_str(),
                            RTLD_NOW | RTLD_NOLOAD);
      fLabel = handle ? reinterpret_cast<LabelFunction>(dlsym(handle, "AXWallpaperLabel")) : nullptr;
    }
    ASSERT_NE(fLabel, nullptr);
  }

  std::string text(std::string_view key, std::string_view table = "Accessibility") {
    return PluginTest::text(kBundle, key, table);
  }
  std::string label(const char* fileName) { return plainText(fLabel(fileName ? Value(fileName) : Value())); }

  Value collection(uint64_t type, std::vector<Value> bundles) {
    Value c = make("VQWallpaperBundleCollection");
    c.send("setWallpaperType:", type);
    c.send("setBundles:", makeArray(std::move(bundles)));
    return c;
  }
  Value bundleNamed(const char* name) {
    Value b = make("VQWallpaperBundle");
    b.send("setName:", name);
    return b;
  }
  // A grid of the collection's cells; answers the cell at the item.
  Value cellAt(const Value& bundles, int64_t item) {
    fGrid = make("WallpaperGridViewController");
    fGrid.send("set_bundleCollection:", bundles);
    fCollectionView = vl::makeView("VLCollectionView", makeRect(0, 0, 390, 800));
    fCollectionView.send("setDelegate:", fGrid);
    Value cell = vl::makeView("WallpaperPhotoCell", makeRect(0, 0, 120, 200));
    vl::addSubview(fCollectionView, cell);
    cell.send("set_accessibilityIndexPath:",
              AXSafeClassFromString("QNIndexPath").send("indexPathForItem:inSection:", item, int64_t{0}));
    return cell;
  }

  LabelFunction fLabel = nullptr;
  Value fGrid, fCollectionView;
};

TEST_F(BackdropperTest, FileNamesAreStrippedMappedAndLocalized) {
  EXPECT_EQ(manager().passes().at(0).target, "Backdropper AX Bundle");
  EXPECT_TRUE(manager().failures().empty()) << manager().failures()[0].check;
  struct Case {
    const char* fileName;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"100@2x~halvin.png", text("UnderWater")},
      {"Dots_White-414w-736h@3x.jpg", text("WhiteDots")},
      {"Leaf-1000w-2000h.png", text("SingleGreenLeaf")},
      {"305.png", text("DarkGrayDots")},
      {"Earth-marble_Tavlo@2x.png", text("NearlyHiddenEarth")},
      {"Space.jpg", text("SpiralGalaxy", "Accessibility-q4x")},  // only in the third table
      {"Ostrander_Gradient.jpg", text("DarkBlueToLightGreenGradient")},
      {"Sunrise_Pier@2x.png", "Sunrise_Pier"},  // in no table: the stripped name
      {"1.Sunrise.png", "Sunrise"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    EXPECT_EQ(label(c.fileName), c.expected);
  }
  EXPECT_TRUE(fLabel(Value()).isNil());
  EXPECT_EQ(text("SpiralGalaxy"), "SpiralGalaxy");  // the first table lacks it
  EXPECT_EQ(label("122.png"), text("GeodesicHexagons"));
}

TEST_F(BackdropperTest, TheTabletRowIsChosenWhenTheTableIsBuilt) {
  vl::AssistiveState::shared().devicePad = true;
  EXPECT_EQ(label("122@2x~tavlo.png"), text("DarkBlueToLightGreenGradient"));
  vl::AssistiveState::shared().devicePad = false;
  EXPECT_EQ(label("122.png"), text("DarkBlueToLightGreenGradient"));
}

TEST_F(BackdropperTest, KindOptionsAreButtonsNamedByTheirKind) {
  struct Case {
    uint64_t type;
    std::string label;
    std::vector<std::string> inputLabels;
  };
  const std::vector<Case> cases = {{0, text("still.wallpapers"), {text("still.wallpapers.short")}},
                                   {1, text("motion.wallpapers"), {"Live"}},
                                   {2, text("dynamic.wallpapers"), {text("dynamic.wallpapers.short")}},
                                   {7, "Host", {"Live"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Value option = vl::makeView("QGBundleCollectionOptionView", {});
    option.send("setBundleCollection:", collection(c.type, {}));
    option.send("setAccessibilityLabel:", "Host");
    EXPECT_TRUE(option.send("isAccessibilityElement").boolValue());
    EXPECT_EQ(option.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
    EXPECT_EQ(plainText(option.send("accessibilityLabel")), c.label);
    std::vector<std::string> inputs;
    for (const Value& v : arrayItems(option.send("accessibilityUserInputLabels"))) inputs.push_back(plainText(v));
    EXPECT_EQ(inputs, c.type == 1 || c.type == 7 ? std::vector<std::string>{} : c.inputLabels);
  }
  Value motion = vl::makeView("QGBundleCollectionOptionView", {});
  motion.send("setBundleCollection:", collection(1, {}));
  auto live = motion.send("accessibilityLabel").as<AXAttributedString>();
  ASSERT_TRUE(live);
  EXPECT_EQ(live->attributeForWholeString(vl::kAXSpeechAttributeBetterPronunciation).stringOr(),
            vl::VLAXBetterPronuciationKeyLive);
  // Without a bundle collection the option reads as still wallpapers.
  EXPECT_EQ(plainText(vl::makeView("QGBundleCollectionOptionView", {}).send("accessibilityLabel")),
            text("still.wallpapers"));
}

TEST_F(BackdropperTest, GridCellsReadTheirWallpapersDescription) {
  Value still = collection(0, {bundleNamed("Fish@2x.png"), bundleNamed("Moon.png")});
  Value cell = cellAt(still, 1);
  EXPECT_TRUE(cell.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(cell.send("accessibilityTraits").unsignedValue(), vl::VLAccessibilityTraitButton);
  EXPECT_EQ(plainText(cell.send("accessibilityLabel")), text("MoonSurface"));

  // Out of range, or no collection: the host's label.
  Value outside = cellAt(still, 2);
  outside.send("setAccessibilityLabel:", "Wallpaper");
  EXPECT_EQ(plainText(outside.send("accessibilityLabel")), "Wallpaper");

  // A dynamic wallpaper by its thumbnail.
  Value dynamicWallpaper = make("VQDynamicWallpaper");
  dynamicWallpaper.send("set_dynamicDictionary:",
                        makeDictionary({{"kLQUIMagicWallpaperThumbnailNameKey", "NewBokeh-Light-Red_thumb"}}));
  Value bundle = bundleNamed("Dynamic");
  bundle.send("set_defaultAppearanceWallpapers:", makeDictionary({{"VQWallpaperLocationHomeScreen", dynamicWallpaper}}));
  EXPECT_EQ(plainText(cellAt(collection(2, {bundle}), 0).send("accessibilityLabel")),
            text("dynamic.bokeh.red.description"));
  dynamicWallpaper.send("set_dynamicDictionary:", makeDictionary({{"kLQUIMagicWallpaperThumbnailNameKey", "Orbit_thumb"}}));
  EXPECT_EQ(plainText(cellAt(collection(2, {bundle}), 0).send("accessibilityLabel")), "Orbit_thumb");
}

TEST_F(BackdropperTest, WallpaperNodesGainTheirDescription) {
  Value node = make("Declarix.AccessibilityNode");
  node.send("setIdentifier:", "WALLPAPER_LOCK_SCREEN_Earth");
  node.send("setAccessibilityLabel:", "Lock screen");
  node.send("setAccessibilityTraits:", vl::VLAccessibilityTraitButton);
  EXPECT_EQ(plainText(node.send("accessibilityLabel")), "Lock screen, " + text("NearlyHiddenEarth"));
  EXPECT_EQ(node.send("accessibilityTraits").unsignedValue(),
            vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitImage);
  EXPECT_EQ(node.send("_accessibilityMediaAnalysisOptions").unsignedValue(), 0u);
  EXPECT_EQ(node.send("_iosAccessibilityAttributeValue:", int64_t{2701}).unsignedValue(), 0u);
  EXPECT_EQ(plainText(node.send("_iosAccessibilityAttributeValue:", int64_t{2001})),
            "Lock screen, " + text("NearlyHiddenEarth"));
  EXPECT_TRUE(node.send("_iosAccessibilityAttributeValue:", int64_t{5}).isNil());

  Value plain = make("Declarix.AccessibilityNode");
  plain.send("setIdentifier:", "SETTINGS_ROW");
  plain.send("setAccessibilityLabel:", "Row");
  EXPECT_EQ(plainText(plain.send("accessibilityLabel")), "Row");
  EXPECT_EQ(plain.send("accessibilityTraits").unsignedValue(), 0u);
  EXPECT_TRUE(plain.send("_iosAccessibilityAttributeValue:", int64_t{2001}).isEqual(Value("Row")));
}

}  // namespace
