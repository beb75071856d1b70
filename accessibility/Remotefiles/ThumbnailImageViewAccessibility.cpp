// A file thumbnail: an image element that reads while its file is still
// downloading, with the photo description of its picture as hint. Main
// thread.
#include "accessibility/Remotefiles/Remotefiles.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/Safe.h"
#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Apps.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

constexpr const char* kThumbnail = "ThumbnailImageView";
// The kinds of content the photo description covers.
constexpr int64_t kPhotoDescriptionOptions = 6;

AX_PLUGIN_CLASSES(registerThumbnailImageView) {
  SafeCategoryBuilder("ThumbnailImageViewAccessibility", kThumbnail)
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod(kThumbnail, "item", {"object", nullptr});
        m.validateClass("ZLItem");
        m.validateClassHasInstanceMethod("ZLItem", "thumbnail", {"object", nullptr});
        m.validateClassHasInstanceMethod("ZLItem", "isDownloaded", {"bool", nullptr});
      })
      .method("_axIsDownloaded", "bool()",
              [](Call& c) -> Value { return c.self().safeValueForKey("item").safeBoolForKey("isDownloaded"); })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call&) -> Value { return remotefiles::localized("thumbnailview.label"); })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        if (c.self().send("_axIsDownloaded").boolValue()) return {};
        return remotefiles::localized("thumbnailview.downloading");
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = c.super().unsignedValue() | vl::VLAccessibilityTraitImage;
        if (!c.self().send("_axIsDownloaded").boolValue()) traits |= vl::VLAccessibilityTraitUpdatesFrequently;
        return traits;
      })
      .method("setItem:", "void(object)", [](Call& c) -> Value {
        c.super();
        const Value image = __VLAccessibilityCastAsClass("VLImage", c.arg(0).safeValueForKey("thumbnail"));
        Value hint;
        if (!image.isNil())
          hint = __VLAXStringForVariables(
              {vl::VLAXPhotoDescriptionString(image.safeValueForKey("VJImage"), kPhotoDescriptionOptions)});
        c.self().send("setAccessibilityHint:", hint);
        return {};
      });
}

}  // namespace
