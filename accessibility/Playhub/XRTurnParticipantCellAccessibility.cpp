// A turn-based participant: top text, name and bottom text as one element. Main thread.
#include "accessibility/Playhub/Playhub.h"
#include "accessibility/common/Registration.h"

#include "platform/axruntime/SafeCategory.h"

namespace {

using namespace ax;

AX_PLUGIN_CLASSES(registerXRTurnParticipantCell) {
  SafeCategoryBuilder("XRTurnParticipantCellAccessibility", "XRTurnParticipantCell")
      .validations([](ValidationManager& m) {
        m.validateClassHasInstanceMethod("XRTurnParticipantCell", "topLabel", {"@", nullptr});
        m.validateClassHasInstanceMethod("XRTurnParticipantCell", "bottomLabel", {"@", nullptr});
        m.validateClassHasInstanceMethod("XRBasePlayerCell", "nameLabel", {"@", nullptr});
      })
      .method("isAccessibilityElement", "B", [](Call&) -> Value { return true; })
      .method("accessibilityLabel", "@", [](Call& c) -> Value { return playhub::joinedLabels(c.self(), {"topLabel", "nameLabel", "bottomLabel"}); });
}

}  // namespace
