// The cells of the wallpaper grid as buttons named by their wallpaper's
// description: a dynamic wallpaper by its thumbnail, any other by its
// bundle's name. Main thread.
#include "accessibility/Backdropper/Backdropper.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kCollection = "VQWallpaperBundleCollection";

AX_PLUGIN_CLASSES(registerPhotoCell) {
  SafeCategoryBuilder("WallpaperPhotoCellAccessibility", "WallpaperPhotoCell")
      .validations([](ValidationManager& m) {
        m.validateClass("WallpaperGridViewController");
        m.validateClassHasInstanceMethod("WallpaperGridViewController", "_bundleCollection", {"object", nullptr});
        m.validateClassHasInstanceMethod(kCollection, "wallpaperType", {"uint64", nullptr});
        m.validateClassHasInstanceMethod(kCollection, "wallpaperBundleAtIndex:", {"object", "int64", nullptr});
        m.validateClassHasInstanceMethod(kCollection, "numberOfItems", {"int64", nullptr});
        m.validateClassHasInstanceMethod("VQWallpaperBundle", "name", {"object", nullptr});
        m.validateClassHasInstanceMethod("VQWallpaperBundle", "_defaultAppearanceWallpapers", {"object", nullptr});
        m.validateClassHasInstanceMethod("VQDynamicWallpaper", "_dynamicDictionary", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityTraits", "uint64()", [](Call&) -> Value { return vl::VLAccessibilityTraitButton; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value cell = c.self();
        const Value collectionViewClass = AXSafeClassFromString("VLCollectionView");
        const Value collectionView =
            collectionViewClass.isNil() ? Value() : cell.send("_accessibilityAncestorIsKindOf:", collectionViewClass);
        const Value collection = collectionView.safeValueForKey("delegate").safeValueForKey("_bundleCollection");
        const uint64_t type = collection.safeUnsignedIntegerForKey("wallpaperType");

        Value bundle;
        const Value indexPath = cell.safeValueForKey("_accessibilityIndexPath");
        const int64_t item = indexPath.safeIntegerForKey("item");
        if (!indexPath.isNil() && item >= 0 && item < collection.safeIntegerForKey("numberOfItems"))
          AXPerformSafeBlock([&] { bundle = collection.send("wallpaperBundleAtIndex:", item); });

        if (type == 2) {
          const Value thumbnail = bundle.safeValueForKey("_defaultAppearanceWallpapers")
                                      .safeValueForKey("VQWallpaperLocationHomeScreen")
                                      .safeValueForKey("_dynamicDictionary")
                                      .safeValueForKey("kLQUIMagicWallpaperThumbnailNameKey");
          if (const std::string* name = thumbnail.string()) {
            const char* key = backdropper::dynamicThumbnailKey(*name);
            if (Value text = backdropper::localized(key ? key : *name); !text.isNil()) return text;
          }
        }
        const Value label = AXWallpaperLabel(bundle.safeValueForKey("name"));
        return label.isNil() ? c.super() : label;
      });
}

}  // namespace
