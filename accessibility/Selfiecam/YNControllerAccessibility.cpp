// The app's controller: layout changes when tiles or the mode change, focus
// on the flip button after switching cameras, and the review footer's tool
// bar items labelled by their tag. Main thread.
#include "accessibility/Selfiecam/Selfiecam.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Basekit.h"
#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kController = "YNController";

// The label key of a tool bar item by its tag; nullptr keeps the item's own.
const char* toolbarItemKey(int64_t tag) {
  switch (tag) {
    case 1: return "effects.button";
    case 2: return "toggle.camera.button";
    case 3: return "take.picture.button";
    case 4: return "capture.button.text";
    case 6: return "action.button";
    default: return nullptr;
  }
}

void layoutChanged() { vl::VLAccessibilityPostNotification(vl::VLAccessibilityLayoutChangedNotification, Value()); }

AX_PLUGIN_CLASSES(registerController) {
  SafeCategoryBuilder("YNControllerAccessibility", kController)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kController, "_reloadTiles", {"void", nullptr});
        m.validateClassHasInstanceMethod(kController, "_addTilesForPhotos: animated:", {"object", "object", "bool", nullptr});
        m.validateClassHasInstanceMethod(kController, "setCurrentMode: animated:", {"void", "int32", "bool", nullptr});
        m.validateClassHasInstanceMethod(kController, "toggleCamera:", {"void", "object", nullptr});
        m.validateClassHasInstanceVariable(kController, "_effectsController", "YNEffectsController");
        m.validateClassHasInstanceMethod(kController, "_flipButton", {"object", nullptr});
      })
      .method("_addTilesForPhotos:animated:", "object(object, bool)", [](Call& c) -> Value {
        const Value tiles = c.super();
        layoutChanged();
        return tiles;
      })
      .method("_reloadTiles", "void()", [](Call& c) -> Value {
        c.super();
        layoutChanged();
        return {};
      })
      .method("setCurrentMode:animated:", "void(int32, bool)", [](Call& c) -> Value {
        c.super();
        layoutChanged();
        return {};
      })
      .method("toggleCamera:", "void(object)", [](Call& c) -> Value {
        c.super();
        vl::VLAccessibilityPostNotification(vl::VLAccessibilityScreenChangedNotification,
                                            c.self().safeValueForKey("_flipButton"));
        return {};
      })
      .method("_reviewModeFooter", "object()", [](Call& c) -> Value {
        const Value footer = c.super();
        const Value toolbar = __VLAccessibilityCastAsClass("VLToolbar", footer);
        for (const Value& item : arrayItems(toolbar.safeValueForKey("items")))
          if (const char* key = toolbarItemKey(item.safeIntegerForKey("tag")))
            item.send("setAccessibilityLabel:", selfiecam::localized(key));
        return footer;
      });
}

}  // namespace
