// The detail header's play button: label and identifier, applied on every
// load and whenever the host hands the button out.
#include "accessibility/Videos/Localized.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerDetailHeaderView) {
  SafeCategoryBuilder("VideosDetailHeaderViewAccessibility", "VideosDetailHeaderView")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("VideosDetailHeaderView", "playButton", {"object", nullptr});
      })
      .method("_axApplyPlayButtonLabel", "void()", [](Call& c) -> Value {
        const Value button = c.self().safeValueForKey("_playButton");
        button.send("setAccessibilityLabel:", videos::localized("play.button"));
        button.send("setAccessibilityIdentifier:", "PlayButton");
        return {};
      })
      .method("_accessibilityLoadAccessibilityInformation", "void()", [](Call& c) -> Value {
        c.super();
        c.self().send("_axApplyPlayButtonLabel");
        return {};
      })
      .method("playButton", "object()", [](Call& c) -> Value {
        Value button = c.super();
        c.self().send("_axApplyPlayButtonLabel");
        return button;
      });
}

}  // namespace
