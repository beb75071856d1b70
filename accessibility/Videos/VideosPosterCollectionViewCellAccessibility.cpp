// Library poster cells: title, subtitle (or the artwork's placeholder), the
// related item's artist, the cloud badge, the delete wrapper and the count
// of unplayed episodes; a deletable cell activates its delete button.
#include "accessibility/Videos/Localized.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Storage.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerPosterCollectionViewCell) {
  SafeCategoryBuilder("VideosPosterCollectionViewCellAccessibility", "VideosPosterCollectionViewCell")
      .validations([](ValidationManager& m) {
        const char* cls = "VideosPosterCollectionViewCell";
        m.validateClass("VideosCollectionViewController");
        m.validateClassHasInstanceMethod(cls, "titleLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod(cls, "subtitleLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod(cls, "editingButton", {"object", nullptr});
        m.validateClassHasInstanceMethod(cls, "showCloudIcon", {"bool", nullptr});
        m.validateClassHasInstanceMethod(cls, "artworkView", {"object", nullptr});
        m.validateClassHasInstanceMethod(cls, "badgeCount", {"uint64", nullptr});
        m.validateClassHasInstanceMethod("VideosArtworkView", "placeholderTitle", {"object", nullptr});
      })
      .method("_axIsDeletable", "bool()", [](Call& c) -> Value {
        return c.self().safeValueForKey("editingButton").send("_accessibilityViewIsVisible").boolValue();
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        const Value& self = c.self();
        Value text = __VLAXStringForVariables({self.safeValueForKey("titleLabel").send("accessibilityLabel"),
                                               self.safeValueForKey("subtitleLabel").send("accessibilityLabel")});
        if (plainText(text).empty()) text = self.safeValueForKey("artworkView").safeValueForKey("placeholderTitle");
        text = __VLAXStringForVariables({text, _accessibilityValueForKey(self, "AXArtistName")});
        if (self.safeBoolForKey("showCloudIcon"))
          text = __VLAXStringForVariables({text, videos::localized("in.pelloc.badge")});
        if (self.send("_axIsDeletable").boolValue()) text = videos::localizedFormat("video.thumbnail.delete", {text});
        if (const uint64_t unplayed = self.safeUnsignedIntegerForKey("badgeCount"); unplayed != 0)
          text = __VLAXStringForVariables({text, videos::localizedFormat("unplayed.episodes.count", {unplayed})});
        return text;
      })
      .method("accessibilityHint", "object()", [](Call& c) -> Value {
        return c.self().send("_axIsDeletable").boolValue() ? videos::localized("video.thumbnail.delete.hint") : Value();
      })
      .method("accessibilityActivationPoint", "struct ZRPoint()", [](Call& c) -> Value {
        if (c.self().send("_axIsDeletable").boolValue())
          return c.self().safeValueForKey("editingButton").send("accessibilityActivationPoint");
        return c.super();
      });
}

}  // namespace
