// A turn-based game: active matches, game name and the local player's turns as one element. Main thread.
#include "accessibility/Playhub/Playhub.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerXRTurnGameCell) {
  SafeCategoryBuilder("XRTurnGameCellAccessibility", "XRTurnGameCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XRTurnGameCell", "activeMatchesLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("XRTurnGameCell", "localPlayerTurnsLabel", {"object", nullptr});
        m.validateClassHasInstanceMethod("XRBaseGameCell", "nameLabel", {"object", nullptr});
      })
      .method("isAccessibilityElement", "bool()", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "object()", [](Call& c) -> Value { return playhub::joinedLabels(c.self(), {"activeMatchesLabel", "nameLabel", "localPlayerTurnsLabel"}); });
}

}  // namespace
