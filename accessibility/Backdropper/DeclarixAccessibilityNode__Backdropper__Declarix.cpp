// Nodes of the declarative UI framework's accessibility tree that show a
// wallpaper (identifier "WALLPAPER_..."): the wallpaper's description joins
// their label, they are images, and automatic image analysis is off for
// them. Main thread.
#include "accessibility/Backdropper/Backdropper.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/log/Log.h"
#include "platform/viewloom/Viewloom.h"

#include <string>

namespace {

using namespace ax;

// Attributes of _iosAccessibilityAttributeValue:.
constexpr int64_t kAttributeLabel = 2001;
constexpr int64_t kAttributeMediaAnalysisOptions = 2701;

const platform::log::Handle& commonLog() { return platform::log::handle("com.orvane.accessibility", "Common"); }

bool hasDescription(const Value& node) { return !plainText(node.send("_axWallpaperDescription")).empty(); }

AX_PLUGIN_CLASSES(registerAccessibilityNode) {
  SafeCategoryBuilder("DeclarixAccessibilityNode__Backdropper__Declarix", "Declarix.AccessibilityNode")
      .method("_axWallpaperDescription", "object()", [](Call& c) -> Value {
        std::string rest = c.self().safeStringForKey("accessibilityIdentifier").stringOr();
        if (rest.rfind("WALLPAPER_", 0) != 0) return {};
        for (const char* prefix : {"WALLPAPER_HOME_SCREEN_", "WALLPAPER_LOCK_SCREEN_", "WALLPAPER_"})
          backdropper::removeAll(rest, prefix);
        const Value description = AXWallpaperLabel(Value(rest));
        commonLog().info("Wallpaper: %@/%@", rest.c_str(), plainText(description).c_str());
        return description;
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value label = __VLAXStringForVariables({c.super(), c.self().send("_axWallpaperDescription")});
        commonLog().info("%@ %@", plainText(label).c_str(), c.self().description().c_str());
        return label;
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        const uint64_t traits = c.super().unsignedValue();
        return hasDescription(c.self()) ? traits | vl::VLAccessibilityTraitImage : traits;
      })
      .method("_accessibilityMediaAnalysisOptions", "uint64()", [](Call& c) -> Value {
        return hasDescription(c.self()) ? Value(uint64_t{0}) : c.super();
      })
      .method("_iosAccessibilityAttributeValue:", "object(int64)", [](Call& c) -> Value {
        switch (c.arg(0).integerValue()) {
          case kAttributeMediaAnalysisOptions:
            return c.self().send("_accessibilityMediaAnalysisOptions").unsignedValue();
          case kAttributeLabel:
            if (Value label = c.self().send("accessibilityLabel"); !label.isNil()) return label;
            return c.super();
          default: return c.super();
        }
      });
}

}  // namespace
