// The download button: its title or the offer word, a value by progress
// type, and updates-frequently while a download runs.
#include "accessibility/Videos/Localized.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"
#include "platform/viewloom/Viewloom.h"

namespace {

using namespace ax;

// Progress types of the host's offer button.
constexpr int32_t kOffer = 0;
constexpr int32_t kConnecting = 1;
constexpr int32_t kDownloading = 2;
constexpr int32_t kDownloadingAlternate = 3;
constexpr int32_t kPaused = 4;

int32_t progressType(const Value& button) { return static_cast<int32_t>(button.safeIntegerForKey("progressType")); }

AX_PLUGIN_CLASSES(registerItemOfferButton) {
  SafeCategoryBuilder("VideosItemOfferButtonAccessibility", "VideosItemOfferButton")
      .validations([](ValidationManager& m) {
        const char* cls = "VideosItemOfferButton";
        m.validateClassHasInstanceMethod(cls, "image", {"object", nullptr});
        m.validateClassHasInstanceMethod(cls, "title", {"object", nullptr});
        m.validateClassHasInstanceMethod(cls, "progressType", {"int64", nullptr});
        m.validateClassHasInstanceMethod(cls, "progress", {"double", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        Value title = c.self().safeValueForKey("title");
        if (!title.isNil()) return title;
        return c.self().send("_accessibilityLabelForProgressType:", progressType(c.self()));
      })
      .method("accessibilityValue", "object()", [](Call& c) -> Value {
        return c.self().send("_accessibilityValueForProgressType:andDownloadProgress:", progressType(c.self()),
                             c.self().safeFloatForKey("progress"));
      })
      .method("accessibilityTraits", "uint64()", [](Call& c) -> Value {
        uint64_t traits = c.super().unsignedValue() | vl::VLAccessibilityTraitButton;
        const int32_t type = progressType(c.self());
        if (type == kDownloading || type == kDownloadingAlternate) traits |= vl::VLAccessibilityTraitUpdatesFrequently;
        return traits;
      })
      .method("_accessibilityLabelForProgressType:", "object(int32)", [](Call& c) -> Value {
        return c.arg(0).integerValue() == kOffer ? videos::localized("download.button") : Value();
      })
      .method("_accessibilityValueForProgressType:andDownloadProgress:", "object(int32, float)", [](Call& c) -> Value {
        const auto type = static_cast<int32_t>(c.arg(0).integerValue());
        const float progress = c.arg(1).floatValue();
        switch (type) {
          case kConnecting: return videos::localized("connecting.download");
          case kDownloading:
          case kDownloadingAlternate:
            return videos::localizedFormat("downloading", {AXFormatFloatWithPercentage(progress, 0)});
          case kPaused: return videos::localizedFormat("paused", {AXFormatFloatWithPercentage(progress, 0)});
          default: return {};
        }
      });
}

}  // namespace
