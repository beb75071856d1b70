// Episode rows add their played state to the row's label.
#include "accessibility/Videos/Localized.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"
#include "platform/axruntime/Strings.h"

namespace {

using namespace ax;

// Played states of the host's episode cell.
constexpr int32_t kPartiallyPlayed = 1;
constexpr int32_t kUnplayed = 2;

AX_PLUGIN_CLASSES(registerTVEpisodeTableViewCell) {
  SafeCategoryBuilder("VideosTVEpisodeTableViewCellAccessibility", "VideosTVEpisodeTableViewCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceVariable("VideosTVEpisodeTableViewCell", "_playedState", types::kInt64);
      })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value {
        Value state;
        switch (static_cast<int32_t>(c.self().safeIntegerForKey("_playedState"))) {
          case kPartiallyPlayed: state = videos::localized("partial.play"); break;
          case kUnplayed: state = videos::localized("unplayed"); break;
          default: break;
        }
        return __VLAXStringForVariables({c.super(), state});
      })
      .method("tableTextAccessibleLabel:", "object(object)", [](Call& c) -> Value { return c.self().send("accessibilityLabel"); });
}

}  // namespace
